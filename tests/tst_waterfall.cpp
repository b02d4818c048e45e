// The waterfall model against starts and ends worked out by hand. Every case runs at 1,500,000
// bytes per second, one throttling packet of 1,500 bytes per millisecond, with a round trip of
// 100 ms, so that the arithmetic in the comments stays in whole milliseconds. A response of B
// bytes is owed floor(B / 1500) + 1 packets: 2,999 bytes cost 2 packets (3,000 bytes), 14,999
// cost 10 (15,000), 29,999 cost 20 (30,000).

#include "core/page/waterfall.h"

#include <QList>
#include <QTest>

#include <limits>
#include <utility>
#include <vector>

namespace {

struct Expected
{
    double startMs;
    double responseStartMs;
    double endMs;
    int connection;
};

struct WaterfallCase
{
    WaterfallCase() = default;
    explicit WaterfallCase(std::vector<WaterfallRequest> requests_,
                           HttpVersion http_ = HttpVersion::Http2, bool connectionSetup_ = false)
        : requests(std::move(requests_))
        , http(http_)
        , connectionSetup(connectionSetup_)
    {}

    std::vector<WaterfallRequest> requests;
    HttpVersion http = HttpVersion::Http2;
    bool connectionSetup = false;
    std::vector<Expected> expected;
    double firstRenderMs = 0.0;
    double loadMs = 0.0;
};

constexpr double TestBytesPerSecond = 1500000.0;
constexpr double TestRoundTripMs = 100.0;

WaterfallRequest page(qint64 bytes)
{
    return WaterfallRequest{
        .parent = -1, .transferBytes = bytes, .priority = RequestPriority::Highest};
}

WaterfallRequest image(int parent, qint64 bytes, int origin = 0)
{
    return WaterfallRequest{.parent = parent, .transferBytes = bytes, .origin = origin};
}

WaterfallRequest stylesheet(int parent, qint64 bytes)
{
    return WaterfallRequest{.parent = parent,
                            .transferBytes = bytes,
                            .renderBlocking = true,
                            .priority = RequestPriority::Highest};
}

WaterfallRequest headScript(int parent, qint64 bytes)
{
    return WaterfallRequest{.parent = parent,
                            .transferBytes = bytes,
                            .renderBlocking = true,
                            .blocksParser = true,
                            .priority = RequestPriority::High};
}

WaterfallRequest font(int parent, qint64 bytes)
{
    return WaterfallRequest{.parent = parent,
                            .afterRender = true,
                            .transferBytes = bytes,
                            .priority = RequestPriority::High};
}

WaterfallRequest streamedImage(double fraction, qint64 bytes)
{
    WaterfallRequest request = image(0, bytes);
    request.discoveredAt = fraction;
    return request;
}

} // namespace

Q_DECLARE_METATYPE(WaterfallCase)

class WaterfallTest : public QObject
{
    Q_OBJECT

private slots:
    void timings_data();
    void timings();
    void countsForLoadLeavesLazyFilesOut();
    void noRequestsNoTimes();
};

void WaterfallTest::timings_data()
{
    QTest::addColumn<WaterfallCase>("testCase");

    // The page: sent at 0, first byte after the round trip at 100, its 3,000 bytes alone by 102.
    // Eight images of 15,000 bytes are found when it has arrived.
    std::vector<WaterfallRequest> eightImages{page(2999)};
    for (int i = 0; i < 8; ++i)
        eightImages.push_back(image(0, 14999));

    // HTTP/1.1: the first six go at 102 on the page's connection and five new ones; from 202
    // six share 1,500 B/ms, 250 each: 15,000 / 250 = 60 ms, all end at 262. The seventh and
    // eighth take the first two connections freed then: 262 + 100 = 362, two share 750 B/ms,
    // 15,000 / 750 = 20 ms, end at 382.
    {
        WaterfallCase c{eightImages, HttpVersion::Http11};
        c.expected = {{0, 100, 102, 0}};
        for (int i = 0; i < 6; ++i)
            c.expected.push_back({102, 202, 262, i});
        c.expected.push_back({262, 362, 382, 0});
        c.expected.push_back({262, 362, 382, 1});
        c.firstRenderMs = 102;
        c.loadMs = 382;
        QTest::newRow("eight images, HTTP/1.1") << c;
    }
    // HTTP/2: all eight go at 102 on the one connection; from 202 eight share 1,500 B/ms,
    // 187.5 each: 15,000 / 187.5 = 80 ms, all end together at 282.
    {
        WaterfallCase c{eightImages, HttpVersion::Http2};
        c.expected = {{0, 100, 102, 0}};
        for (int i = 0; i < 8; ++i)
            c.expected.push_back({102, 202, 282, 0});
        c.firstRenderMs = 102;
        c.loadMs = 282;
        QTest::newRow("eight images, HTTP/2") << c;
    }
    // page → stylesheet → @import → font, and a second font in the first stylesheet.
    // The stylesheet goes at 102, arrives 202 + 2 = 204; the import goes at 204, arrives
    // 304 + 2 = 306: the first render. The first stylesheet's font is found at 204 but waits for
    // the render; both fonts go at 306, from 406 share 750 B/ms: 15,000 / 750 = 20, end 426.
    {
        WaterfallCase c{
            {page(2999), stylesheet(0, 2999), stylesheet(1, 2999), font(2, 14999), font(1, 14999)}};
        c.expected = {{0, 100, 102, 0},
                      {102, 202, 204, 0},
                      {204, 304, 306, 0},
                      {306, 406, 426, 0},
                      {306, 406, 426, 0}};
        c.firstRenderMs = 306;
        c.loadMs = 426;
        QTest::newRow("stylesheet, import, fonts after the render") << c;
    }
    // A script in the head, found halfway through the page's 3,000 bytes: at 101. The image
    // below it is found at 102; only one request is in flight, so tight mode lets it go. From
    // 201 the script has the line alone: 1,500 bytes by 202; then both share 750 B/ms: the
    // image's 15,000 bytes take 20 ms, to 222, while the script gets 15,000 more (16,500); its
    // last 13,500 bytes alone take 9 ms: 231, and the page can be drawn.
    {
        WaterfallRequest script = headScript(0, 29999);
        script.discoveredAt = 0.5;
        WaterfallCase c{{page(2999), script, image(0, 14999)}};
        c.expected = {{0, 100, 102, 0}, {101, 201, 231, 0}, {102, 202, 222, 0}};
        c.firstRenderMs = 231;
        c.loadMs = 231;
        QTest::newRow("script in the head, render after it") << c;
    }
    // A stylesheet (3,000 bytes) and a script (6,000 bytes) in the head, three images of 3,000
    // bytes below, all found at 102. The stylesheet and the script go; with two requests in
    // flight and no <body> yet, the images wait. From 202 the two share 750 B/ms: the
    // stylesheet has its 3,000 at 206, and one image may go then. The script's last 3,000 bytes
    // alone take 2 ms: 208, the parser reaches <body> and the first render can happen; the other
    // two images go. The first image alone from 306: 3,000 bytes by 308; the other two from 308
    // share 750 B/ms: 4 ms, 312.
    {
        WaterfallCase c{{page(2999), stylesheet(0, 2999), headScript(0, 5999), image(0, 2999),
                         image(0, 2999), image(0, 2999)},
                        HttpVersion::Http11};
        c.expected = {{0, 100, 102, 0},   {102, 202, 206, 0}, {102, 202, 208, 1},
                      {206, 306, 308, 0}, {208, 308, 312, 1}, {208, 308, 312, 2}};
        c.firstRenderMs = 208;
        c.loadMs = 312;
        QTest::newRow("images held while the head loads, HTTP/1.1") << c;
        // Blink holds them before it knows the protocol: the same times on one connection.
        c.http = HttpVersion::Http2;
        for (Expected& e : c.expected)
            e.connection = 0;
        QTest::newRow("images held while the head loads, HTTP/2") << c;
    }
    // The same head, but the first two images are large ones of Medium priority: tight mode
    // lets up to two Medium requests run beside the others, so both go at 102 with the head;
    // the Low one waits. From 202 four share 375 B/ms: the stylesheet and both images have
    // their 3,000 bytes at 210, the script half of its 6,000. With one request left in flight
    // the Low image goes at 210; the script's last 3,000 bytes alone end at 212 (the render);
    // the image from 310 alone: 312.
    {
        WaterfallRequest large = image(0, 2999);
        large.priority = RequestPriority::Medium;
        WaterfallCase c{
            {page(2999), stylesheet(0, 2999), headScript(0, 5999), large, large, image(0, 2999)}};
        c.expected = {{0, 100, 102, 0},   {102, 202, 210, 0}, {102, 202, 212, 0},
                      {102, 202, 210, 0}, {102, 202, 210, 0}, {210, 310, 312, 0}};
        c.firstRenderMs = 212;
        c.loadMs = 312;
        QTest::newRow("two Medium images beside the head") << c;
    }
    // Twelve images of 3,000 bytes, six on the page's host and six on another, found at 102.
    // HTTP/1.1: at most ten below High priority in flight: six on the first host, four on the
    // second; from 202 ten share 150 B/ms: 20 ms, 222. The first two to end let the last two
    // go at 222: 322, two share 750 B/ms: 4 ms, 326.
    {
        std::vector<WaterfallRequest> requests{page(2999)};
        for (int i = 0; i < 12; ++i)
            requests.push_back(image(0, 2999, i < 6 ? 0 : 1));
        WaterfallCase c{requests, HttpVersion::Http11};
        c.expected = {{0, 100, 102, 0}};
        for (int i = 0; i < 10; ++i)
            c.expected.push_back({102, 202, 222, i});
        c.expected.push_back({222, 322, 326, 10});
        c.expected.push_back({222, 322, 326, 11});
        c.firstRenderMs = 102;
        c.loadMs = 326;
        QTest::newRow("ten delayable requests, two hosts, HTTP/1.1") << c;
        // HTTP/2: nothing held, one connection per host; twelve share 125 B/ms: 24 ms, 226.
        c.http = HttpVersion::Http2;
        c.expected = {{0, 100, 102, 0}};
        for (int i = 0; i < 12; ++i)
            c.expected.push_back({102, 202, 226, i < 6 ? 0 : 1});
        c.loadMs = 226;
        QTest::newRow("twelve images, two hosts, HTTP/2") << c;
    }
    // A streamed page of 30,000 bytes (20 ms alone) and an image of 15,000 seen halfway: at
    // 15,000 bytes, 110. The page is done at 120; the image goes 110, 210, alone: 220.
    {
        WaterfallCase c{{page(29999), streamedImage(0.5, 14999)}};
        c.expected = {{0, 100, 120, 0}, {110, 210, 220, 0}};
        c.firstRenderMs = 120;
        c.loadMs = 220;
        QTest::newRow("streamed page, image at one half") << c;
    }
    // A page of 300,000 bytes (200 ms alone); the image seen at a quarter, 75,000 bytes: 150.
    // Its first byte at 250, when the page has 225,000; both share 750 B/ms: the image's
    // 15,000 take 20 ms, 270, the page has 240,000; its last 60,000 alone take 40 ms: 310.
    {
        WaterfallCase c{{page(299999), streamedImage(0.25, 14999)}};
        c.expected = {{0, 100, 310, 0}, {150, 250, 270, 0}};
        c.firstRenderMs = 310;
        c.loadMs = 310;
        QTest::newRow("streamed page, image at one quarter, shared") << c;
    }
    // Seen with the page's first byte (fraction 0): sent at 100, first byte 200, when the page
    // has 150,000; sharing, the image ends at 220 and the page has 165,000; the last 135,000
    // alone take 90 ms: 310.
    {
        WaterfallCase c{{page(299999), streamedImage(0.0, 14999)}};
        c.expected = {{0, 100, 310, 0}, {100, 200, 220, 0}};
        c.firstRenderMs = 310;
        c.loadMs = 310;
        QTest::newRow("streamed page, image with the first byte") << c;
    }
    // A long page is drawn once its first content has come, not its last byte. 300,000 bytes
    // (200 ms alone) with content from a tenth on, 30,000 bytes: 120; it ends at 300.
    {
        WaterfallRequest long_ = page(299999);
        long_.paintableAt = 0.1;
        WaterfallCase c{{long_}};
        c.expected = {{0, 100, 300, 0}};
        c.firstRenderMs = 120;
        c.loadMs = 300;
        QTest::newRow("long page drawn from its first content") << c;
    }
    // The same page with a stylesheet seen with its first byte: sent at 100, its first byte at
    // 200 when the page has 150,000; sharing, its 3,000 bytes take 4 ms: 204, the first render
    // (the page's content came at 120); the page's last 147,000 alone take 98 ms: 302.
    {
        WaterfallRequest long_ = page(299999);
        long_.paintableAt = 0.1;
        WaterfallRequest sheet = stylesheet(0, 2999);
        sheet.discoveredAt = 0.0;
        WaterfallCase c{{long_, sheet}};
        c.expected = {{0, 100, 302, 0}, {100, 200, 204, 0}};
        c.firstRenderMs = 204;
        c.loadMs = 302;
        QTest::newRow("long page drawn once its stylesheet is in") << c;
    }
    // Parents that are not earlier requests count as the page, and a fraction that is not a
    // number or lies past 1 means the whole parent: both images are found at 102, go at 102,
    // 202, and share 750 B/ms: 3,000 bytes in 4 ms, 206.
    {
        WaterfallRequest later = image(7, 2999);
        later.discoveredAt = std::numeric_limits<double>::quiet_NaN();
        WaterfallRequest itself = image(2, 2999);
        itself.discoveredAt = 5.0;
        WaterfallCase c{{page(2999), later, itself}};
        c.expected = {{0, 100, 102, 0}, {102, 202, 206, 0}, {102, 202, 206, 0}};
        c.firstRenderMs = 102;
        c.loadMs = 206;
        QTest::newRow("parents out of order count as the page") << c;
    }
    // A render-blocking stylesheet that is also marked as found only after the render would
    // wait for itself. When nothing else is left to happen (102) the page is drawn without it,
    // and it loads after: 102, 202, 204.
    {
        WaterfallRequest sheet = stylesheet(0, 2999);
        sheet.afterRender = true;
        WaterfallCase c{{page(2999), sheet}};
        c.expected = {{0, 100, 102, 0}, {102, 202, 204, 0}};
        c.firstRenderMs = 102;
        c.loadMs = 204;
        QTest::newRow("render blocker found only after the render") << c;
    }
    // The page's icon, found in the head at once, waits for the load: page 0, 100, 102; the
    // image 102, 202, 204 is the load event; only then the icon: 204, 304, 306.
    {
        WaterfallRequest icon = image(0, 2999);
        icon.afterLoad = true;
        icon.discoveredAt = 0.0;
        WaterfallCase c{{page(2999), icon, image(0, 2999)}};
        c.expected = {{0, 100, 102, 0}, {204, 304, 306, 0}, {102, 202, 204, 0}};
        c.firstRenderMs = 102;
        c.loadMs = 204;
        QTest::newRow("the icon after the load") << c;
    }
    // A page of 105,000 bytes (70 packets), then an image from its host and one from another,
    // 3,000 bytes each, HTTP/1.1. Without connection setup: the page 0, 100, 170; both images
    // at 170, 270, sharing 750 B/ms: 274, each on its host's connection.
    std::vector<WaterfallRequest> twoHosts{page(104999), image(0, 2999, 0), image(0, 2999, 1)};
    {
        WaterfallCase c{twoHosts, HttpVersion::Http11};
        c.expected = {{0, 100, 170, 0}, {170, 270, 274, 0}, {170, 270, 274, 1}};
        c.firstRenderMs = 170;
        c.loadMs = 274;
        QTest::newRow("another host, no connection setup") << c;
    }
    // With it: DNS 2 round trips, TCP and TLS one each: the connection is ready at 400, the
    // first byte at 500. Slow start: the largest window is floor(1,500 B/ms × 100 ms / 1,460)
    // = 102 segments; 10 segments (14,600 bytes) come with the first byte, then 20, 40, 80:
    // 219,000 bytes after 3 round trips, 300 ms against 70 ms at the full rate, 230 ms more:
    // first byte 730, end 800. The image of the same host reuses the warm connection (window
    // 80): 800, 900, 902. The other host's connection pays its own DNS, TCP and TLS: ready at
    // 1,200, first byte 1,300, 10 segments cover its 3,000 bytes: 1,302.
    {
        WaterfallCase c{twoHosts, HttpVersion::Http11, true};
        c.expected = {{0, 730, 800, 0}, {800, 900, 902, 0}, {800, 1300, 1302, 1}};
        c.firstRenderMs = 800;
        c.loadMs = 1302;
        QTest::newRow("another host, connection setup") << c;
    }
}

void WaterfallTest::timings()
{
    QFETCH(WaterfallCase, testCase);
    const WaterfallOptions options{TestBytesPerSecond, TestRoundTripMs, testCase.http,
                                   testCase.connectionSetup};
    const Waterfall waterfall = simulateWaterfall(testCase.requests, options);
    QCOMPARE(waterfall.requests.size(), testCase.expected.size());
    for (std::size_t i = 0; i < testCase.expected.size(); ++i) {
        const RequestTiming& timing = waterfall.requests[i];
        const Expected& expected = testCase.expected[i];
        const QByteArray where = "request " + QByteArray::number(qulonglong(i));
        QVERIFY2(qFuzzyCompare(1.0 + timing.startMs, 1.0 + expected.startMs),
                 where + " starts at " + QByteArray::number(timing.startMs));
        QVERIFY2(qFuzzyCompare(1.0 + timing.responseStartMs, 1.0 + expected.responseStartMs),
                 where + " first byte at " + QByteArray::number(timing.responseStartMs));
        QVERIFY2(qFuzzyCompare(1.0 + timing.endMs, 1.0 + expected.endMs),
                 where + " ends at " + QByteArray::number(timing.endMs));
        QVERIFY2(timing.connection == expected.connection,
                 where + " on connection " + QByteArray::number(timing.connection));
    }
    QCOMPARE(waterfall.firstRenderMs, testCase.firstRenderMs);
    QCOMPARE(waterfall.loadMs, testCase.loadMs);
}

// A lazy image outside the viewport loads, and takes its share of the line, but the load event
// does not wait for it. Page 0, 100, 102; a visible image of 3,000 bytes and a lazy one of
// 15,000 go at 102; from 202 both share 750 B/ms: the visible one ends at 206, the lazy one
// has 3,000 and takes its last 12,000 alone: 214.
void WaterfallTest::countsForLoadLeavesLazyFilesOut()
{
    WaterfallRequest lazy = image(0, 14999);
    lazy.countsForLoad = false;
    const std::vector<WaterfallRequest> requests{page(2999), image(0, 2999), lazy};
    const Waterfall waterfall =
        simulateWaterfall(requests, WaterfallOptions{TestBytesPerSecond, TestRoundTripMs});
    QCOMPARE(waterfall.requests[1].endMs, 206.0);
    QCOMPARE(waterfall.requests[2].endMs, 214.0);
    QCOMPARE(waterfall.loadMs, 206.0);
}

void WaterfallTest::noRequestsNoTimes()
{
    const Waterfall waterfall = simulateWaterfall({}, WaterfallOptions{});
    QVERIFY(waterfall.requests.empty());
    QCOMPARE(waterfall.loadMs, 0.0);
}

QTEST_GUILESS_MAIN(WaterfallTest)
#include "tst_waterfall.moc"
