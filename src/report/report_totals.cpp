/*
 * Sums a ReportTable in one pass: the row count, the load totals over every row, and for each
 * resource type its row count, file bytes, transfer bytes and seconds. typesPresent then lists, in
 * enum order, the types that got at least one row.
 */
#include "report/report_totals.h"

ReportTotals ReportTotals::of(const ReportTable& rows)
{
    ReportTotals totals;
    totals.rows = rows.count();
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        TypeTotals& type = totals.types[std::size_t(rows.type(index))];
        ++type.rows;
        // The load totals see unreadable rows as well; only the byte and time sums below skip
        // them.
        totals.load.add(row);
        // A row whose file cannot be read adds nothing, as in the window.
        if (row.length == NotMeasured)
            continue;
        const qint64 transfer = rows.transferBytes(index);
        totals.transferBytes.add(transfer);
        type.bytes.add(row.length);
        type.transferBytes.add(transfer);
        type.seconds += row.seconds;
    }
    return totals;
}

std::vector<ResourceType> ReportTotals::typesPresent() const
{
    std::vector<ResourceType> present;
    for (int t = 0; t < ResourceTypeCount; ++t) {
        if (types[std::size_t(t)].rows > 0)
            present.push_back(ResourceType(t));
    }
    return present;
}
