#pragma once

#include "core/rows/row_store.h"
#include "core/walk/file_system.h"

#include <cstddef>
#include <functional>
#include <optional>

// Puts the facts read for a row into it with its download time at `bytesPerSecond`; without
// facts (the path cannot be read) the row is NotMeasured.
void setFacts(RowStore::Row& row, const std::optional<FileFacts>& facts, float bytesPerSecond);

// Runs `work` over the ranges of `count` rows shared out among the machine's cores, once there
// are enough rows for a second thread to pay off, and returns when all are done.
void shareAmongCores(std::size_t count,
                     const std::function<void(std::size_t first, std::size_t last)>& work);

// The download time of `length` bytes at `bytesPerSecond`. Each row's time is kept in single
// precision, which decides the halves of its seconds and tenths.
float downloadSeconds(qint64 length, float bytesPerSecond);

// Download time in tenths of a second, the unit of the load-time key.
qint64 loadTimeTenths(float seconds);
