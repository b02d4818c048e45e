#pragma once

#include "core/walk/file_system.h"

#include <QByteArray>
#include <QString>

// The rules by which a dropped path becomes rows, shared by the window's intake and the report.

// What a path given becomes, decided once for both.
enum class GivenPathKind {
    InvalidName,  // a "?" anywhere in it makes it unusable: a message, no row
    Missing,      // the file system does not know it
    File,         // a row of its own
    LocalFolder,  // stands only for its entries
    NetworkFolder // a row of its own and its entries
};

struct GivenPath
{
    GivenPathKind kind = GivenPathKind::Missing;
    EntryFacts entry; // what the file system said of it; empty for an invalid name
};

// A path that begins with exactly one separator is local, the counterpart of a path given with a
// drive letter; a folder given any other way (a network path) keeps a row of its own.
GivenPath classifyGivenPath(const QByteArray& path);

inline bool hasRowOfItsOwn(GivenPathKind kind)
{
    return kind == GivenPathKind::File || kind == GivenPathKind::NetworkFolder;
}

inline bool isGivenFolder(GivenPathKind kind)
{
    return kind == GivenPathKind::LocalFolder || kind == GivenPathKind::NetworkFolder;
}

bool hasInvalidCharacters(const QByteArray& path);
QString invalidCharactersMessage(const QString& path);

// Said of a path named on the command line that the file system does not know.
QString missingPathMessage(const QString& path);
