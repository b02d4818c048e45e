#include "report/report_rows.h"

#include "core/format/local_time.h"
#include "core/format/name_escape.h"
#include "core/rows/name_order.h"
#include "core/rows/row_measuring.h"
#include "core/rows/row_texts.h"
#include "core/rows/value_order.h"
#include "core/walk/intake_rules.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Names in messages stay on one line, whatever they contain.
QString shownName(const QByteArray& path)
{
    return escapeName(path, true);
}

} // namespace

void ReportRows::take(const QList<QByteArray>& paths, const ReportSettings& settings,
                      const Progress& progress)
{
    speed_ = settings.speed();
    std::vector<quint32> topEntries(std::size_t(paths.size()), MeasuredTree::None);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!hasInvalidCharacters(paths[i]))
            topEntries[std::size_t(i)] = tree_.addPath(paths[i]);
    }
    tree_.walk(progress);
    expandPaths(paths, topEntries);

    // As after a drop: sorted by name, then the header clicks.
    if (!putInTreeOrder())
        putInPathOrder();
    if (settings.sort != ReportSort::Name)
        sortByValue(settings.sort, settings.reverse);
    else if (settings.reverse)
        std::reverse(order_.begin(), order_.end());

    // Only an unreadable row's path is put together here; the document does it for the rest.
    for (int index = 0; index < count(); ++index) {
        const RowPlace place = order_[std::size_t(index)];
        if (tree_.entry(place.folder, place.entry).length == NotMeasured) {
            problems_.append(QStringLiteral("Die Datei '%1' konnte nicht gelesen werden.")
                                 .arg(shownName(row(index).path)));
        }
    }
}

void ReportRows::expandPaths(const QList<QByteArray>& paths, const std::vector<quint32>& topEntries)
{
    // The messages come in the order of the paths, as the window's intake meets them.
    const auto unreadable = [this](const QByteArray& folder) {
        problems_.append(
            QStringLiteral("Der Ordner '%1' konnte nicht gelesen werden.").arg(shownName(folder)));
    };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const quint32 top = topEntries[std::size_t(i)];
        if (hasInvalidCharacters(paths[i]))
            problems_.append(invalidCharactersMessage(shownName(paths[i])));
        else if (top == MeasuredTree::None)
            problems_.append(missingPathMessage(shownName(paths[i])));
        else if (tree_.entry(MeasuredTree::Top, top).isFolder)
            tree_.expand(top, unreadable);
    }
}

bool ReportRows::putInTreeOrder()
{
    // With one path given, its rows share the beginning of their paths, and each folder can
    // be put in order on its own (name_order.h); where that fails, whole paths are compared.
    const MeasuredTree::Folder& top = tree_.folder(MeasuredTree::Top);
    if (top.entries.size() != 1)
        return false;
    const MeasuredTree::Entry& root = top.entries.front();
    if (!root.isFolder || !isLocalAbsolutePath(top.name(root).toByteArray()))
        order_.push_back({MeasuredTree::Top, 0});
    if (!root.expanded)
        return true;

    struct Frame
    {
        quint32 folder;
        std::vector<NameOrderItem> items;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    const auto open = [this, &stack](quint32 folder) {
        std::optional<std::vector<NameOrderItem>> items = nameOrder(tree_.folder(folder));
        if (items)
            stack.push_back({folder, std::move(*items), 0});
        return items.has_value();
    };

    if (!open(root.folder)) {
        order_.clear();
        return false;
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.items.size()) {
            stack.pop_back();
            continue;
        }
        const NameOrderItem item = frame.items[frame.next++];
        const quint32 folder = frame.folder;
        if (!item.below) {
            order_.push_back({folder, item.entry});
        } else if (!open(tree_.entry(folder, item.entry).folder)) {
            order_.clear();
            return false;
        }
    }
    return true;
}

void ReportRows::putInPathOrder()
{
    struct PathRow
    {
        QByteArray path;
        RowPlace place;
    };
    std::vector<PathRow> rows;
    const MeasuredTree::Folder& top = tree_.folder(MeasuredTree::Top);
    for (quint32 i = 0; i < quint32(top.entries.size()); ++i) {
        const MeasuredTree::Entry& entry = top.entries[i];
        const QByteArray path = top.name(entry).toByteArray();
        // A folder given has a row of its own only as a network path, as in the window.
        if (!entry.isFolder || !isLocalAbsolutePath(path))
            rows.push_back({path, {MeasuredTree::Top, i}});
    }
    for (quint32 f = 1; f < tree_.folderCount(); ++f) {
        const MeasuredTree::Folder& folder = tree_.folder(f);
        if (folder.parent == MeasuredTree::None)
            continue; // listed, but its rows are named through another path
        const QByteArray prefix = tree_.entryPrefix(f);
        for (quint32 i = 0; i < quint32(folder.entries.size()); ++i)
            rows.push_back({QByteArray(prefix).append(folder.name(folder.entries[i])), {f, i}});
    }
    std::sort(rows.begin(), rows.end(),
              [](const PathRow& a, const PathRow& b) { return comparePaths(a.path, b.path) < 0; });
    // A path given twice, or inside a folder given as well, is one row, as in the window.
    order_.clear();
    order_.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].path != rows[i - 1].path)
            order_.push_back(rows[i].place);
    }
}

void ReportRows::sortByValue(ReportSort sort, bool descending)
{
    // The same order as the header clicks; the rows are in order by name here, so a row's
    // position stands for its path where the values are equal.
    struct Keyed
    {
        ValueKey key;
        quint32 position;
    };
    const ValueSort valueSort = sort == ReportSort::Size   ? ValueSort::Length
                                : sort == ReportSort::Date ? ValueSort::Modified
                                                           : ValueSort::LoadTime;
    std::vector<Keyed> keyed(order_.size());
    FileRow facts;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const MeasuredTree::Entry& entry = tree_.entry(order_[i].folder, order_[i].entry);
        facts.length = entry.length;
        facts.modified = entry.modified;
        facts.nanoseconds = entry.nanoseconds;
        facts.seconds = entry.length == NotMeasured ? 0.0f : downloadSeconds(entry.length, speed_);
        keyed[i] = {valueKey(valueSort, facts), quint32(i)};
    }
    std::sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return descending ? a.key > b.key : a.key < b.key;
        return descending ? a.position > b.position : a.position < b.position;
    });
    std::vector<RowPlace> sorted(order_.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        sorted[i] = order_[keyed[i].position];
    order_ = std::move(sorted);
}

const FileRow& ReportRows::row(int index) const
{
    if (index == shownIndex_)
        return shown_;
    const RowPlace place = order_[std::size_t(index)];
    // Rows of one folder mostly follow one another; their common beginning is kept.
    if (place.folder != prefixFolder_) {
        shown_.path = tree_.entryPrefix(place.folder);
        prefixLength_ = shown_.path.size();
        prefixFolder_ = place.folder;
    }
    const MeasuredTree::Folder& folder = tree_.folder(place.folder);
    const MeasuredTree::Entry& entry = folder.entries[place.entry];
    shown_.path.truncate(prefixLength_);
    shown_.path.append(folder.name(entry));
    shown_.length = entry.length;
    shown_.modified = entry.modified;
    shown_.nanoseconds = entry.nanoseconds;
    shown_.seconds = entry.length == NotMeasured ? 0.0f : downloadSeconds(entry.length, speed_);
    shownIndex_ = index;
    return shown_;
}

QString ReportRows::text(int index, FileListModel::Column column) const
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
        return durationText(shown);
    default:
        return pathText(shown.path);
    }
}
