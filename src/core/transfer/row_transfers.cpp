#include "core/transfer/row_transfers.h"

#include <algorithm>
#include <system_error>

RowTransfers::RowTransfers(Rows rows, const Compression& compression,
                           std::shared_ptr<TransferSizeCache> cache, bool precompressedBeside,
                           QHash<QByteArray, qint64> precompressed)
    : paths_(std::move(rows.paths))
    , lengths_(std::move(rows.lengths))
    , ids_(std::move(rows.ids))
    , idCount_(rows.idCount)
    , compression_(compression)
    , precompressedBeside_(precompressedBeside)
    , precompressed_(std::move(precompressed))
    , cache_(std::move(cache))
    , transfers_(paths_.size())
{
    try {
        thread_ = std::thread(&RowTransfers::run, this);
    } catch (const std::system_error&) {
        // No thread to be had: every row keeps its own size rather than freezing the window.
        for (std::size_t i = 0; i < transfers_.size(); ++i)
            transfers_[i] = {lengths_[i], lengths_[i], false};
        orderById();
        done_ = true;
    }
}

void RowTransfers::orderById()
{
    // Here rather than on the window's thread: a million rows' sizes are some 24 MB, which the
    // window would otherwise allocate and fill between two turns of its event loop.
    std::vector<FileListModel::RowTransfer> byId(idCount_);
    for (std::size_t i = 0; i < transfers_.size() && i < ids_.size(); ++i) {
        if (ids_[i] < byId.size())
            byId[ids_[i]] = transfers_[i];
    }
    if (!precompressed_.isEmpty()) {
        QByteArray path;
        for (std::size_t i = 0; i < paths_.size() && i < ids_.size(); ++i) {
            paths_.writePath(i, path);
            const auto packed = precompressed_.constFind(path);
            if (packed != precompressed_.constEnd() && ids_[i] < byId.size()) {
                byId[ids_[i]].bytes = *packed;
                byId[ids_[i]].unreadable = false;
            }
        }
    }
    std::vector<FileListModel::RowTransfer>().swap(transfers_);
    byId_ = std::make_shared<const std::vector<FileListModel::RowTransfer>>(std::move(byId));
}

RowTransfers::~RowTransfers()
{
    cancelled_ = true;
    if (thread_.joinable())
        thread_.join();
}

void RowTransfers::run()
{
    // A file that cannot be compressed counts with the length the row shows; so does one whose
    // name servers send as it is.
    struct Job
    {
        std::size_t row;
        TransferSizeCache::Key key;
    };
    std::vector<Job> jobs;
    QByteArray path;
    qint64 total = 0;
    // Every row is looked at: what the cache holds of files no row names any more goes at the
    // end.
    const quint32 mark = cache_->startMarking();
    const bool marksOnly = compression_.encoding == ContentEncoding::None;
    for (std::size_t i = 0; i < paths_.size() && !cancelled_; ++i) {
        FileListModel::RowTransfer& transfer = transfers_[i];
        const qint64 length = lengths_[i];
        transfer = {length, length, false};
        if (length == NotMeasured)
            continue;
        paths_.writePath(i, path);
        const qsizetype slash = path.lastIndexOf('/');
        const bool compressible = isCompressibleName(QByteArrayView(path).sliced(slash + 1));
        if (precompressedBeside_ && !marksOnly) {
            const std::optional<FileIdentity> packed =
                fileIdentity(QByteArray(path).append(precompressedSuffix(compression_.encoding)));
            if (packed && packed->regular) {
                transfer.bytes = packed->length;
                // The file's own sizes of other encodings are still a row's.
                if (const std::optional<FileIdentity> own =
                        compressible ? fileIdentity(path) : std::nullopt)
                    cache_->keep(*own, mark);
                continue;
            }
        }
        if (!compressible)
            continue;
        const std::optional<FileIdentity> identity = fileIdentity(path);
        if (!identity || !identity->regular || identity->length != length) {
            transfer.unreadable = true;
            continue;
        }
        cache_->keep(*identity, mark);
        if (marksOnly)
            continue;
        const TransferSizeCache::Key key{*identity, compression_};
        if (const std::optional<TransferSize> known = cache_->find(key)) {
            if (known->problem == TransferProblem::None)
                transfer.bytes = known->bytes;
            else
                transfer.unreadable = true;
            continue;
        }
        jobs.push_back({i, key});
        total += length;
    }
    bytesTotal_ = total;

    // The largest files first, so that no core is left alone with a large one at the end.
    std::stable_sort(jobs.begin(), jobs.end(), [this](const Job& a, const Job& b) {
        return lengths_[a.row] > lengths_[b.row];
    });
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        QByteArray jobPath;
        for (std::size_t j = next++; j < jobs.size() && !cancelled_; j = next++) {
            const Job& job = jobs[j];
            paths_.writePath(job.row, jobPath);
            const TransferSize size =
                compressedFileSize(jobPath, lengths_[job.row], compression_, bytesRead_);
            FileListModel::RowTransfer& transfer = transfers_[job.row];
            if (size.problem == TransferProblem::None)
                transfer.bytes = size.bytes;
            else
                transfer.unreadable = true;
            // A file that changed while it was read is looked at again next time.
            if (size.problem != TransferProblem::Changed &&
                size.problem != TransferProblem::NoDescriptors)
                cache_->insert(job.key, size);
        }
    };
    // One core is left to the window, which must go on answering while a long list is
    // compressed; this thread is one of the workers.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::max<std::size_t>(1, cores - 1);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min(workers, jobs.size()); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // those that started do the rest
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (!cancelled_) {
        orderById();
        cache_->sweep(mark);
    }
    done_ = true;
}
