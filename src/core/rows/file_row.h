#pragma once

#include "core/walk/file_system.h"

#include <QByteArray>
#include <QtGlobal>

// One row of the file list: the raw values, formatted only when the view asks. The path is kept
// in the file system's own bytes, so names that are not valid UTF-8 are still found again.
struct FileRow
{
    QByteArray path;
    qint64 length =
        NotMeasured;        // bytes; NotMeasured before the first recalculation or when unreadable
    qint64 modified = 0;    // seconds since the epoch
    qint32 nanoseconds = 0; // of the modification time, within its second
    float seconds = 0.0f;   // download time at the last recalculation
};
