#include "report/report_table.h"

#include "core/format/local_time.h"
#include "core/rows/row_texts.h"
#include "core/walk/file_system.h"
#include "report/report_durations.h"

QString ReportTable::text(int index, FileListModel::Column column) const
{
    const FileRow& shown = row(index);
    // A row whose file could not be read shows no values, as in the window.
    if (shown.length == NotMeasured)
        return QString();
    switch (column) {
    case FileListModel::SizeColumn:
        return sizeText(shown);
    case FileListModel::DateColumn:
        return dateText(localTime(shown.modified));
    case FileListModel::DurationColumn:
        return reportDurationText(shown.seconds, millisecondTexts());
    default:
        return pathText(shown.path);
    }
}
