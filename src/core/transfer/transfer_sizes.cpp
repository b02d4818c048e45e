#include "core/transfer/transfer_sizes.h"

#include "core/transfer/size_cache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

namespace {

constexpr std::chrono::milliseconds ProgressInterval(100);

TransferSize cachedFileSize(const SizeCache& cache, const TransferJob& job,
                            const Compression& compression, std::atomic<qint64>& bytesRead)
{
    const ContentHash hash = contentHashOf(job.path, job.length);
    if (hash.problem != TransferProblem::None)
        return {0, hash.problem};
    if (const std::optional<qint64> size = cache.find(hash.digest, job.length, compression)) {
        bytesRead.fetch_add(job.length, std::memory_order_relaxed);
        return {*size, TransferProblem::None};
    }
    QByteArray compressedHash;
    const TransferSize size =
        compressedFileSize(job.path, job.length, compression, bytesRead, {}, &compressedHash);
    // Content that changed between the two readings is not what the hash names: its size is
    // this run's, but it is not kept.
    if (size.problem == TransferProblem::None && compressedHash == hash.digest)
        cache.store(hash.digest, job.length, compression, size.bytes);
    return size;
}

} // namespace

void measureTransferSizes(std::vector<TransferJob>& jobs, const Compression& compression,
                          const TransferProgress& progress, const QByteArray& cacheFolder)
{
    if (jobs.empty())
        return;
    std::optional<SizeCache> cache;
    if (!cacheFolder.isEmpty() && compression.encoding != ContentEncoding::None)
        cache.emplace(cacheFolder);
    // The largest files first: a large file started last would keep one core busy alone at
    // the end while the others wait.
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&jobs](std::size_t a, std::size_t b) {
        return jobs[a].length > jobs[b].length;
    });
    qint64 totalBytes = 0;
    for (const TransferJob& job : jobs)
        totalBytes += job.length;

    std::atomic<std::size_t> next{0};
    std::atomic<qint64> bytesRead{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t running = 0;
    const auto work = [&] {
        for (std::size_t i = next++; i < order.size(); i = next++) {
            TransferJob& job = jobs[order[i]];
            job.result = cache ? cachedFileSize(*cache, job, compression, bytesRead)
                               : compressedFileSize(job.path, job.length, compression, bytesRead);
        }
        const std::lock_guard lock(mutex);
        if (--running == 0)
            allDone.notify_all();
    };

    // Every core compresses; this thread only watches and tells the progress.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min(cores, jobs.size());
    std::vector<std::thread> workers;
    {
        const std::lock_guard lock(mutex);
        running = threads;
    }
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): those that started do the rest.
            const std::lock_guard lock(mutex);
            running -= threads - t;
            break;
        }
    }
    if (workers.empty()) {
        running = 1;
        work();
    }
    std::unique_lock lock(mutex);
    while (!allDone.wait_for(lock, ProgressInterval, [&running] { return running == 0; })) {
        lock.unlock();
        if (progress)
            progress(bytesRead.load(std::memory_order_relaxed), totalBytes);
        lock.lock();
    }
    lock.unlock();
    for (std::thread& worker : workers)
        worker.join();
}
