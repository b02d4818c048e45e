#include "core/rows/fresh_facts.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace {

// Paths read per thread before a second thread pays off.
constexpr std::size_t PathsPerThreadMinimum = 2048;

} // namespace

FreshFacts::FreshFacts(std::shared_ptr<const PathList> paths)
    : state_(std::make_shared<State>())
{
    state_->paths = std::move(paths);
    const std::size_t count = state_->paths->size();
    // Stat calls wait on the kernel, not on each other, so the paths are shared out among the
    // cores; each thread writes only its own share of the facts.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    state_->threads = std::clamp<std::size_t>(count / PathsPerThreadMinimum, 1, cores);
    state_->remaining = int(state_->threads);
    // The window's thread only starts the first thread: a slider step comes here, and the
    // facts' room (32 bytes a path) is fresh memory, slow to touch on a busy machine.
    try {
        std::thread([state = state_] { state->start(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): read here, and the window waits for it.
        state_->start();
    }
}

FreshFacts::~FreshFacts()
{
    state_->cancelled = true;
}

void FreshFacts::State::start()
{
    facts.resize(paths->size());
    for (std::size_t share = 1; share < threads; ++share) {
        try {
            std::thread([state = shared_from_this(), share] { state->read(share); }).detach();
        } catch (const std::system_error&) {
            for (std::size_t rest = share; rest < threads; ++rest)
                read(rest);
            break;
        }
    }
    read(0);
}

void FreshFacts::State::read(std::size_t share)
{
    const std::size_t count = paths->size();
    const std::size_t size = (count + threads - 1) / threads;
    QByteArray path;
    for (std::size_t i = std::min(count, share * size);
         i < std::min(count, (share + 1) * size) && !cancelled; ++i) {
        paths->writePath(i, path);
        facts[i] = readFileFacts(path);
    }
    --remaining;
}
