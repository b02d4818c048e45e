#pragma once

#include "core/format/byte_total.h"
#include "core/rows/file_row.h"

#include <QString>
#include <QtGlobal>

// The totals over the selected rows, as the window's label shows them and the report prints
// them. Sizes are summed exactly in 128 bits and times in double precision: in single precision
// a long list would drift by minutes, while each row's own time stays in single precision.
struct LoadTotals
{
    ByteTotal size;
    double seconds = 0.0;

    // A row whose file cannot be read adds nothing.
    void add(const FileRow& row);

    // "0:00:21 für 97,7 KB", or "( keine Auswahl )" while the time is 0; with `milliseconds`
    // "0:00:01,118 für 97,7 KB", as with a connection preset.
    QString text(bool milliseconds = false) const;
};

// A number of rows as the statistic words it: "1 Datei", "0 Dateien", "12 Dateien".
QString fileCountText(qint64 count);
