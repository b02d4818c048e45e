#include "core/transfer/transfer_sizes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

namespace {

constexpr std::chrono::milliseconds ProgressInterval(100);

} // namespace

void measureTransferSizes(std::vector<TransferJob>& jobs, const Compression& compression,
                          const TransferProgress& progress)
{
    if (jobs.empty())
        return;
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
            job.result = compressedFileSize(job.path, job.length, compression, bytesRead);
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
