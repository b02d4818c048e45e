#pragma once

#include "core/rows/file_list_model.h"
#include "core/rows/resource_type.h"
#include "core/transfer/transfer_sizes.h"
#include "core/walk/measured_tree.h"
#include "report/report_settings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The rows of a report: the paths taken as one drop onto the window would take them (the same
// walk, duplicate rule and "?" rule), in the order of the window's list after the same header
// clicks, with every row counted as selected. The figures are read during the walk; the rows
// are entries of the tree, and a row's path is put together only when it is asked for.
class ReportRows
{
public:
    using Progress = MeasuredTree::Progress;

    // German messages for what could not be taken or read go to `problems`. With compression,
    // `compressing` hears how far the reading of the files has come.
    void take(const QList<QByteArray>& paths, const ReportSettings& settings,
              const Progress& progress, const TransferProgress& compressing = {});

    int count() const { return int(order_.size()); }
    // The row as the window's list would hold it; valid until the next call.
    const FileRow& row(int index) const;
    // The texts the window shows in the size, date and duration columns; durations with
    // milliseconds where the settings ask for them.
    QString text(int index, FileListModel::Column column) const;

    // The bytes a server sends for the row: compressed, a precompressed file's, or the file's
    // own; NotMeasured when the file could not be read.
    qint64 transferBytes(int index) const;
    // The encoding the row is sent with; None when it is sent as it is.
    ContentEncoding encoding(int index) const;
    ResourceType type(int index) const;
    // A page's own references decide types where the extension cannot (a stylesheet link to
    // "style.php"); the types given here win over the extension's.
    void setTypesByPath(QHash<QByteArray, ResourceType> types) { typesByPath_ = std::move(types); }
    bool millisecondTexts() const { return millisecondTexts_; }

    // German messages, one for each path that could not be taken or read.
    const QStringList& problems() const { return problems_; }
    // A problem found outside the walk, such as a page's missing reference.
    void addProblem(const QString& problem);

private:
    struct RowPlace
    {
        quint32 folder;
        quint32 entry;
    };

    void expandPaths(const QList<QByteArray>& paths, const std::vector<quint32>& topEntries);
    bool putInTreeOrder();
    void putInPathOrder();
    void putInGivenOrder(const std::vector<quint32>& topEntries);
    void sortByValue(ReportSort sort, bool descending);
    // Finds precompressed files beside their originals and compresses the rest, keeping the
    // transfer sizes beside the rows.
    void measureTransfer(const Compression& compression, const TransferProgress& progress);
    void takeOutPrecompressed(const Compression& compression);
    float secondsOf(const MeasuredTree::Entry& entry, qint64 transferBytes) const;

    // What a row is sent as, when it is not the file's own bytes as they are.
    struct Transfer
    {
        qint64 bytes = NotMeasured;
        bool encoded = false;
    };

    MeasuredTree tree_;
    std::vector<RowPlace> order_;
    float speed_ = 1.0f;
    double roundTripMs_ = 0.0;
    bool millisecondTexts_ = false;
    ContentEncoding encoding_ = ContentEncoding::None;
    // Beside order_, position for position; empty without compression.
    std::vector<Transfer> transfer_;
    QHash<QByteArray, ResourceType> typesByPath_;
    QStringList problems_;

    mutable int shownIndex_ = -1;
    mutable FileRow shown_;
    mutable quint32 prefixFolder_ = MeasuredTree::None;
    mutable qsizetype prefixLength_ = 0;
};
