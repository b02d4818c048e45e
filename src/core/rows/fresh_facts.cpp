#include "core/rows/fresh_facts.h"

#include <algorithm>
#include <system_error>

namespace {

// Paths read per thread before a second thread pays off.
constexpr std::size_t PathsPerThreadMinimum = 2048;

} // namespace

FreshFacts::FreshFacts(PathList paths)
    : paths_(std::move(paths))
    , facts_(paths_.size())
{
    const std::size_t count = paths_.size();
    // Stat calls wait on the kernel, not on each other, so the paths are shared out among the
    // cores; each thread writes only its own share of the facts.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::clamp<std::size_t>(count / PathsPerThreadMinimum, 1, cores);
    const std::size_t share = (count + threads - 1) / threads;
    remaining_ = int(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        const std::size_t first = std::min(count, t * share);
        const std::size_t last = std::min(count, (t + 1) * share);
        try {
            threads_.emplace_back([this, first, last] { read(first, last); });
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): the rest is read here, and the window
            // waits for it.
            for (std::size_t rest = t; rest < threads; ++rest)
                read(std::min(count, rest * share), std::min(count, (rest + 1) * share));
            break;
        }
    }
}

FreshFacts::~FreshFacts()
{
    cancelled_ = true;
    for (std::thread& thread : threads_)
        thread.join();
}

void FreshFacts::read(std::size_t first, std::size_t last)
{
    QByteArray path;
    for (std::size_t i = first; i < last && !cancelled_; ++i) {
        paths_.writePath(i, path);
        facts_[i] = readFileFacts(path);
    }
    --remaining_;
}
