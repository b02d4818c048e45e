#pragma once

#include "core/walk/file_system.h"
#include "report/report_table.h"

#include <vector>

// Rows that are measured already, in the order they are to be written: the window's list hands
// its rows over this way for an export. The window compresses nothing and knows no round trip,
// so each row is sent as it is and shown in whole seconds. Its rows do not say which are
// folders, so the file system is asked once, when they are handed over.
class GivenRows : public ReportTable
{
public:
    explicit GivenRows(std::vector<FileRow> rows)
        : rows_(std::move(rows))
    {
        folders_.reserve(rows_.size());
        for (const FileRow& row : rows_)
            folders_.push_back(isFolder(row.path));
    }

    int count() const override { return int(rows_.size()); }
    const FileRow& row(int index) const override { return rows_[std::size_t(index)]; }
    qint64 transferBytes(int index) const override { return row(index).length; }
    ContentEncoding encoding(int) const override { return ContentEncoding::None; }
    ResourceType type(int index) const override
    {
        if (folders_[std::size_t(index)])
            return ResourceType::Folder;
        const QByteArray& path = row(index).path;
        return resourceTypeForName(QByteArrayView(path).sliced(path.lastIndexOf('/') + 1));
    }
    bool millisecondTexts() const override { return false; }
    const std::vector<Problem>& problems() const override { return problems_; }

private:
    std::vector<FileRow> rows_;
    std::vector<bool> folders_;
    std::vector<Problem> problems_;
};
