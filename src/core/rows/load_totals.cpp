#include "core/rows/load_totals.h"

#include "core/format/formatting.h"

void LoadTotals::add(const FileRow& row)
{
    if (row.length == NotMeasured)
        return;
    size.add(row.length);
    seconds += row.seconds;
}

QString LoadTotals::text() const
{
    if (seconds == 0.0)
        return QStringLiteral("( keine Auswahl )");
    return FormatDauer(seconds) + QStringLiteral(" für ") + FormatBytes(size.value(), 1, false);
}

QString fileCountText(qint64 count)
{
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien"));
}
