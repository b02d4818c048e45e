#include "utility/local_time.h"

#include <cstdlib>

namespace {

// Writes `value` with at least `width` digits.
void appendNumber(QString& text, int value, int width)
{
    if (value < 0) {
        text += QLatin1Char('-');
        value = -value;
    }
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = count; pad < width; ++pad)
        text += QLatin1Char('0');
    while (count > 0)
        text += QLatin1Char(digits[--count]);
}

} // namespace

QString dateText(const LocalTime& time)
{
    QString text;
    text.reserve(19);
    appendNumber(text, time.day, 2);
    text += QLatin1Char('.');
    appendNumber(text, time.month, 2);
    text += QLatin1Char('.');
    appendNumber(text, time.year, 4);
    text += QLatin1Char(' ');
    appendNumber(text, time.hour, 2);
    text += QLatin1Char(':');
    appendNumber(text, time.minute, 2);
    text += QLatin1Char(':');
    appendNumber(text, time.second, 2);
    return text;
}

QString changeKeyText(const LocalTime& time)
{
    QString text;
    text.reserve(14);
    appendNumber(text, time.year, 4);
    for (const int part : {time.month, time.day, time.hour, time.minute, time.second})
        appendNumber(text, part, 2);
    return text;
}

QString isoText(const LocalTime& time)
{
    QString text;
    text.reserve(25);
    appendNumber(text, time.year, 4);
    text += QLatin1Char('-');
    appendNumber(text, time.month, 2);
    text += QLatin1Char('-');
    appendNumber(text, time.day, 2);
    text += QLatin1Char('T');
    appendNumber(text, time.hour, 2);
    text += QLatin1Char(':');
    appendNumber(text, time.minute, 2);
    text += QLatin1Char(':');
    appendNumber(text, time.second, 2);
    if (time.offsetFromUtc == 0)
        return text + QLatin1Char('Z');
    const int offset = std::abs(time.offsetFromUtc);
    text += time.offsetFromUtc < 0 ? QLatin1Char('-') : QLatin1Char('+');
    appendNumber(text, offset / 3600, 2);
    text += QLatin1Char(':');
    appendNumber(text, offset % 3600 / 60, 2);
    return text;
}
