/*
 * Writes a LocalTime in three fixed layouts by joining zero-padded numbers: a German date with a
 * clock time, a 14-digit key, and ISO 8601 with the UTC offset.
 */
#include "utility/local_time.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// Writes `value` with at least `width` digits.
void appendNumber(QString& text, int value, int width)
{
    // The sign goes before the padding, so -5 at width 2 gives "-05".
    if (value < 0) {
        text += QLatin1Char('-');
        value = -value;
    }
    char digits[12];
    int count = 0;
    // The digits are collected from the lowest up and written in reverse, so 7 at width 2 gives
    // "07".
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = count; pad < width; ++pad)
        text += QLatin1Char('0');
    while (count > 0)
        text += QLatin1Char(digits[--count]);
}

// One number of a layout together with its minimum digit count.
struct Part
{
    int value;
    int width;
};

// The parts with at least their widths in digits, `separator` between them.
void appendJoined(QString& text, std::initializer_list<Part> parts, QLatin1Char separator)
{
    bool first = true;
    for (const Part& part : parts) {
        if (!first)
            text += separator;
        appendNumber(text, part.value, part.width);
        first = false;
    }
}

// "hh:mm:ss", the time of day as every text writes it.
void appendClock(QString& text, const LocalTime& time)
{
    appendJoined(text, {{time.hour, 2}, {time.minute, 2}, {time.second, 2}}, QLatin1Char(':'));
}

} // namespace

QString dateText(const LocalTime& time)
{
    QString text;
    text.reserve(19);
    // For example, "05.03.2024 09:07:02"; 19 characters when the year has four digits.
    appendJoined(text, {{time.day, 2}, {time.month, 2}, {time.year, 4}}, QLatin1Char('.'));
    text += QLatin1Char(' ');
    appendClock(text, time);
    return text;
}

// The fields run together with no separators, largest first, such as "20240305090702" in 14
// characters, so keys sort in time order.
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
    appendJoined(text, {{time.year, 4}, {time.month, 2}, {time.day, 2}}, QLatin1Char('-'));
    text += QLatin1Char('T');
    appendClock(text, time);
    // An offset of zero is written as "Z" rather than "+00:00".
    if (time.offsetFromUtc == 0)
        return text + QLatin1Char('Z');
    // The offset is in seconds: 7200 gives "+02:00" and -19800 gives "-05:30".
    const int offset = std::abs(time.offsetFromUtc);
    text += time.offsetFromUtc < 0 ? QLatin1Char('-') : QLatin1Char('+');
    appendNumber(text, offset / 3600, 2);
    text += QLatin1Char(':');
    appendNumber(text, offset % 3600 / 60, 2);
    return text;
}
