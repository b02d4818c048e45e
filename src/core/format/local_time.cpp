/*
 * Writes a LocalTime as German date text, as a change key of digits only, or as ISO 8601 text.
 * Each text is built in a small stack buffer and appended in one piece. withinShownYears first
 * pins a time whose year is outside 1 to 9999 to the first or last second of that range. It does
 * the same for an absent time that lies before or after the epoch. This keeps every year at four
 * digits.
 */
#include "core/format/local_time.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// A text of a few digits, put together on the stack and appended in one piece.
class Digits
{
public:
    // Writes `value` with at least `width` digits.
    Digits& number(int value, int width)
    {
        // The minus sign comes before the zero padding, so -5 at width 2 reads "-05".
        if (value < 0) {
            put('-');
            value = -value;
        }
        char reversed[12];
        int count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        // Padding counts digits only: 7 at width 2 reads "07", and 12345 at width 4 keeps all five
        // digits.
        for (int pad = count; pad < width; ++pad)
            put('0');
        while (count > 0)
            put(reversed[--count]);
        return *this;
    }
    Digits& put(char c)
    {
        // Characters past the 48-byte buffer are dropped rather than written beyond it.
        if (size_ < qsizetype(sizeof text_))
            text_[size_++] = c;
        return *this;
    }
    // "hh:mm:ss", the time of day as every text writes it.
    Digits& clock(const LocalTime& time)
    {
        return number(time.hour, 2).put(':').number(time.minute, 2).put(':').number(time.second, 2);
    }
    void appendTo(std::string& text) const { text.append(text_, std::size_t(size_)); }

private:
    char text_[48];
    qsizetype size_ = 0;
};

} // namespace

LocalTime withinShownYears(const std::optional<LocalTime>& time, qint64 secondsSinceEpoch)
{
    // Without a time, the offset is 0 and the side is taken from the sign of the epoch seconds; at
    // exactly 0 the default LocalTime is returned.
    const int offset = time ? time->offsetFromUtc : 0;
    const bool beyondTheEnd = time ? time->year > 9999 : secondsSinceEpoch > 0;
    const bool beforeTheStart = time ? time->year < 1 : secondsSinceEpoch < 0;
    // The pinned values keep the input's UTC offset.
    if (beyondTheEnd)
        return {9999, 12, 31, 23, 59, 59, offset};
    if (beforeTheStart)
        return {1, 1, 1, 0, 0, 0, offset};
    return time.value_or(LocalTime{});
}

void appendDateText(std::string& text, const LocalTime& time)
{
    Digits()
        .number(time.day, 2)
        .put('.')
        .number(time.month, 2)
        .put('.')
        .number(time.year, 4)
        .put(' ')
        .clock(time)
        .appendTo(text);
}

QString dateText(const LocalTime& time)
{
    std::string text;
    appendDateText(text, time);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString changeKeyText(const LocalTime& time)
{
    Digits digits;
    digits.number(time.year, 4);
    // The year takes four digits and each later part takes two, so years 1 to 9999 give 14 digits,
    // and text order matches time order.
    for (const int part : {time.month, time.day, time.hour, time.minute, time.second})
        digits.number(part, 2);
    std::string text;
    digits.appendTo(text);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void appendIsoText(std::string& text, const LocalTime& time)
{
    Digits digits;
    digits.number(time.year, 4)
        .put('-')
        .number(time.month, 2)
        .put('-')
        .number(time.day, 2)
        .put('T')
        .clock(time);
    // A zero offset is written as "Z". Any other offset is written as a sign, hours and minutes,
    // with its seconds dropped: -5400 gives "-01:30".
    if (time.offsetFromUtc == 0) {
        digits.put('Z');
    } else {
        const int offset = std::abs(time.offsetFromUtc);
        digits.put(time.offsetFromUtc < 0 ? '-' : '+')
            .number(offset / 3600, 2)
            .put(':')
            .number(offset % 3600 / 60, 2);
    }
    digits.appendTo(text);
}

QString isoText(const LocalTime& time)
{
    std::string text;
    appendIsoText(text, time);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
