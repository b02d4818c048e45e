#pragma once

#include "core/rows/file_list_model.h"
#include "core/walk/measured_tree.h"
#include "report/report_settings.h"
#include "report/report_table.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The rows of a report: the paths taken as one drop onto the window would take them (the same
// walk, duplicate rule and "?" rule), in the order of the window's list after the same header
// clicks, with every row counted as selected. The figures are read during the walk; the rows
// are entries of the tree, and a row's path is put together only when it is asked for.
class ReportRows : public ReportTable
{
public:
    using Progress = MeasuredTree::Progress;

    // German messages for what could not be taken or read go to `problems`.
    void take(const QList<QByteArray>& paths, const ReportSettings& settings,
              const Progress& progress);

    int count() const override { return int(order_.size()); }
    const FileRow& row(int index) const override;

    // German messages, one for each path that could not be taken or read.
    const QStringList& problems() const { return problems_; }

private:
    struct RowPlace
    {
        quint32 folder;
        quint32 entry;
    };

    void expandPaths(const QList<QByteArray>& paths, const std::vector<quint32>& topEntries);
    bool putInTreeOrder();
    void putInPathOrder();
    void sortByValue(ReportSort sort, bool descending);

    MeasuredTree tree_;
    std::vector<RowPlace> order_;
    float speed_ = 1.0f;
    QStringList problems_;

    mutable int shownIndex_ = -1;
    mutable FileRow shown_;
    mutable quint32 prefixFolder_ = MeasuredTree::None;
    mutable qsizetype prefixLength_ = 0;
};
