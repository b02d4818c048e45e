#include "report/report_document.h"

#include "core/format/local_time.h"

#include <charconv>

QString connectionText(const ReportSettings& settings)
{
    if (!settings.profileName.isEmpty())
        return settings.profileName;
    // German decimal comma, no thousands separator and no exponent, like every number the
    // window shows; the shortest digits that read back as the rate.
    char digits[64];
    const std::to_chars_result written = std::to_chars(
        digits, digits + sizeof digits, settings.rateBitsPerSecond, std::chars_format::fixed);
    return QString::fromLatin1(digits, written.ptr - digits)
               .replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" bit/s");
}

QString isoTime(qint64 secondsSinceEpoch)
{
    return isoText(localTime(secondsSinceEpoch));
}

QString totalsLine(const LoadTotals& totals, int rowCount)
{
    return QStringLiteral("Gesamt: ") + totals.text() + QStringLiteral(" in ") +
           fileCountText(rowCount);
}
