/*
 * Builds a row's sort key for each value order and packs it, where it fits, into one unsigned
 * number that compares alike: the key in the high bits, the exact value below, unmeasured rows at
 * 0.
 */
#include "core/rows/value_order.h"

#include "core/rows/row_measuring.h"

#include <bit>
#include <limits>

ValueKey valueKey(ValueSort sort, const FileRow& row)
{
    // Unmeasured rows share the minimum key with exact 0, which packedValueKey recognises and maps
    // to 0.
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

namespace {

// The bits of a float as an unsigned number in the float's own order.
quint32 orderedBits(float value)
{
    // Turns -0.0 into +0.0 so both pack alike; negative bits are inverted entirely, positive ones
    // get the sign bit set, so 1.0f packs above -1.0f.
    const quint32 bits = std::bit_cast<quint32>(value == 0.0f ? 0.0f : value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

} // namespace

std::optional<quint64> packedValueKey(ValueSort sort, ValueKey key)
{
    if (key.key == std::numeric_limits<qint64>::min() && key.exact == 0.0)
        return 0;
    switch (sort) {
    case ValueSort::Length:
        if (key.key < 0 || key.exact != 0.0)
            return std::nullopt;
        return quint64(key.key) + 1;
    case ValueSort::Modified: {
        // Seconds within 272 years of 1970, the nanoseconds below them.
        constexpr qint64 SecondsRange = qint64(1) << 33;
        constexpr double NanosecondsRange = double(1 << 30);
        if (key.key < -SecondsRange || key.key >= SecondsRange - 1 || !(key.exact >= 0.0) ||
            key.exact >= NanosecondsRange || key.exact != double(quint32(key.exact)))
            return std::nullopt;
        // The +1 keeps every packed key above the unmeasured row's 0: the earliest second, -2^33,
        // packs to 1 << 30.
        return (quint64(key.key + SecondsRange + 1) << 30) | quint32(key.exact);
    }
    case ValueSort::LoadTime:
        // Tenths below 400 days; the exact time is the row's float.
        if (key.key < 0 || key.key >= qint64(0xffffffffu) || double(float(key.exact)) != key.exact)
            return std::nullopt;
        return (quint64(key.key + 1) << 32) | orderedBits(float(key.exact));
    }
    return std::nullopt;
}
