#include "report/report_document.h"

#include "core/format/local_time.h"

QString connectionText(const ReportSettings& settings)
{
    if (!settings.profileName.isEmpty())
        return settings.profileName;
    // German decimal comma, no thousands separator, like every number the window shows.
    return QString::number(settings.rateBitsPerSecond, 'g', 15)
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
