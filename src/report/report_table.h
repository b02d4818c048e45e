#pragma once

#include "core/rows/file_list_model.h"
#include "core/rows/file_row.h"
#include "core/rows/resource_type.h"
#include "core/transfer/content_encoding.h"
#include "core/walk/problem.h"

#include <QString>
#include <QStringList>

#include <vector>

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

    // The bytes a server sends for the row: compressed, a precompressed file's, or the file's
    // own; NotMeasured when the file could not be read.
    virtual qint64 transferBytes(int index) const = 0;
    // The encoding the row is sent with; None when it is sent as it is.
    virtual ContentEncoding encoding(int index) const = 0;
    virtual ResourceType type(int index) const = 0;
    // Durations as "H:MM:SS,mmm" instead of the window's whole seconds.
    virtual bool millisecondTexts() const = 0;
    // One for each path that could not be taken or read.
    virtual const std::vector<Problem>& problems() const = 0;

    // The texts the window shows in the size, date and duration columns; durations with
    // milliseconds where the rows ask for them; empty for a row that could not be read.
    QString text(int index, FileListModel::Column column) const;
};
