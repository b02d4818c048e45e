#pragma once

#include <QtGlobal>

// A sum of file lengths that cannot overflow: three links to one sparse file of 2^63 - 1 bytes
// already pass what a signed 64-bit sum holds. The sum is exact in 128 bits and read out as a
// double, which is what the size text is made from.
class ByteTotal
{
public:
    void add(qint64 length)
    {
        if (length <= 0)
            return;
        const quint64 before = low_;
        low_ += static_cast<quint64>(length);
        if (low_ < before)
            ++carries_;
    }

    double value() const
    {
        return static_cast<double>(carries_) * 18446744073709551616.0 + static_cast<double>(low_);
    }

private:
    quint64 low_ = 0;
    quint64 carries_ = 0;
};
