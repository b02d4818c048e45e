#pragma once

#include "core/rows/file_list_model.h"
#include "core/rows/resource_type.h"
#include "core/transfer/transfer_sizes.h"
#include "core/walk/intake_rules.h"
#include "core/walk/measured_tree.h"
#include "report/report_settings.h"
#include "report/report_table.h"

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
class ReportRows : public ReportTable
{
public:
    using Progress = MeasuredTree::Progress;

    // What could not be taken or read goes to `problems`. With compression,
    // `compressing` hears how far the reading of the files has come.
    void take(const QList<QByteArray>& paths, const ReportSettings& settings,
              const Progress& progress, const TransferProgress& compressing = {});

    int count() const override { return int(order_.size()); }
    const FileRow& row(int index) const override;
    qint64 transferBytes(int index) const override;
    ContentEncoding encoding(int index) const override;
    ResourceType type(int index) const override;
    // A page's own references decide types where the extension cannot (a stylesheet link to
    // "style.php"); the types given here win over the extension's.
    void setTypesByPath(QHash<QByteArray, ResourceType> types) { typesByPath_ = std::move(types); }
    bool millisecondTexts() const override { return millisecondTexts_; }

    // One for each path that could not be taken or read.
    const std::vector<Problem>& problems() const override { return problems_; }
    // A problem found outside the walk, such as a page's missing reference.
    void addProblem(const Problem& problem);

private:
    struct RowPlace
    {
        quint32 folder;
        quint32 entry;
    };

    void expandPaths(const QList<QByteArray>& paths, const std::vector<GivenPath>& given,
                     const std::vector<quint32>& topEntries);
    bool putInTreeOrder();
    void putInPathOrder();
    void putInGivenOrder(const std::vector<quint32>& topEntries);
    void sortByValue(ReportSort sort, bool descending);
    // Finds precompressed files beside their originals and compresses the rest, keeping the
    // transfer sizes beside the rows.
    void measureTransfer(const Compression& compression, const TransferProgress& progress,
                         bool pageMode, const QByteArray& cacheFolder);
    void takeOutPrecompressed(const Compression& compression);
    void takePrecompressedBeside(const Compression& compression);
    float secondsOf(const MeasuredTree::Entry& entry, qint64 transferBytes) const;

    // What a row is sent as, when it is not the file's own bytes as they are.
    struct Transfer
    {
        qint64 bytes = NotMeasured;
        bool encoded = false;
    };

    MeasuredTree tree_;
    // For each entry of the tree's top: whether the path given is a row of its own.
    std::vector<bool> ownRows_;
    std::vector<RowPlace> order_;
    float speed_ = 1.0f;
    double roundTripMs_ = 0.0;
    bool millisecondTexts_ = false;
    ContentEncoding encoding_ = ContentEncoding::None;
    // Beside order_, position for position; empty without compression.
    std::vector<Transfer> transfer_;
    QHash<QByteArray, ResourceType> typesByPath_;
    std::vector<Problem> problems_;

    mutable int shownIndex_ = -1;
    mutable FileRow shown_;
    mutable quint32 prefixFolder_ = MeasuredTree::None;
    mutable qsizetype prefixLength_ = 0;
};
