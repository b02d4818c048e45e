#include "utility/formatting.h"

#include "utility/rounding.h"

#include <array>
#include <cmath>

namespace {

struct SizeUnit
{
    double divisor;
    const char* text;
};

// Tested from the top; the unit is chosen from the unrounded value, so 1048575 bytes still read
// "1024 KB".
constexpr std::array<SizeUnit, 5> SizeUnits{{
    {1099511627776.0, "TB"},
    {1073741824.0, "GB"},
    {1048576.0, "MB"},
    {1024.0, "KB"},
    {1.0, "Byte"},
}};

const SizeUnit& unitFor(double value)
{
    for (const SizeUnit& unit : SizeUnits) {
        if (value >= unit.divisor)
            return unit;
    }
    return SizeUnits.back();
}

} // namespace

QString FormatBytes(double value, int decimals, bool fixedDecimals)
{
    const SizeUnit& unit = unitFor(value);
    const double scaled = value / unit.divisor;
    const int places = qMax(0, decimals);

    // Sizes round halves away from zero (1,25 -> 1,3), unlike every other conversion here.
    // Our values are multiples of 1/1024^k, so scaled * 10^places is exact and std::round sees
    // true halves.
    const double factor = std::pow(10.0, places);
    const double rounded = std::round(scaled * factor);
    const double wholePart = std::floor(rounded / factor);
    const qint64 fraction = static_cast<qint64>(rounded - wholePart * factor);

    QString text = QString::number(wholePart, 'f', 0);
    if (places > 0) {
        QString digits = QStringLiteral("%1").arg(fraction, places, 10, QLatin1Char('0'));
        // Without fixed decimals trailing zeros vanish, and a comma left alone goes with them.
        if (!fixedDecimals) {
            while (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
        }
        if (!digits.isEmpty())
            text += QLatin1Char(',') + digits;
    }
    return text + QLatin1Char(' ') + QLatin1String(unit.text);
}

QString FormatDauer(double seconds)
{
    double total = roundHalfEven(seconds);
    if (!std::isfinite(total))
        total = 0.0;
    const QString sign = total < 0.0 ? QStringLiteral("-") : QString();
    total = std::fabs(total);

    QString hours;
    int rest = 0;
    if (total < 9223372036854775808.0) {
        const qint64 whole = static_cast<qint64>(total);
        hours = QString::number(whole / 3600);
        rest = static_cast<int>(whole % 3600);
    } else {
        // A sparse file of 8 EiB at 157,5 bytes a second takes longer than 64 bits of seconds
        // can count. The hours must not wrap, so the double's exact digits are divided by hand.
        int remainder = 0;
        for (const QChar digit : QString::number(total, 'f', 0)) {
            remainder = remainder * 10 + digit.digitValue();
            if (!hours.isEmpty() || remainder >= 3600)
                hours += QChar(u'0' + remainder / 3600);
            remainder %= 3600;
        }
        rest = remainder;
    }
    return QStringLiteral("%1%2:%3:%4")
        .arg(sign, hours)
        .arg(rest / 60, 2, 10, QLatin1Char('0'))
        .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

QString ZeroPadHex(qint64 value, int width)
{
    // Negative numbers are written as their 32-bit pattern, so a key never gets a minus sign.
    const quint64 bits = value < 0 ? static_cast<quint32>(value) : static_cast<quint64>(value);
    QString digits = QString::number(bits, 16).toUpper();
    if (digits.size() < width)
        digits.prepend(QString(width - digits.size(), QLatin1Char('0')));
    return digits;
}

QString ChooseText(const QString& whenTrue, int flag, const QString& whenFalse)
{
    return flag != 0 ? whenTrue : whenFalse;
}
