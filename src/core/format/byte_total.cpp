/*
 * Keeps a 128-bit sum as a low 64-bit half and a count of its wraps, and turns it into a double or
 * into exact decimal text.
 */
#include "core/format/byte_total.h"

#include <algorithm>
#include <array>

void ByteTotal::add(qint64 length)
{
    // Zero and negative lengths are ignored, so the sum never decreases.
    if (length <= 0)
        return;
    const quint64 before = low_;
    low_ += static_cast<quint64>(length);
    // Unsigned addition wraps, so a result below the old value means 2^64 was passed, and one
    // carry moves to the high half.
    if (low_ < before)
        ++carries_;
}

double ByteTotal::value() const
{
    // The constant is 2^64.
    return static_cast<double>(carries_) * 18446744073709551616.0 + static_cast<double>(low_);
}

QByteArray ByteTotal::decimalText() const
{
    // Four 32-bit limbs, most significant first, divided by ten until nothing is left.
    std::array<quint64, 4> limbs = {carries_ >> 32, carries_ & 0xffffffffu, low_ >> 32,
                                    low_ & 0xffffffffu};
    QByteArray digits;
    do {
        quint64 remainder = 0;
        for (quint64& limb : limbs) {
            // Each limb is below 2^32 and the remainder is below 10, so the shifted value fits in
            // 64 bits.
            const quint64 current = (remainder << 32) | limb;
            limb = current / 10;
            remainder = current % 10;
        }
        digits.append(static_cast<char>('0' + remainder));
    } while (std::any_of(limbs.begin(), limbs.end(), [](quint64 limb) { return limb != 0; }));
    std::reverse(digits.begin(), digits.end());
    return digits;
}
