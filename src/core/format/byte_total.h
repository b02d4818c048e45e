#pragma once

#include <QByteArray>
#include <QtGlobal>

// A sum of file lengths that cannot overflow: three links to one sparse file of 2^63 - 1 bytes
// already pass what a signed 64-bit sum holds. The sum is exact in 128 bits.
class ByteTotal
{
public:
    void add(qint64 length);

    // The sum as a double, which is what the size text is made from.
    double value() const;
    // The exact sum in decimal digits.
    QByteArray decimalText() const;

private:
    quint64 low_ = 0;
    quint64 carries_ = 0;
};
