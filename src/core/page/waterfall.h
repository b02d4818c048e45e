#pragma once

#include <QtGlobal>

#include <span>
#include <vector>

// The waterfall of one page load: when each request of the page starts and ends, when the page
// can first be drawn and when it has loaded, the way headless Chromium loads it under DevTools
// network throttling (Network.emulateNetworkConditions with the preset's round trip as latency
// and its rate as download throughput). A pure function of the page's requests; it knows
// nothing of files or URLs.
//
// The rules, in the order a request meets them:
//
// Discovery. Request 0 is the page and starts at 0 ms. Every other request is revealed by its
// parent: once `discoveredAt` of the parent's bytes have arrived (an HTML page streams and its
// preload scanner sees a reference as soon as the bytes holding it are there; 1.0 = when the
// parent has arrived whole, as for a stylesheet's @import or a script's own loads; 0 = with the
// parent's first byte). A request marked `afterRender` (a font, a CSS background image: found
// only by style and layout) is revealed no earlier than the first render. A parent that is not
// an earlier request counts as the page; a fraction past 1 or not a number counts as 1, one
// below 0 as 0. Requests revealed at the same moment queue in discovery order.
//
// Scheduling. A revealed request passes two queues, each taking its waiting requests in order
// of priority, then of discovery, and each stopping at the first one it may not take yet.
//  - Blink's (ResourceLoadScheduler). Until the parser has reached the page's <body> it is in
//    "tight" mode: a request below High priority is granted only while fewer than 2 of the
//    page's subresource requests are running (TightModeLimit), a Medium one also while fewer
//    than 2 Medium ones are (TightModeMediumLimit). A granted request runs until its last byte,
//    including any time it then waits for a connection. The <body> counts as reached once the
//    page's first byte has arrived and every `blocksParser` request has arrived together with
//    every render-blocking request discovered before the last of them (a script in the head
//    runs only after the stylesheets above it). Blink does this before it knows the protocol:
//    on HTTP/1.1 and HTTP/2 alike. After that it holds nothing back.
//  - The network service's, per origin. On HTTP/1.1 its ResourceScheduler lets at most 10
//    requests below High priority ("delayable") be in flight for the page at once
//    (DelayableRequestLimit); its per-host limit of 6 equals the connection limit. At most 6
//    connections per origin (ConnectionsPerOrigin), one request at a time each: a request waits
//    for a free connection, and a freed connection is used again before a new one is opened.
//    On HTTP/2 nothing waits: one connection per origin carries all of its requests at once.
//
// Transfer. A sent request first waits one round trip (DevTools adds its latency once per
// request, counted from the moment the request went out, before the response's first byte),
// then its bytes arrive. The download rate is shared evenly between all responses whose bytes
// are arriving, whatever connection or origin they use (DevTools serves them one packet each
// in turn). Bytes are counted in whole packets of 1,500 bytes (ThrottlePacketBytes), and a
// response needs one packet more than its bytes fill: floor(bytes / 1500) + 1 packets. So
// `transferBytes` should be what Chromium counts for the response, headers included. A rate of
// 0 or less is no limit: bytes take no time.
//
// Connection setup (WaterfallOptions::connectionSetup, off by default because DevTools
// throttling charges none of it): a new connection first pays DNS (2 round trips, once per
// origin; connections opened while it resolves wait for it), the TCP handshake (1 round trip)
// and TLS (1 round trip), as Lighthouse's Lantern simulator counts them. Each response then
// meets TCP slow start from its connection's congestion window, 10 segments of 1,460 bytes on
// a new one: one window arrives with the first byte, and the window doubles every round trip
// up to rate × round trip; when that takes longer than the response's bytes take at the full
// rate, the difference is added before its bytes begin. The window reached stays with the
// connection for its next response (on HTTP/2, its next stream).
//
// The page's icon is asked for by the browser itself once the load event has fired (request
// `afterLoad`, which counts for neither milestone): it never competes with the page's files.
//
// Milestones. firstRenderMs ("Darstellung möglich") is when every render-blocking request has
// arrived and the page up to its first content (`paintableAt` of its bytes; Chromium parses and
// draws a long page while the rest of it still streams in). loadMs ("Seite geladen", the load
// event) is when every request with `countsForLoad` has arrived, the page always among them. A
// render-blocking request that is itself marked `afterRender` (or found only through one) would
// wait for itself; the page is drawn once nothing else is left to happen, and it loads after.
//
// The simulation runs on events over heaps: O(n log n) in the number of requests.

// Blink's five load priorities (ResourceLoadPriority: kVeryLow … kVeryHigh); in the network
// service they are net's IDLE, LOWEST, LOW, MEDIUM and HIGHEST.
enum class RequestPriority { VeryLow, Low, Medium, High, Highest };

enum class HttpVersion { Http11, Http2 };

struct WaterfallRequest
{
    int parent = -1;             // the request whose arrival reveals this one; -1 for the page
    double discoveredAt = 1.0;   // the fraction of the parent's bytes that must have arrived
    bool afterRender = false;    // found only by style and layout: not before the first render
    qint64 transferBytes = 0;    // the response as Chromium counts it, headers included
    int origin = 0;              // requests of one origin share its connections
    bool renderBlocking = false; // a stylesheet or a script in the head: the first render waits
    bool blocksParser = false;   // a classic script in the head (no async, defer or module)
    bool countsForLoad = true;   // false for lazy files outside the viewport, prefetches
    bool afterLoad = false;      // the page's icon: asked for once it has loaded, counts for none
    // The page only: the fraction of its bytes after which it has something to draw.
    double paintableAt = 1.0;
    RequestPriority priority = RequestPriority::Low;
};

struct WaterfallOptions
{
    double bytesPerSecond = 0.0; // 0 or less: no limit
    double roundTripMs = 0.0;
    HttpVersion http = HttpVersion::Http2;
    bool connectionSetup = false;
};

struct RequestTiming
{
    double startMs = 0.0;         // sent (after waiting for the scheduler and a connection)
    double responseStartMs = 0.0; // its first byte: the round trip (and any setup) later
    double endMs = 0.0;           // its last byte
    int connection = -1;          // unique within the page
};

struct Waterfall
{
    std::vector<RequestTiming> requests; // in the order of the requests given
    double firstRenderMs = 0.0;
    double loadMs = 0.0;
};

// Chromium's numbers the model uses, each where Chromium (or Lighthouse) keeps it.
// services/network/throttling/throttling_network_interceptor.cc: kPacketSize.
inline constexpr qint64 ThrottlePacketBytes = 1500;
// third_party/blink/renderer/platform/loader/fetch/resource_load_scheduler.cc:
// kTightLimitForRendererSideResourceScheduler.
inline constexpr int TightModeLimit = 2;
// third_party/blink/common/features.cc: kBoostImagePriorityTightMediumLimit (BoostImagePriority
// is on by default; it also gives the first 5 images that are not known to be small, 10,000 px²
// or less, Medium priority instead of Low).
inline constexpr int TightModeMediumLimit = 2;
// services/network/resource_scheduler/resource_scheduler_params_manager.cc:
// kDefaultMaxNumDelayableRequestsPerClient (a page from the local host gives the network
// quality estimator no samples, so the defaults hold).
inline constexpr int DelayableRequestLimit = 10;
// net/socket/client_socket_pool_manager.cc: g_max_sockets_per_group for normal sockets; the
// same 6 as kMaxNumDelayableRequestsPerHostPerClient in resource_scheduler.cc.
inline constexpr int ConnectionsPerOrigin = 6;
// lighthouse-core/lib/dependency-graph/simulator/tcp-connection.js and dns-cache.js.
inline constexpr int InitialCongestionWindow = 10;
inline constexpr qint64 TcpSegmentBytes = 1460;
inline constexpr double DnsRoundTrips = 2.0;
inline constexpr double TcpHandshakeRoundTrips = 1.0;
inline constexpr double TlsHandshakeRoundTrips = 1.0;

// Requests in discovery order, parents before children, the page first.
Waterfall simulateWaterfall(std::span<const WaterfallRequest> requests,
                            const WaterfallOptions& options);
