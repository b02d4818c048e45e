#pragma once

#include "main_window/file_list_model.h"
#include "report/report_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The rows of a report: the paths taken as one drop onto the window would take them (the same
// walk, duplicate rule and "?" rule), measured and sorted by the window's own list model, with
// every row counted as selected.
class ReportRows
{
public:
    // Called once per walked folder with the number of entries found so far and the folder.
    using Progress = std::function<void(qsizetype entries, const QByteArray& folder)>;

    ReportRows();

    // German messages for what could not be taken or read go to `problems`.
    void take(const QList<QByteArray>& paths, const ReportSettings& settings,
              const Progress& progress);

    const FileListModel& model() const { return model_; }
    int count() const { return model_.rowCount(); }
    const FileRow& row(int index) const { return model_.fileRow(index); }
    // The texts the window shows in the size, date and duration columns.
    QString text(int index, FileListModel::Column column) const;

    // German messages, one for each path that could not be taken or read.
    const QStringList& problems() const { return problems_; }

private:
    FileListModel model_;
    QStringList problems_;
};
