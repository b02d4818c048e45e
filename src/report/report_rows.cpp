/*
 * Turns the given paths into the report's rows. take classifies each path, adds it to a
 * MeasuredTree, walks the tree and expands it, then records the rows as order_, a list of (folder,
 * entry) places in the tree. When an encoding is set, transfer_ holds one transfer size per row,
 * index for index with order_, so every step that drops or reorders rows does the same to
 * transfer_. row() builds a FileRow on demand into one cached object. problems_ gathers every
 * problem in the order the steps meet it. Transfer sizes are measured before a value sort, because
 * load times depend on them.
 */
#include "report/report_rows.h"

#include "core/format/local_time.h"
#include "core/format/name_escape.h"
#include "core/rows/name_order.h"
#include "core/rows/request_time.h"
#include "core/rows/row_measuring.h"
#include "core/rows/row_texts.h"
#include "core/rows/value_order.h"
#include "core/transfer/precompressed_siblings.h"
#include "core/walk/file_system.h"
#include "core/walk/intake_rules.h"
#include "report/report_durations.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

ProblemKind compressionProblem(TransferProblem problem)
{
    switch (problem) {
    case TransferProblem::NotRegular:
        return ProblemKind::NotRegularFile;
    case TransferProblem::Changed:
        return ProblemKind::ChangedWhileRead;
    case TransferProblem::Failed:
        return ProblemKind::CompressionFailed;
    case TransferProblem::NoDescriptors:
        return ProblemKind::NoDescriptors;
    // Any other TransferProblem is reported as Unreadable.
    default:
        return ProblemKind::Unreadable;
    }
}

} // namespace

void ReportRows::take(const QList<QByteArray>& paths, const ReportSettings& settings,
                      const Progress& progress, const TransferProgress& compressing)
{
    // Kept for row(), secondsOf and encoding(), which read them after take returns.
    speed_ = settings.speed();
    roundTripMs_ = settings.roundTripMs;
    millisecondTexts_ = settings.millisecondTexts;
    encoding_ = settings.compression.encoding;
    std::vector<GivenPath> given;
    // One top-level entry per given path, None where the path is invalid, missing or not taken by
    // the tree; putInGivenOrder and expandPaths read it by path position.
    std::vector<quint32> topEntries(std::size_t(paths.size()), MeasuredTree::None);
    given.reserve(std::size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        given.push_back(classifyGivenPath(paths[i]));
        const GivenPathKind kind = given.back().kind;
        if (kind == GivenPathKind::InvalidName || kind == GivenPathKind::Missing)
            continue;
        topEntries[std::size_t(i)] = tree_.addPath(paths[i], given.back().entry);
        // ownRows_ gets one flag for each path the tree took, in the same order, and is read by
        // top-level entry position in putInTreeOrder and putInPathOrder.
        if (topEntries[std::size_t(i)] != MeasuredTree::None)
            ownRows_.push_back(hasRowOfItsOwn(kind));
    }
    // Folders are expanded only after the walk and in the order of the paths, so their problems
    // come in that order.
    tree_.walk(progress);
    expandPaths(paths, given, topEntries);

    // As after a drop: sorted by name, then the header clicks. A page's files keep the order
    // they are given in, the order a browser meets them.
    if (settings.sort == ReportSort::Page)
        putInGivenOrder(topEntries);
    else if (!putInTreeOrder())
        putInPathOrder();
    // Measured on the name order and before sortByValue, which needs transfer sizes for load times
    // and reorders transfer_ along with order_.
    if (encoding_ != ContentEncoding::None)
        measureTransfer(settings.compression, compressing, !settings.pages.isEmpty(),
                        settings.cacheFolder);
    // Name and page order are already in place, so --reverse only flips them; the value sorts
    // apply the direction themselves.
    if (settings.sort != ReportSort::Name && settings.sort != ReportSort::Page)
        sortByValue(settings.sort, settings.reverse);
    else if (settings.reverse)
        std::reverse(order_.begin(), order_.end());

    // Only an unreadable row's path is put together here; the document does it for the rest.
    for (int index = 0; index < count(); ++index) {
        const RowPlace place = order_[std::size_t(index)];
        // Checked on the tree entry, so only unreadable rows pay for building a path through
        // row().
        if (tree_.entry(place.folder, place.entry).length == NotMeasured) {
            problems_.push_back({ProblemKind::Unreadable, ProblemStep::Taking, row(index).path});
        }
    }
}

void ReportRows::addProblem(const Problem& problem)
{
    problems_.push_back(problem);
}

void ReportRows::expandPaths(const QList<QByteArray>& paths, const std::vector<GivenPath>& given,
                             const std::vector<quint32>& topEntries)
{
    // The messages come in the order of the paths, as the window's intake meets them.
    const auto unreadable = [this](const QByteArray& path, const MeasuredTree::Folder& folder) {
        if (!folder.readable) {
            Problem unreadable{ProblemKind::Unreadable, ProblemStep::Taking, path};
            unreadable.folder = true;
            problems_.push_back(std::move(unreadable));
        }
    };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const quint32 top = topEntries[std::size_t(i)];
        const GivenPathKind kind = given[std::size_t(i)].kind;
        // A rejected name is InvalidName; any other path without a top entry, missing or not
        // added, is Missing; a given folder is expanded, and each unreadable folder met becomes a
        // folder problem.
        if (kind == GivenPathKind::InvalidName)
            problems_.push_back({ProblemKind::InvalidName, ProblemStep::Taking, paths[i]});
        else if (top == MeasuredTree::None)
            problems_.push_back({ProblemKind::Missing, ProblemStep::Taking, paths[i]});
        else if (isGivenFolder(kind))
            tree_.expand(top, unreadable);
    }
}

bool ReportRows::putInTreeOrder()
{
    // With one path given, its rows share the beginning of their paths, and each folder can
    // be put in order on its own (name_order.h); where that fails, whole paths are compared.
    const MeasuredTree::Folder& top = tree_.folder(MeasuredTree::Top);
    // Several top-level entries share no common beginning, so the caller falls back to
    // putInPathOrder.
    if (top.entries.size() != 1)
        return false;
    const MeasuredTree::Entry& root = top.entries.front();
    // The given path is a row itself only when its kind has a row of its own.
    if (ownRows_.front())
        order_.push_back({MeasuredTree::Top, 0});
    if (!root.expanded)
        return true;

    // One open folder in a depth-first walk: its items in name order and the next one to visit,
    // kept on an explicit stack instead of recursion.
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

    // When any folder cannot be ordered, the partial order_ is cleared, so putInPathOrder starts
    // empty.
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
        // item and folder are copied out before open(), because its push_back may reallocate the
        // stack and leave frame dangling.
        const NameOrderItem item = frame.items[frame.next++];
        const quint32 folder = frame.folder;
        // An item with below set stands for a subfolder; opening it pushes a frame, so that
        // subfolder's entries come before the next item here.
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
        // A local folder given stands only for its entries, as in the window.
        if (ownRows_[i])
            rows.push_back({top.name(top.entries[i]).toByteArray(), {MeasuredTree::Top, i}});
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
    // Equal paths sit next to each other after the sort, and each run keeps only its first place:
    // the paths x, x, y give two rows.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].path != rows[i - 1].path)
            order_.push_back(rows[i].place);
    }
}

void ReportRows::putInGivenOrder(const std::vector<quint32>& topEntries)
{
    order_.clear();
    for (const quint32 entry : topEntries) {
        if (entry != MeasuredTree::None)
            order_.push_back({MeasuredTree::Top, entry});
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
    // Size sorts by length, Date by modification time, and any other value sort by load time.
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
        // Unmeasured rows sort with zero seconds; the others use the transfer size when one was
        // measured, else the length, read at the same index i before anything moves.
        facts.seconds =
            entry.length == NotMeasured
                ? 0.0f
                : secondsOf(entry, transfer_.empty() ? entry.length : transfer_[i].bytes);
        ValueKey key = valueKey(valueSort, facts);
        // In thousandths where the texts show them, so that the order matches them.
        if (valueSort == ValueSort::LoadTime && millisecondTexts_ && entry.length != NotMeasured)
            key.key = loadTimeTenths(facts.seconds * 100.0f);
        keyed[i] = {key, quint32(i)};
    }
    // Ties fall back to the name-order position, which is reversed too when descending, so
    // descending is the exact reverse of ascending: sizes 5, 5, 3 at positions 0, 1, 2 give 2, 0,
    // 1 ascending and 1, 0, 2 descending.
    std::sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        if (a.key != b.key)
            return descending ? a.key > b.key : a.key < b.key;
        return descending ? a.position > b.position : a.position < b.position;
    });
    std::vector<RowPlace> sorted(order_.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        sorted[i] = order_[keyed[i].position];
    order_ = std::move(sorted);
    // transfer_ is permuted by the same positions so that it stays aligned with order_.
    if (!transfer_.empty()) {
        std::vector<Transfer> sortedTransfer(transfer_.size());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            sortedTransfer[i] = transfer_[keyed[i].position];
        transfer_ = std::move(sortedTransfer);
    }
}

const FileRow& ReportRows::row(int index) const
{
    // row() returns a reference to one shared FileRow, so a result holds only until row() is
    // called with another index, and type() calls row() as well.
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
    // The path is cut back to the cached folder prefix before the name is appended, so the next
    // row of the same folder does not rebuild the prefix.
    shown_.path.truncate(prefixLength_);
    shown_.path.append(folder.name(entry));
    shown_.length = entry.length;
    shown_.modified = entry.modified;
    shown_.nanoseconds = entry.nanoseconds;
    shown_.seconds = secondsOf(entry, transferBytes(index));
    shownIndex_ = index;
    return shown_;
}

float ReportRows::secondsOf(const MeasuredTree::Entry& entry, qint64 transferBytes) const
{
    // A folder is no request, and a row without figures costs nothing, as in the window.
    if (entry.length == NotMeasured || (entry.isFolder && roundTripMs_ != 0.0))
        return 0.0f;
    // With a zero round trip, a folder still costs its bytes at the given speed.
    return requestSeconds(transferBytes, roundTripMs_, speed_);
}

qint64 ReportRows::transferBytes(int index) const
{
    // Without transfer measurement the transfer size is the entry's own length, which may be
    // NotMeasured.
    if (!transfer_.empty())
        return transfer_[std::size_t(index)].bytes;
    const RowPlace place = order_[std::size_t(index)];
    return tree_.entry(place.folder, place.entry).length;
}

ContentEncoding ReportRows::encoding(int index) const
{
    // A row shows the run's encoding only when its transfer size came from compression or from a
    // precompressed file.
    return !transfer_.empty() && transfer_[std::size_t(index)].encoded ? encoding_
                                                                       : ContentEncoding::None;
}

ResourceType ReportRows::type(int index) const
{
    const RowPlace place = order_[std::size_t(index)];
    const MeasuredTree::Folder& folder = tree_.folder(place.folder);
    const MeasuredTree::Entry& entry = folder.entries[place.entry];
    if (entry.isFolder)
        return ResourceType::Folder;
    // A type recorded for the row's path wins over the one its name suggests; folders are settled
    // before this lookup.
    if (!typesByPath_.isEmpty()) {
        const auto given = typesByPath_.constFind(row(index).path);
        if (given != typesByPath_.constEnd())
            return *given;
    }
    return resourceTypeForName(folder.name(entry));
}

void ReportRows::takeOutPrecompressed(const Compression& compression)
{
    // One SiblingRow per row, with its folder, its name, whether it is a file and whether it was
    // measured, so that precompressedSiblings can pair originals with their packed copies.
    std::vector<SiblingRow> rows(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const MeasuredTree::Folder& folder = tree_.folder(order_[i].folder);
        const MeasuredTree::Entry& entry = folder.entries[order_[i].entry];
        rows[i] = {order_[i].folder, folder.name(entry), !entry.isFolder,
                   entry.length != NotMeasured};
    }
    // A packed copy counts only when its full path is a regular file.
    const auto sendable = [this, &rows](std::size_t packed) {
        return pathKind(QByteArray(tree_.entryPrefix(order_[packed].folder))
                            .append(rows[packed].name)) == PathKind::Regular;
    };
    std::vector<bool> takenOut(order_.size(), false);
    // Each pair gives the original the packed file's length as its transfer size, marked as
    // encoded, and marks the packed row for removal; transfer_ must already be sized to order_, as
    // measureTransfer does.
    for (const PrecompressedSibling& pair :
         precompressedSiblings(rows, compression.encoding, sendable)) {
        transfer_[pair.original] = {
            tree_.entry(order_[pair.packed].folder, order_[pair.packed].entry).length, true};
        takenOut[pair.packed] = true;
    }
    // Compacts order_ and transfer_ together in place. Example: with four rows where row 2 is row
    // 1's packed copy, rows 0, 1 and 3 remain, and row 1 carries row 2's length.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (takenOut[i])
            continue;
        order_[kept] = order_[i];
        transfer_[kept] = transfer_[i];
        ++kept;
    }
    order_.resize(kept);
    transfer_.resize(kept);
}

void ReportRows::takePrecompressedBeside(const Compression& compression)
{
    // A page's rows are only the files it loads; the precompressed file beside one is no row,
    // so it is looked for on disk, by the same rule as in a folder.
    const QByteArrayView suffix = precompressedSuffix(compression.encoding);
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const MeasuredTree::Folder& folder = tree_.folder(order_[i].folder);
        const MeasuredTree::Entry& entry = folder.entries[order_[i].entry];
        // Rows that already have a packed size, folders and unmeasured rows are skipped.
        if (transfer_[i].encoded || entry.isFolder || entry.length == NotMeasured)
            continue;
        const QByteArray original =
            QByteArray(tree_.entryPrefix(order_[i].folder)).append(folder.name(entry));
        const QByteArray packed = QByteArray(original).append(suffix);
        // A regular packed file gives its length when its facts can be read. A packed path that
        // exists but is not a regular file is reported together with its original. Any other case
        // leaves the row as it is.
        switch (pathKind(packed)) {
        case PathKind::Regular:
            if (const std::optional<FileFacts> facts = readFileFacts(packed))
                transfer_[i] = {facts->length, true};
            break;
        case PathKind::Other: {
            Problem beside{ProblemKind::NotRegularFile, ProblemStep::Precompressed, packed};
            beside.other = original;
            problems_.push_back(std::move(beside));
        } break;
        default:
            break;
        }
    }
}

void ReportRows::measureTransfer(const Compression& compression, const TransferProgress& progress,
                                 bool pageMode, const QByteArray& cacheFolder)
{
    // transfer_ starts with one default Transfer per row. The sibling steps may shrink order_ and
    // transfer_ before the jobs are built, so positions refer to the remaining rows.
    transfer_.assign(order_.size(), Transfer{});
    takeOutPrecompressed(compression);
    if (pageMode)
        takePrecompressedBeside(compression);

    std::vector<TransferJob> jobs;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const MeasuredTree::Folder& folder = tree_.folder(order_[i].folder);
        const MeasuredTree::Entry& entry = folder.entries[order_[i].entry];
        if (transfer_[i].encoded)
            continue;
        // Each row that is not yet encoded takes its own length first, so folders, unmeasured
        // rows, names that are not compressible and failed jobs keep that length.
        transfer_[i].bytes = entry.length;
        if (entry.isFolder || entry.length == NotMeasured ||
            !isCompressibleName(folder.name(entry)))
            continue;
        jobs.push_back({QByteArray(tree_.entryPrefix(order_[i].folder)).append(folder.name(entry)),
                        entry.length,
                        {}});
        // positions maps each job back to its row, since only some rows become jobs.
        positions.push_back(i);
    }
    measureTransferSizes(jobs, compression, progress, cacheFolder);

    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const TransferSize& result = jobs[j].result;
        // A successful job replaces the size with the compressed one and marks the row as encoded.
        if (result.problem == TransferProblem::None) {
            transfer_[positions[j]] = {result.bytes, true};
            continue;
        }
        // The row keeps its own size, and the run says why it is not the compressed one.
        problems_.push_back(
            {compressionProblem(result.problem), ProblemStep::Compressing, jobs[j].path});
    }
}
