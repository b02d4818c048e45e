/*
 * Writes a duration as the whole-second text of appendFormatDauer followed by a comma and exactly
 * three millisecond digits; FormatDauerMillis builds the same text in a std::string and converts
 * it to a QString.
 */
#include "core/format/millisecond_duration.h"

#include "core/format/formatting.h"
#include "core/format/rounding.h"

#include <cmath>

void appendFormatDauerMillis(std::string& text, double seconds)
{
    double milliseconds = roundHalfEven(seconds * 1000.0);
    // NaN, infinities and negative durations are all written as zero.
    if (!std::isfinite(milliseconds) || milliseconds < 0.0)
        milliseconds = 0.0;
    // fmod is exact, so even beyond 2^53 the whole seconds and the rest add up again.
    const double rest = std::fmod(milliseconds, 1000.0);
    appendFormatDauer(text, (milliseconds - rest) / 1000.0);
    // rest lies in 0 to 999, so three digits always suffice: 1234 ms gives rest 234, one whole
    // second and ",234".
    const int thousandths = static_cast<int>(rest);
    const char digits[] = {',', char('0' + thousandths / 100), char('0' + thousandths / 10 % 10),
                           char('0' + thousandths % 10)};
    text.append(digits, 4);
}

QString FormatDauerMillis(double seconds)
{
    std::string text;
    appendFormatDauerMillis(text, seconds);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
