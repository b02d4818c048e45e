#include "core/rows/value_order.h"

#include "core/rows/row_measuring.h"

#include <limits>

ValueKey valueKey(ValueSort sort, const FileRow& row)
{
    if (row.length == NotMeasured)
        return {std::numeric_limits<qint64>::min(), 0.0};
    switch (sort) {
    case ValueSort::Length:
        return {row.length, 0.0};
    case ValueSort::Modified:
        return {row.modified, double(row.nanoseconds)};
    case ValueSort::LoadTime:
        break;
    }
    return {loadTimeTenths(row.seconds), double(row.seconds)};
}
