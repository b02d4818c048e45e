// Times the waterfall model on a made-up page far larger than any real one: a streamed page
// whose body reveals images from many hosts, with stylesheets that bring background images and
// fonts after the render. It shows that the model stays n log n and what it costs in memory.

#include "core/page/waterfall.h"
#include "core/transfer/connection_presets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The same page on every run: a fixed linear congruential sequence, not the clock.
class Sequence
{
public:
    std::uint32_t next(std::uint32_t below)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(state_ >> 33) % below;
    }

private:
    std::uint64_t state_ = 1;
};

std::vector<WaterfallRequest> makePage(int count)
{
    Sequence random;
    std::vector<WaterfallRequest> requests;
    requests.reserve(std::size_t(count));
    requests.push_back(WaterfallRequest{
        .parent = -1, .transferBytes = 80000, .priority = RequestPriority::Highest});
    int stylesheet = 0;
    for (int i = 1; i < count; ++i) {
        WaterfallRequest request;
        request.origin = int(random.next(40));
        request.transferBytes = 500 + qint64(random.next(200000));
        if (i % 50 == 1) {
            // A stylesheet; the first twenty sit in the head.
            request.parent = 0;
            request.discoveredAt = i < 1000 ? 0.01 : double(i) / count;
            request.renderBlocking = i < 1000;
            request.priority = RequestPriority::Highest;
            stylesheet = i;
        } else if (i % 50 < 10 && stylesheet > 0) {
            // What a stylesheet brings: background images and fonts, after the render.
            request.parent = stylesheet;
            request.afterRender = true;
            request.priority = random.next(2) ? RequestPriority::High : RequestPriority::Low;
        } else {
            request.parent = 0;
            request.discoveredAt = double(i) / count;
            request.priority = random.next(4) ? RequestPriority::Low : RequestPriority::Medium;
            request.countsForLoad = random.next(10) != 0;
        }
        if (i == 30)
            request.blocksParser = request.renderBlocking = true;
        requests.push_back(request);
    }
    return requests;
}

long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int count = 80000;
    const QStringList arguments = application.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--requests"));
    if (at > 0 && at + 1 < arguments.size())
        count = std::max(1, arguments[at + 1].toInt());

    const std::vector<WaterfallRequest> requests = makePage(count);
    std::printf("waterfall of one page with %d requests (best of 3)\n", count);
    for (const char* name : {"Chrome Slow 4G", "Lighthouse Desktop"}) {
        const ConnectionPreset* preset = findConnectionPreset(QString::fromLatin1(name));
        for (const HttpVersion http : {HttpVersion::Http11, HttpVersion::Http2}) {
            for (const bool setup : {false, true}) {
                const WaterfallOptions options{preset->bitsPerSecond / 8.0, preset->roundTripMs,
                                               http, setup};
                const long before = peakKib();
                double bestMs = 0.0;
                Waterfall waterfall;
                for (int round = 0; round < 3; ++round) {
                    QElapsedTimer timer;
                    timer.start();
                    waterfall = simulateWaterfall(requests, options);
                    const double ms = double(timer.nsecsElapsed()) / 1e6;
                    bestMs = round == 0 ? ms : std::min(bestMs, ms);
                }
                std::printf("%-18s %-8s setup %-3s %8.1f ms  peak +%6ld KiB  render %10.0f ms  "
                            "load %10.0f ms\n",
                            name, http == HttpVersion::Http11 ? "HTTP/1.1" : "HTTP/2",
                            setup ? "on" : "off", bestMs, peakKib() - before,
                            waterfall.firstRenderMs, waterfall.loadMs);
            }
        }
    }
    return 0;
}
