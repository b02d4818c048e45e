#pragma once

#include "report/report_table.h"

#include <vector>

// Rows that are measured already, in the order they are to be written: the window's list hands
// its rows over this way for an export.
class GivenRows : public ReportTable
{
public:
    explicit GivenRows(std::vector<FileRow> rows)
        : rows_(std::move(rows))
    {}

    int count() const override { return int(rows_.size()); }
    const FileRow& row(int index) const override { return rows_[std::size_t(index)]; }

private:
    std::vector<FileRow> rows_;
};
