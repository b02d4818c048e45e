#include "core/page/waterfall.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

bool belowHigh(RequestPriority priority)
{
    return priority < RequestPriority::High;
}

// Higher priority first, then earlier discovery: the order of Chromium's pending queues.
struct QueueKey
{
    int priority;
    int request;
    bool after(const QueueKey& other) const
    {
        if (priority != other.priority)
            return priority < other.priority;
        return request > other.request;
    }
};

struct KeyAfter
{
    bool operator()(const QueueKey& a, const QueueKey& b) const { return a.after(b); }
};

// One origin's waiting requests; `version` tells the current entry in the queue of origins
// from the stale ones left behind.
struct OriginState
{
    std::priority_queue<QueueKey, std::vector<QueueKey>, KeyAfter> waiting;
    std::vector<int> idleConnections;
    int openedConnections = 0;
    int sharedConnection = -1; // HTTP/2
    double dnsDoneMs = -1.0;
    int version = 0;
};

struct OriginEntry
{
    QueueKey key;
    int origin;
    int version;
};

struct OriginEntryAfter
{
    bool operator()(const OriginEntry& a, const OriginEntry& b) const { return a.key.after(b.key); }
};

struct ConnectionState
{
    double readyMs = 0.0;
    int congestionWindow = InitialCongestionWindow;
};

// A moment on the clock (a first byte) or in transferred bytes per response (a last byte, a
// fraction of a parent seen); `sequence` keeps equal moments in the order they were made.
struct Event
{
    double at;
    qint64 sequence;
    int request;
    // A child seen in its parent's bytes, or the page's first content; otherwise the request's
    // own moment.
    bool reveals;
};

struct EventAfter
{
    bool operator()(const Event& a, const Event& b) const
    {
        if (a.at != b.at)
            return a.at > b.at;
        return a.sequence > b.sequence;
    }
};

using EventQueue = std::priority_queue<Event, std::vector<Event>, EventAfter>;

// DevTools lets a response through in whole packets and wants one more than its bytes fill:
// it releases a read only once the bytes owed have gone below zero.
double packetBytes(qint64 transferBytes)
{
    const qint64 bytes = std::max<qint64>(transferBytes, 0);
    return double((bytes / ThrottlePacketBytes + 1) * ThrottlePacketBytes);
}

class Simulation
{
public:
    Simulation(std::span<const WaterfallRequest> requests, const WaterfallOptions& options);
    Waterfall run();

private:
    int parentOf(int request) const;
    bool countsForLoad(int request) const;
    bool blocksBody(int request) const;
    double revealedAt(int request) const;
    bool rendererGrants(RequestPriority priority) const;
    bool delayableHeld() const;
    bool hasCapacity(const OriginState& origin) const;
    void originChanged(int origin);
    void reveal(int request);
    void submit(int request);
    void enqueue(int request);
    void dispatch();
    void send(int request);
    int openConnection(OriginState& origin);
    double slowStartDelay(ConnectionState& connection, qint64 bytes) const;
    void firstByte(int request);
    void lastByte(int request);
    void checkMilestones();
    void releaseHeldForLoad();
    void advanceTo(double timeMs);

    std::span<const WaterfallRequest> requests_;
    WaterfallOptions options_;
    double bytesPerMs_;
    std::vector<int> childStart_;
    std::vector<int> children_;
    std::vector<int> originIndex_;
    std::vector<OriginState> origins_;
    std::vector<ConnectionState> connections_;
    std::priority_queue<OriginEntry, std::vector<OriginEntry>, OriginEntryAfter> readyOrigins_;
    EventQueue clockEvents_; // first bytes, in ms
    EventQueue byteEvents_;  // in bytes delivered to each arriving response
    qint64 sequence_ = 0;
    std::vector<int> heldForRender_;
    std::vector<int> heldForLoad_;
    int loadLeft_ = 0; // requests the load event waits for that have not arrived
    Waterfall result_;

    double nowMs_ = 0.0;
    double deliveredPerResponse_ = 0.0; // grows at the rate / arriving responses
    int arriving_ = 0;
    std::priority_queue<QueueKey, std::vector<QueueKey>, KeyAfter> rendererWaiting_;
    int rendererRunning_ = 0; // granted by Blink, until their last byte
    int mediumRunning_ = 0;
    int delayableInFlight_ = 0;
    int renderBlockersLeft_ = 0;
    int parserBlockersLeft_ = 0;
    int lastParserBlocker_ = -1;
    bool pageFirstByte_ = false;
    bool pagePaintable_ = false;
    bool tightMode_ = true;
    bool rendered_ = false;
};

Simulation::Simulation(std::span<const WaterfallRequest> requests, const WaterfallOptions& options)
    : requests_(requests)
    , options_(options)
    , bytesPerMs_(options.bytesPerSecond > 0.0 ? options.bytesPerSecond / 1000.0 : Infinity)
{
    // A round trip below zero (or not a number) would let answers arrive before questions.
    options_.roundTripMs = std::max(0.0, options.roundTripMs);
    const int count = int(requests_.size());
    childStart_.assign(std::size_t(count) + 1, 0);
    for (int request = 1; request < count; ++request)
        ++childStart_[std::size_t(parentOf(request)) + 1];
    for (int request = 0; request < count; ++request)
        childStart_[std::size_t(request) + 1] += childStart_[std::size_t(request)];
    children_.resize(std::size_t(std::max(count - 1, 0)));
    std::vector<int> filled(childStart_.begin(), childStart_.end() - 1);
    for (int request = 1; request < count; ++request)
        children_[std::size_t(filled[std::size_t(parentOf(request))]++)] = request;

    std::unordered_map<int, int> denseOrigin;
    originIndex_.resize(std::size_t(count));
    for (int request = 0; request < count; ++request) {
        const WaterfallRequest& r = requests_[std::size_t(request)];
        const auto [it, inserted] = denseOrigin.try_emplace(r.origin, int(denseOrigin.size()));
        originIndex_[std::size_t(request)] = it->second;
        if (request > 0 && r.blocksParser)
            lastParserBlocker_ = request;
    }
    origins_.resize(denseOrigin.size());
    for (int request = 1; request < count; ++request) {
        const WaterfallRequest& r = requests_[std::size_t(request)];
        if (r.renderBlocking)
            ++renderBlockersLeft_;
        if (blocksBody(request))
            ++parserBlockersLeft_;
    }
    for (int request = 0; request < count; ++request) {
        if (countsForLoad(request))
            ++loadLeft_;
    }
    result_.requests.resize(std::size_t(count));
}

bool Simulation::countsForLoad(int request) const
{
    const WaterfallRequest& r = requests_[std::size_t(request)];
    return request == 0 || (r.countsForLoad && !r.afterLoad);
}

int Simulation::parentOf(int request) const
{
    const int parent = requests_[std::size_t(request)].parent;
    return parent >= 0 && parent < request ? parent : 0;
}

// A fraction that is not a number would never be reached: such a request waits for the whole
// parent, as one past 1 does.
double Simulation::revealedAt(int request) const
{
    const double fraction = requests_[std::size_t(request)].discoveredAt;
    return std::isnan(fraction) ? 1.0 : std::clamp(fraction, 0.0, 1.0);
}

// A script in the head holds the parser, and it runs only after the stylesheets above it.
bool Simulation::blocksBody(int request) const
{
    const WaterfallRequest& r = requests_[std::size_t(request)];
    return request > 0 && (r.blocksParser || (r.renderBlocking && request < lastParserBlocker_));
}

// In tight mode a few Medium requests (the first large images) may run beside the others.
bool Simulation::rendererGrants(RequestPriority priority) const
{
    if (!tightMode_ || !belowHigh(priority) || rendererRunning_ < TightModeLimit)
        return true;
    return priority == RequestPriority::Medium && mediumRunning_ < TightModeMediumLimit;
}

bool Simulation::delayableHeld() const
{
    return options_.http == HttpVersion::Http11 && delayableInFlight_ >= DelayableRequestLimit;
}

bool Simulation::hasCapacity(const OriginState& origin) const
{
    return options_.http == HttpVersion::Http2 || !origin.idleConnections.empty() ||
           origin.openedConnections < ConnectionsPerOrigin;
}

void Simulation::originChanged(int origin)
{
    OriginState& state = origins_[std::size_t(origin)];
    ++state.version;
    if (!state.waiting.empty() && hasCapacity(state))
        readyOrigins_.push(OriginEntry{state.waiting.top(), origin, state.version});
}

void Simulation::reveal(int request)
{
    const WaterfallRequest& r = requests_[std::size_t(request)];
    if (r.afterLoad && loadLeft_ > 0)
        heldForLoad_.push_back(request);
    else if (r.afterRender && !rendered_)
        heldForRender_.push_back(request);
    else
        submit(request);
}

// Blink's queue comes first: a request it grants counts as running there even while it waits
// for a connection in the network service.
void Simulation::submit(int request)
{
    rendererWaiting_.push(QueueKey{int(requests_[std::size_t(request)].priority), request});
}

void Simulation::enqueue(int request)
{
    const int origin = originIndex_[std::size_t(request)];
    origins_[std::size_t(origin)].waiting.push(
        QueueKey{int(requests_[std::size_t(request)].priority), request});
    originChanged(origin);
}

// Blink grants its best waiting request first, then the network service sends the best waiting
// request of any origin with a free connection. Once the best one is below High and such
// requests are held, every other one is too: both stop there, as Chromium's schedulers stop
// their scans.
void Simulation::dispatch()
{
    while (!rendererWaiting_.empty()) {
        const QueueKey key = rendererWaiting_.top();
        if (!rendererGrants(RequestPriority(key.priority)))
            break;
        rendererWaiting_.pop();
        ++rendererRunning_;
        if (RequestPriority(key.priority) == RequestPriority::Medium)
            ++mediumRunning_;
        enqueue(key.request);
    }
    while (!readyOrigins_.empty()) {
        const OriginEntry entry = readyOrigins_.top();
        OriginState& origin = origins_[std::size_t(entry.origin)];
        if (entry.version != origin.version) {
            readyOrigins_.pop();
            continue;
        }
        if (belowHigh(RequestPriority(entry.key.priority)) && delayableHeld())
            break;
        readyOrigins_.pop();
        origin.waiting.pop();
        send(entry.key.request);
        originChanged(entry.origin);
    }
}

int Simulation::openConnection(OriginState& origin)
{
    ConnectionState connection;
    connection.readyMs = nowMs_;
    if (options_.connectionSetup) {
        if (origin.dnsDoneMs < 0.0)
            origin.dnsDoneMs = nowMs_ + DnsRoundTrips * options_.roundTripMs;
        connection.readyMs =
            std::max(nowMs_, origin.dnsDoneMs) +
            (TcpHandshakeRoundTrips + TlsHandshakeRoundTrips) * options_.roundTripMs;
    }
    connections_.push_back(connection);
    ++origin.openedConnections;
    return int(connections_.size()) - 1;
}

// Lantern's slow start: the first window comes with the first byte, each further round trip
// brings a window twice as large, up to what the rate carries in one round trip. Only the part
// beyond the throttled transfer time is added.
double Simulation::slowStartDelay(ConnectionState& connection, qint64 bytes) const
{
    if (!std::isfinite(bytesPerMs_) || options_.roundTripMs <= 0.0)
        return 0.0;
    const qint64 largest = std::max<qint64>(
        qint64(std::floor(bytesPerMs_ * options_.roundTripMs / double(TcpSegmentBytes))), 1);
    qint64 window = std::min<qint64>(connection.congestionWindow, largest);
    qint64 arrived = window * TcpSegmentBytes;
    qint64 roundTrips = 0;
    while (arrived < bytes && window < largest) {
        ++roundTrips;
        window = std::min(largest, window * 2);
        arrived += window * TcpSegmentBytes;
    }
    if (arrived < bytes) {
        const qint64 perRoundTrip = largest * TcpSegmentBytes;
        roundTrips += (bytes - arrived + perRoundTrip - 1) / perRoundTrip;
    }
    connection.congestionWindow = int(std::min<qint64>(window, 1 << 30));
    const double slow = double(roundTrips) * options_.roundTripMs;
    return std::max(0.0, slow - packetBytes(bytes) / bytesPerMs_);
}

void Simulation::send(int request)
{
    const WaterfallRequest& r = requests_[std::size_t(request)];
    OriginState& origin = origins_[std::size_t(originIndex_[std::size_t(request)])];
    int connection;
    if (options_.http == HttpVersion::Http2) {
        if (origin.sharedConnection < 0)
            origin.sharedConnection = openConnection(origin);
        connection = origin.sharedConnection;
    } else if (!origin.idleConnections.empty()) {
        connection = origin.idleConnections.back();
        origin.idleConnections.pop_back();
    } else {
        connection = openConnection(origin);
    }
    ConnectionState& state = connections_[std::size_t(connection)];
    double firstByteMs = std::max(nowMs_, state.readyMs) + options_.roundTripMs;
    if (options_.connectionSetup)
        firstByteMs += slowStartDelay(state, r.transferBytes);

    RequestTiming& timing = result_.requests[std::size_t(request)];
    timing.startMs = nowMs_;
    timing.responseStartMs = firstByteMs;
    timing.connection = connection;
    if (belowHigh(r.priority))
        ++delayableInFlight_;
    clockEvents_.push(Event{firstByteMs, sequence_++, request, false});
}

void Simulation::firstByte(int request)
{
    const double demand = packetBytes(requests_[std::size_t(request)].transferBytes);
    const double start = deliveredPerResponse_;
    ++arriving_;
    byteEvents_.push(Event{start + demand, sequence_++, request, false});
    if (request == 0) {
        pageFirstByte_ = true;
        // The page's first content comes as an event of its own: request 0 is never revealed.
        const double paintable = requests_[0].paintableAt;
        if (!std::isnan(paintable) && paintable < 1.0)
            byteEvents_.push(
                Event{start + std::max(0.0, paintable) * demand, sequence_++, 0, true});
    }
    for (int i = childStart_[std::size_t(request)]; i < childStart_[std::size_t(request) + 1];
         ++i) {
        const int child = children_[std::size_t(i)];
        const double fraction = revealedAt(child);
        if (fraction <= 0.0)
            reveal(child);
        else if (fraction < 1.0)
            byteEvents_.push(Event{start + fraction * demand, sequence_++, child, true});
    }
    checkMilestones();
}

void Simulation::lastByte(int request)
{
    const WaterfallRequest& r = requests_[std::size_t(request)];
    RequestTiming& timing = result_.requests[std::size_t(request)];
    timing.endMs = nowMs_;
    --arriving_;
    const int originIndex = originIndex_[std::size_t(request)];
    if (options_.http == HttpVersion::Http11) {
        origins_[std::size_t(originIndex)].idleConnections.push_back(timing.connection);
        originChanged(originIndex);
    }
    if (request > 0) {
        --rendererRunning_;
        if (r.priority == RequestPriority::Medium)
            --mediumRunning_;
        if (r.renderBlocking)
            --renderBlockersLeft_;
        if (blocksBody(request))
            --parserBlockersLeft_;
    } else {
        pagePaintable_ = true;
    }
    if (countsForLoad(request) && --loadLeft_ == 0)
        releaseHeldForLoad();
    if (belowHigh(r.priority))
        --delayableInFlight_;
    for (int i = childStart_[std::size_t(request)]; i < childStart_[std::size_t(request) + 1];
         ++i) {
        const int child = children_[std::size_t(i)];
        if (revealedAt(child) >= 1.0)
            reveal(child);
    }
    checkMilestones();
}

void Simulation::checkMilestones()
{
    if (!rendered_ && pagePaintable_ && renderBlockersLeft_ == 0) {
        rendered_ = true;
        result_.firstRenderMs = nowMs_;
        for (const int request : heldForRender_)
            submit(request);
        heldForRender_.clear();
    }
    if (tightMode_ && pageFirstByte_ && parserBlockersLeft_ == 0)
        tightMode_ = false;
}

void Simulation::releaseHeldForLoad()
{
    for (const int request : heldForLoad_) {
        if (requests_[std::size_t(request)].afterRender && !rendered_)
            heldForRender_.push_back(request);
        else
            submit(request);
    }
    heldForLoad_.clear();
}

void Simulation::advanceTo(double timeMs)
{
    if (arriving_ > 0 && std::isfinite(bytesPerMs_))
        deliveredPerResponse_ += (timeMs - nowMs_) * bytesPerMs_ / double(arriving_);
    nowMs_ = std::max(nowMs_, timeMs);
}

Waterfall Simulation::run()
{
    if (requests_.empty())
        return result_;
    enqueue(0);
    dispatch();
    for (;;) {
        double byteTimeMs = Infinity;
        if (!byteEvents_.empty()) {
            const double ahead = byteEvents_.top().at - deliveredPerResponse_;
            byteTimeMs = std::isfinite(bytesPerMs_)
                             ? nowMs_ + std::max(0.0, ahead) * double(arriving_) / bytesPerMs_
                             : nowMs_;
        }
        const double clockTimeMs = clockEvents_.empty() ? Infinity : clockEvents_.top().at;
        if (byteTimeMs == Infinity && clockTimeMs == Infinity) {
            if (!heldForLoad_.empty()) {
                // Something the load waits for hangs below the icon: let the icon go.
                loadLeft_ = 0;
                releaseHeldForLoad();
                dispatch();
                continue;
            }
            if (heldForRender_.empty())
                break;
            // A render-blocking file that is found only after the render: draw without it.
            rendered_ = true;
            result_.firstRenderMs = nowMs_;
            for (const int request : heldForRender_)
                submit(request);
            heldForRender_.clear();
            dispatch();
            continue;
        }
        if (byteTimeMs <= clockTimeMs) {
            const Event event = byteEvents_.top();
            byteEvents_.pop();
            advanceTo(byteTimeMs);
            deliveredPerResponse_ = std::max(deliveredPerResponse_, event.at);
            if (event.reveals) {
                if (event.request == 0)
                    pagePaintable_ = true;
                else
                    reveal(event.request);
                checkMilestones();
            } else {
                lastByte(event.request);
            }
        } else {
            const Event event = clockEvents_.top();
            clockEvents_.pop();
            advanceTo(clockTimeMs);
            firstByte(event.request);
        }
        dispatch();
    }
    for (std::size_t request = 0; request < requests_.size(); ++request) {
        if (countsForLoad(int(request)))
            result_.loadMs = std::max(result_.loadMs, result_.requests[request].endMs);
    }
    return result_;
}

} // namespace

Waterfall simulateWaterfall(std::span<const WaterfallRequest> requests,
                            const WaterfallOptions& options)
{
    return Simulation(requests, options).run();
}
