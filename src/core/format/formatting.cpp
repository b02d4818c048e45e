#include "core/format/formatting.h"

#include "core/format/rounding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

struct SizeUnit
{
    double divisor;
    const char* text;
};

// Tested from the top; the unit is chosen from the unrounded value, so 1048575 bytes still read
// "1024 KB". These are the window's historic names for powers of 1024.
constexpr std::array<SizeUnit, 5> SizeUnits{{
    {1099511627776.0, "TB"},
    {1073741824.0, "GB"},
    {1048576.0, "MB"},
    {1024.0, "KB"},
    {1.0, "Byte"},
}};

// The same powers by their proper names, for the report's own sentences.
constexpr std::array<SizeUnit, 5> BinarySizeUnits{{
    {1099511627776.0, "TiB"},
    {1073741824.0, "GiB"},
    {1048576.0, "MiB"},
    {1024.0, "KiB"},
    {1.0, "Bytes"},
}};

template <std::size_t N> const SizeUnit& unitFor(const std::array<SizeUnit, N>& units, double value)
{
    for (const SizeUnit& unit : units) {
        if (value >= unit.divisor)
            return unit;
    }
    return units.back();
}

constexpr double DecimalFactors[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

void appendInteger(std::string& text, qint64 value)
{
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, std::size_t(written.ptr - digits));
}

} // namespace

namespace {

void appendSize(std::string& text, const SizeUnit& unit, double value, int decimals,
                bool fixedDecimals)
{
    const double scaled = value / unit.divisor;
    const int places = qMax(0, decimals);

    // Sizes round halves away from zero (1,25 -> 1,3), unlike every other conversion here.
    // Our values are multiples of 1/1024^k, so scaled * 10^places is exact and std::round sees
    // true halves.
    const double factor = places < 10 ? DecimalFactors[places] : std::pow(10.0, places);
    const double rounded = std::round(scaled * factor);
    const double wholePart = std::floor(rounded / factor);
    const qint64 fraction = static_cast<qint64>(rounded - wholePart * factor);

    if (wholePart < 9007199254740992.0)
        appendInteger(text, static_cast<qint64>(wholePart));
    else
        text += QByteArray::number(wholePart, 'f', 0).toStdString();
    if (places > 0) {
        char digits[32];
        const std::to_chars_result written =
            std::to_chars(digits, digits + sizeof digits, fraction);
        qsizetype count = written.ptr - digits;
        qsizetype zeros = places - count;
        // Without fixed decimals trailing zeros vanish, and a comma left alone goes with them.
        if (!fixedDecimals) {
            while (count > 0 && digits[count - 1] == '0')
                --count;
            if (count == 0)
                zeros = 0;
        }
        if (zeros + count > 0) {
            text += ',';
            text.append(std::size_t(std::max<qsizetype>(zeros, 0)), '0');
            text.append(digits, std::size_t(count));
        }
    }
    text += ' ';
    text += unit.text;
}

} // namespace

void appendFormatBytes(std::string& text, double value, int decimals, bool fixedDecimals)
{
    appendSize(text, unitFor(SizeUnits, value), value, decimals, fixedDecimals);
}

QString FormatBytes(double value, int decimals, bool fixedDecimals)
{
    std::string text;
    appendFormatBytes(text, value, decimals, fixedDecimals);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void appendBinarySize(std::string& text, double value)
{
    // One byte is the only singular; below a KiB a size is whole bytes.
    if (value == 1.0) {
        text += "1 Byte";
        return;
    }
    appendSize(text, unitFor(BinarySizeUnits, value), value, 1, false);
}

QString binarySize(double value)
{
    std::string text;
    appendBinarySize(text, value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void appendFormatDauer(std::string& text, double seconds)
{
    double total = roundHalfEven(seconds);
    if (!std::isfinite(total))
        total = 0.0;
    if (total < 0.0)
        text += '-';
    total = std::fabs(total);

    int rest = 0;
    if (total < 9223372036854775808.0) {
        const qint64 whole = static_cast<qint64>(total);
        appendInteger(text, whole / 3600);
        rest = static_cast<int>(whole % 3600);
    } else {
        // A sparse file of 8 EiB at 157,5 bytes a second takes longer than 64 bits of seconds
        // can count. The hours must not wrap, so the double's exact digits are divided by hand.
        bool leading = true;
        for (const char digit : QByteArray::number(total, 'f', 0)) {
            rest = rest * 10 + (digit - '0');
            if (!leading || rest >= 3600) {
                text += static_cast<char>('0' + rest / 3600);
                leading = false;
            }
            rest %= 3600;
        }
    }
    const int minutes = rest / 60;
    const int secs = rest % 60;
    const char parts[] = {':', char('0' + minutes / 10), char('0' + minutes % 10),
                          ':', char('0' + secs / 10),    char('0' + secs % 10)};
    text.append(parts, 6);
}

QString FormatDauer(double seconds)
{
    std::string text;
    appendFormatDauer(text, seconds);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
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

QString germanNumber(double value)
{
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString germanExactNumber(double value)
{
    char digits[512];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return germanNumber(value);
    return QString::fromLatin1(digits, written.ptr - digits)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

QString germanFixed(double value, int decimals, bool trimZeros)
{
    QString text = QString::number(value, 'f', decimals);
    if (trimZeros && decimals > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}
