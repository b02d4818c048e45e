#pragma once

#include "core/rows/file_row.h"

#include <QtGlobal>

#include <optional>

// The one order by value of the list and the report. A row is placed by the key its hidden key
// column holds (its length, its modification second, its download time in tenths); where two
// keys are equal the exact value decides (the download time in seconds, the modification time
// to the nanosecond), and where that is equal too, the path. The reverse order is this order
// turned round exactly, ties included.
enum class ValueSort { Length, Modified, LoadTime };

struct ValueKey
{
    qint64 key = 0;
    double exact = 0.0;

    friend auto operator<=>(const ValueKey&, const ValueKey&) = default;
};

// A row without values (unreadable) has the smallest key of all.
ValueKey valueKey(ValueSort sort, const FileRow& row);

// The same order as one unsigned number, where the sort's values fit in 64 bits: a row without
// values is 0, and every other key is larger. Nothing for values beyond that (a modification
// time centuries away, a download time of years), which then need the key itself.
std::optional<quint64> packedValueKey(ValueSort sort, ValueKey key);
