#pragma once

#include <QByteArray>
#include <QString>

// The rules by which a dropped path becomes rows, shared by the window's intake and the report.

// A path that begins with exactly one separator is local, the counterpart of a path given
// with a drive letter; only a network path gives a dropped folder a row of its own.
bool isLocalAbsolutePath(const QByteArray& path);

// A "?" anywhere in a dropped path makes it unusable; it is skipped with a message.
bool hasInvalidCharacters(const QByteArray& path);
QString invalidCharactersMessage(const QString& path);

// Said of a path named on the command line that the file system does not know.
QString missingPathMessage(const QString& path);
