#pragma once

#include "core/walk/file_system.h"

#include <QByteArray>
#include <QList>

// Paths given on the command line are bytes from argv to the file system: a name that is not
// valid UTF-8 must reach the file system as it was typed, not as a near neighbour.

// The current folder's own bytes come from the file-system layer: currentFolderBytes().

// `path` made absolute against `currentFolder`, without "." and empty parts. A ".." takes away
// the part before it where the file system would do the same: after a folder, and after a link
// to a folder, which is then replaced by the place it leads to. Where the file system would find
// nothing (a part missing, a file, a dangling link) the ".." stays, so the path is reported as
// not found rather than naming another file. A leading "//" (a network path) stays. Without a
// current folder a relative path is passed on unchanged.
QByteArray absolutePath(const QByteArray& path, const QByteArray& currentFolder);

// The folder a report's rows are named from: the deepest folder that holds every path given,
// where a folder given counts as itself and a file as its folder. Without a path, empty.
QByteArray givenRoot(const QList<QByteArray>& paths);
