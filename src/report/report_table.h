#pragma once

#include "core/rows/file_list_model.h"
#include "core/rows/file_row.h"

#include <QString>

// The rows a document is written from: the report's own walk, or the rows the window hands over
// for an export. The formats read them through this alone, so a file saved from the window
// reads exactly like the report of the same rows.
class ReportTable
{
public:
    virtual ~ReportTable() = default;

    virtual int count() const = 0;
    // The row as the window's list would hold it; valid until the next call.
    virtual const FileRow& row(int index) const = 0;

    // The texts the window shows in the size, date and duration columns; empty for a row that
    // could not be read.
    QString text(int index, FileListModel::Column column) const;
};
