#include "core/rows/row_measuring.h"

#include "core/format/rounding.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Rows measured per thread before a second thread pays off.
constexpr std::size_t RowsPerThreadMinimum = 2048;

} // namespace

void setFacts(RowStore::Row& row, const std::optional<FileFacts>& facts, float bytesPerSecond)
{
    if (facts) {
        row.length = facts->length;
        row.modified = facts->modified;
        row.nanoseconds = facts->nanoseconds;
        row.seconds = downloadSeconds(facts->length, bytesPerSecond);
    } else {
        row.length = NotMeasured;
        row.modified = 0;
        row.nanoseconds = 0;
        row.seconds = 0.0f;
    }
}

float downloadSeconds(qint64 length, float bytesPerSecond)
{
    return static_cast<float>(static_cast<double>(length) / static_cast<double>(bytesPerSecond));
}

void shareAmongCores(std::size_t count,
                     const std::function<void(std::size_t first, std::size_t last)>& work)
{
    if (count == 0)
        return;
    // Stat calls wait on the kernel, not on each other, so the rows are shared out among the
    // cores. Every thread writes only its own rows, and all are joined before anyone reads.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::clamp<std::size_t>(count / RowsPerThreadMinimum, 1, cores);
    std::vector<std::thread> helpers;
    const std::size_t share = (count + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work, t * share, std::min(count, (t + 1) * share));
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): this thread does the rest itself.
            work(t * share, count);
            break;
        }
    }
    work(0, std::min(count, share));
    for (std::thread& helper : helpers)
        helper.join();
}

qint64 loadTimeTenths(float seconds)
{
    const double tenths = roundHalfEven(static_cast<double>(seconds) * 10.0);
    // A huge file at a crawl can take longer than 64 bits of tenths; the key then stays at the
    // top of the order instead of wrapping round to the bottom.
    if (!(tenths < 9223372036854775807.0))
        return std::numeric_limits<qint64>::max();
    return tenths > 0.0 ? static_cast<qint64>(tenths) : 0;
}
