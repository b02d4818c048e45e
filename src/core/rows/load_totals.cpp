/*
 * Sums the sizes and download times of measured rows and words the totals, and a row count, in
 * German.
 */
#include "core/rows/load_totals.h"

#include "core/format/formatting.h"
#include "core/format/german_words.h"
#include "core/format/millisecond_duration.h"

void LoadTotals::add(const FileRow& row)
{
    if (row.length == NotMeasured)
        return;
    size.add(row.length);
    seconds += row.seconds;
}

QString LoadTotals::text(bool milliseconds) const
{
    // The time, not the size, decides the empty case, so a selection of zero-byte files also reads
    // as no selection.
    if (seconds == 0.0)
        return QStringLiteral("( keine Auswahl )");
    return (milliseconds ? FormatDauerMillis(seconds) : FormatDauer(seconds)) +
           QStringLiteral(" für ") + FormatBytes(size.value(), 1, false);
}

QString fileCountText(qint64 count)
{
    return countText(count, CountedNoun::File);
}
