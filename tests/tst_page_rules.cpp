// The browser's choices the crawl relies on, each against what Chromium does. Cases marked
// "Chromium 156" were read from Debian's chromium 156 (headless, a 1280 × 713 viewport, device
// pixel ratio 1 unless a row says otherwise) through matchMedia() and currentSrc.

#include "core/page/media_query.h"
#include "core/page/srcset_choice.h"

#include <QTest>

namespace {

// The viewport headless Chromium gives a 1280 × 800 window.
const ScreenModel headless{1.0, 1280, 713};

} // namespace

class PageRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void mediaQueries_data();
    void mediaQueries();
    void mediaQueriesFollowTheScreen_data();
    void mediaQueriesFollowTheScreen();
    void sourceSizes_data();
    void sourceSizes();
    void srcsetChoice_data();
    void srcsetChoice();
};

void PageRulesTest::mediaQueries_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("matches");

    // All Chromium 156.
    const struct
    {
        const char* query;
        bool matches;
    } cases[] = {
        {"", true},
        {"screen", true},
        {"all", true},
        {"print", false},
        {"tv", false},
        {"only screen", true},
        {"not print", true},
        {"not screen", false},
        {"SCREEN AND (MIN-WIDTH: 1PX)", true},
        {"screen and (min-width: 1000px)", true},
        {"not screen and (min-width: 2000px)", true},
        {"not (min-width: 2000px)", true},
        {"(min-width: 2000px) or (max-width: 2000px)", true},
        {"(min-width: 2000px), screen", true},
        {"not screen, print", false},
        {"(width >= 1280px)", true},
        {"(width > 1280px)", false},
        {"(1000px < width < 1300px)", true},
        {"(1300px > width >= 1280px)", true},
        {"(width <= 80em)", true},
        {"(width <= 79em)", false},
        {"(min-width: 80rem)", true},
        {"(min-width: 1280.5px)", false},
        {"(max-width: calc(1000px + 300px))", true},
        {"(min-width: 0)", true},
        {"(min-width: -100px)", true},
        {"(max-width: -100px)", false},
        {"(width < 102px)", false},
        {"(min-width: 10ch)", true},
        {"(height: 713px)", true},
        {"(orientation: LANDSCAPE)", true},
        {"(orientation: portrait)", false},
        {"(aspect-ratio: 16/9)", false},
        {"(min-aspect-ratio: 1)", true},
        {"(aspect-ratio > 1)", true},
        {"(resolution: 96dpi)", true},
        {"(resolution: 1x)", true},
        {"(min-resolution: 2dppx)", false},
        {"(resolution < 2x)", true},
        {"(-webkit-min-device-pixel-ratio: 1)", true},
        {"(-webkit-min-device-pixel-ratio: 1.5)", false},
        {"(-webkit-device-pixel-ratio: 1)", true},
        {"(min-device-pixel-ratio: 1)", false},
        {"(prefers-color-scheme: light)", true},
        {"(prefers-color-scheme: dark)", false},
        {"(prefers-reduced-motion: no-preference)", true},
        {"(prefers-reduced-motion)", false},
        {"(prefers-contrast: no-preference)", true},
        {"(color)", true},
        {"(min-color: 8)", true},
        {"(monochrome)", false},
        {"(grid: 0)", true},
        {"(display-mode: browser)", true},
        {"(display-mode: standalone)", false},
        {"(scripting: enabled)", true},
        {"(width)", true},
        {"(min-width)", false},
        {"(min-width:1px)", true},
        {"( min-width : 1px )", true},
        {"(min-width: 1px )and (color)", true},
        {"screen and (min-width: 1000)", false},
        {"(-webkit-transform-3d)", true},
        {"(not (min-width: 2000px))", true},
        {"((min-width: 2000px) or (min-width: 1px))", true},
        // An unknown feature is neither true nor false: "not" keeps it unknown, "or" can
        // still be true without it.
        {"(unknown)", false},
        {"not (unknown)", false},
        {"(unknown) or (min-width: 1px)", true},
        {"(unknown), screen", true},
        {"screen and (unknown)", false},
        {"not screen and (unknown)", false},
        // What cannot be read is "not all", whatever else the query says.
        {"screen and (min-width: 1px) or (max-width: 2000px)", false},
        {"(min-width: 1px) and (max-width: 2000px) or (color)", false},
        {"not", false},
        {"screen and", false},
        {"only (color)", false},
        {"not not screen", false},
        {"screen, unknownword and (color)", true},
    };
    for (const auto& entry : cases)
        QTest::newRow(entry.query) << QByteArray(entry.query) << entry.matches;
}

void PageRulesTest::mediaQueries()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, matches);
    QCOMPARE(mediaMatches(query, headless), matches);
}

void PageRulesTest::mediaQueriesFollowTheScreen_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("matches");

    // Headless Chromium reports neither a mouse nor hover; the desktop we measure for has both.
    QTest::newRow("hover") << QByteArray("(hover: hover) and (pointer: fine)") << 1.0 << 1280 << 800
                           << true;
    QTest::newRow("no coarse pointer")
        << QByteArray("(any-pointer: coarse)") << 1.0 << 1280 << 800 << false;
    QTest::newRow("height by default")
        << QByteArray("(min-height: 800px)") << 1.0 << 1280 << 800 << true;
    QTest::newRow("portrait") << QByteArray("(orientation: portrait)") << 1.0 << 600 << 800 << true;
    QTest::newRow("dense screen") << QByteArray("(min-resolution: 192dpi)") << 2.0 << 1280 << 800
                                  << true;
    QTest::newRow("vw follow the width")
        << QByteArray("(min-width: calc(50vw + 100px))") << 1.0 << 150 << 800 << false;
    QTest::newRow("narrow") << QByteArray("(max-width: 600px)") << 1.0 << 600 << 800 << true;
}

void PageRulesTest::mediaQueriesFollowTheScreen()
{
    QFETCH(QByteArray, query);
    QFETCH(double, dpr);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, matches);
    QCOMPARE(mediaMatches(query, ScreenModel{dpr, width, height}), matches);
}

void PageRulesTest::sourceSizes_data()
{
    QTest::addColumn<QByteArray>("sizes");
    QTest::addColumn<double>("pixels");

    // Chromium 156, each as the widest candidate of 1w … 200w, 250w … 2000w it took.
    QTest::newRow("none") << QByteArray() << 1280.0;
    QTest::newRow("10rem") << QByteArray("10rem") << 160.0;
    QTest::newRow("10ex") << QByteArray("10ex") << 90.0;
    QTest::newRow("10ch") << QByteArray("10ch") << 101.797;
    QTest::newRow("10lh") << QByteArray("10lh") << 190.0;
    QTest::newRow("10vmin") << QByteArray("10vmin") << 71.3;
    QTest::newRow("10vmax") << QByteArray("10vmax") << 128.0;
    QTest::newRow("10svh") << QByteArray("10svh") << 71.3;
    QTest::newRow("10cqw") << QByteArray("10cqw") << 128.0;
    QTest::newRow("calc") << QByteArray("calc(5em + 10px)") << 90.0;
    QTest::newRow("max") << QByteArray("max(10px, 2em)") << 32.0;
    QTest::newRow("min") << QByteArray("min(1000px, 50vw)") << 640.0;
    QTest::newRow("zero") << QByteArray("0") << 0.0;
    QTest::newRow("negative") << QByteArray("-1px") << 1280.0;
    QTest::newRow("percentage") << QByteArray("50%") << 1280.0;
    QTest::newRow("auto") << QByteArray("auto") << 1280.0;
    QTest::newRow("upper case") << QByteArray("10PX") << 10.0;
    QTest::newRow("the first without a condition") << QByteArray("10px, 20px") << 10.0;
    QTest::newRow("a condition that holds") << QByteArray("(width >= 1000px) 10px, 20px") << 10.0;
    QTest::newRow("a condition that fails alone")
        << QByteArray("(min-width: 2000px) 10px") << 1280.0;
    QTest::newRow("an unknown condition") << QByteArray("(unknown: 1) 10px, 20px") << 20.0;
    QTest::newRow("a media type is no condition") << QByteArray("screen 10px, 20px") << 20.0;
    QTest::newRow("calc after a condition")
        << QByteArray("(max-width: 100px) 10px, calc(10px + 10vw)") << 138.0;
}

void PageRulesTest::sourceSizes()
{
    QFETCH(QByteArray, sizes);
    QFETCH(double, pixels);
    QCOMPARE(sourceSizePixels(sizes, headless), pixels);
}

void PageRulesTest::srcsetChoice_data()
{
    QTest::addColumn<QByteArray>("srcset");
    QTest::addColumn<QByteArray>("src");
    QTest::addColumn<QByteArray>("sizes");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QByteArray>("expected");

    // Chromium 156.
    const QByteArray widths("s.png 400w, m.png 800w, l.png 1600w");
    QTest::newRow("sizes shrink the slot")
        << widths << QByteArray("src.png") << QByteArray("(min-width: 1000px) 300px, 100vw") << 1.0
        << QByteArray("s.png");
    QTest::newRow("the next wider on a 900px slot")
        << widths << QByteArray() << QByteArray("(min-width: 1000px) 900px, 100vw") << 1.0
        << QByteArray("l.png");
    QTest::newRow("sizes times the ratio")
        << widths << QByteArray() << QByteArray("350px") << 2.0 << QByteArray("m.png");
    QTest::newRow("half the viewport, all too narrow")
        << QByteArray("s.png 100w, m.png 200w") << QByteArray() << QByteArray("50vw") << 1.0
        << QByteArray("m.png");
    QTest::newRow("between two densities takes the denser")
        << QByteArray("a.png 1x, b.png 2x") << QByteArray() << QByteArray() << 1.3
        << QByteArray("b.png");
    QTest::newRow("equal densities keep the first")
        << QByteArray("a.png 1x, b.png 1x, c.png 2x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("a.png");
    QTest::newRow("src is the 1x") << QByteArray("b.png 2x") << QByteArray("src.png")
                                   << QByteArray() << 1.0 << QByteArray("src.png");
    QTest::newRow("src gives way to widths") << QByteArray("b.png 2000w") << QByteArray("src.png")
                                             << QByteArray() << 1.0 << QByteArray("b.png");
    // Not checked in Chromium: the descriptor rules of html_srcset_parser.cc.
    QTest::newRow("width and density together drop the candidate")
        << QByteArray("a.png 100w 1x, b.png 2x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("b.png");
    QTest::newRow("a height needs a width") << QByteArray("a.png 100h, b.png 2x") << QByteArray()
                                            << QByteArray() << 1.0 << QByteArray("b.png");
    QTest::newRow("a height beside a width is ignored")
        << QByteArray("a.png 1280w 50h, b.png 2x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("a.png");
    QTest::newRow("a plus sign is no density") << QByteArray("a.png +1x, b.png 3x") << QByteArray()
                                               << QByteArray() << 1.0 << QByteArray("b.png");
    QTest::newRow("a fractional width is no width")
        << QByteArray("a.png 1.5w, b.png 3x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("b.png");
    QTest::newRow("parentheses in a descriptor")
        << QByteArray("a.png foo(1, 2), b.png 3x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("b.png");
}

void PageRulesTest::srcsetChoice()
{
    QFETCH(QByteArray, srcset);
    QFETCH(QByteArray, src);
    QFETCH(QByteArray, sizes);
    QFETCH(double, dpr);
    QFETCH(QByteArray, expected);
    const std::optional<QByteArray> chosen =
        chooseSrcsetCandidate(srcset, ScreenModel{dpr, 1280, 713}, src, sizes);
    QCOMPARE(chosen.value_or(QByteArray()), expected);
}

QTEST_GUILESS_MAIN(PageRulesTest)
#include "tst_page_rules.moc"
