#pragma once

#include "core/rows/file_row.h"

#include <deque>

// Reads the row's length and modification time and computes its download time at
// `bytesPerSecond`; a path that cannot be read leaves the row NotMeasured.
void measureRow(FileRow& row, float bytesPerSecond);

// measureRow for every row, shared out among the machine's cores.
void measureRows(std::deque<FileRow>& rows, float bytesPerSecond);

// The download time of `length` bytes at `bytesPerSecond`. Each row's time is kept in single
// precision, which decides the halves of its seconds and tenths.
float downloadSeconds(qint64 length, float bytesPerSecond);

// Download time in tenths of a second, the unit of the load-time key.
qint64 loadTimeTenths(float seconds);
