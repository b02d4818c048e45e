// The browser's choices the crawl relies on, each against what Chromium does. Cases marked
// "Chromium 156" were read from Debian's chromium 156 (headless, a 1280 × 713 viewport, device
// pixel ratio 1 unless a row says otherwise) through matchMedia() and currentSrc.

#include "core/page/css_values.h"
#include "core/page/media_query.h"
#include "core/page/module_imports.h"
#include "core/page/srcset_choice.h"

#include <QTest>

namespace {

// The viewport headless Chromium gives a 1280 × 800 window.
const ScreenModel headless{1.0, 1280, 713};

} // namespace

// Data-driven Qt tests of the page rules: each *_data slot fills a table of inputs and expected
// results, and its partner slot reads one row with QFETCH and compares the function under test
// against it, so a failing row is reported by its name; fontValues and moduleImportsOfALargeScript
// check fixed values without a table.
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
    void sourceTypes_data();
    void sourceTypes();
    void imageSet_data();
    void imageSet();
    void fontSources_data();
    void fontSources();
    void unicodeRanges_data();
    void unicodeRanges();
    void fontMatching_data();
    void fontMatching();
    void fontValues();
    void moduleImports_data();
    void moduleImports();
    void moduleImportsOfALargeScript();
};

// Rows run on the 1280 × 713 headless screen. A query that cannot be parsed counts as not all,
// while an unknown feature stays unknown, which only an "or" or a comma list can get past. The
// rows also show that a unitless nonzero width is rejected but 0 is accepted, and that the
// unprefixed min-device-pixel-ratio is not honoured while the -webkit- forms are.
void PageRulesTest::mediaQueries_data()
{
    // The column order must match the order of the << values in each row, and the QFETCH names in
    // mediaQueries must match these column names.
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
    // Each query doubles as its row name, so a failure names the query itself.
    for (const auto& entry : cases)
        QTest::newRow(entry.query) << QByteArray(entry.query) << entry.matches;
}

void PageRulesTest::mediaQueries()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, matches);
    // The font is 16px here, so 80em is 1280px: "(width <= 80em)" holds and "(width <= 79em)",
    // 1264px, does not; "(aspect-ratio: 16/9)" fails because 1280/713 is about 1.795, not 1.778.
    QCOMPARE(mediaMatches(query, headless), matches);
}

// These rows vary the ratio and viewport instead of using the headless screen, and use a height of
// 800 rather than 713, so "(min-height: 800px)" holds.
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
    // Pointer and hover answer for a desktop with a mouse, so a coarse pointer is expected not to
    // match at this size.
    QTest::newRow("no coarse pointer")
        << QByteArray("(any-pointer: coarse)") << 1.0 << 1280 << 800 << false;
    QTest::newRow("height by default")
        << QByteArray("(min-height: 800px)") << 1.0 << 1280 << 800 << true;
    QTest::newRow("portrait") << QByteArray("(orientation: portrait)") << 1.0 << 600 << 800 << true;
    // At ratio 2, 192dpi equals 2dppx, so the minimum is met exactly.
    QTest::newRow("dense screen") << QByteArray("(min-resolution: 192dpi)") << 2.0 << 1280 << 800
                                  << true;
    // At a width of 150, 50vw is 75px and the calc gives 175px, more than 150, so the query fails;
    // vw must come from this row's width, not from the headless 1280.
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
    // The ScreenModel is built in the order ratio, width, height, the same order the headless
    // constant uses.
    QCOMPARE(mediaMatches(query, ScreenModel{dpr, width, height}), matches);
}

// The expected widths follow from a 16px font, giving 10rem = 160; the rows also imply ex = 9px
// and lh = 19px, and that vmin and svh take the 713 height while vmax and cqw take the 1280 width.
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
    // 10vmin is a tenth of the smaller side, 713, so 71.3.
    QTest::newRow("10vmin") << QByteArray("10vmin") << 71.3;
    QTest::newRow("10vmax") << QByteArray("10vmax") << 128.0;
    QTest::newRow("10svh") << QByteArray("10svh") << 71.3;
    // Container units resolve against the viewport here, so 10cqw equals 10vw, 128px.
    QTest::newRow("10cqw") << QByteArray("10cqw") << 128.0;
    // 5em is 80px at the 16px font, plus 10px gives 90.
    QTest::newRow("calc") << QByteArray("calc(5em + 10px)") << 90.0;
    // 2em is 32px, larger than 10px, so max takes it.
    QTest::newRow("max") << QByteArray("max(10px, 2em)") << 32.0;
    // 50vw is 640px, below 1000px, so min takes it.
    QTest::newRow("min") << QByteArray("min(1000px, 50vw)") << 640.0;
    // Zero is a valid length and is kept rather than replaced by the default.
    QTest::newRow("zero") << QByteArray("0") << 0.0;
    // A negative length, like the percentage on the next row, is not a valid source size, so the
    // value falls back to 100vw.
    QTest::newRow("negative") << QByteArray("-1px") << 1280.0;
    QTest::newRow("percentage") << QByteArray("50%") << 1280.0;
    // auto is expected to act like no size at all, leaving the 1280px default.
    QTest::newRow("auto") << QByteArray("auto") << 1280.0;
    QTest::newRow("upper case") << QByteArray("10PX") << 10.0;
    // Without conditions the first entry wins and later ones are not used.
    QTest::newRow("the first without a condition") << QByteArray("10px, 20px") << 10.0;
    QTest::newRow("a condition that holds") << QByteArray("(width >= 1000px) 10px, 20px") << 10.0;
    // When the only entry's condition fails there is no entry left to take, so the default 100vw
    // applies.
    QTest::newRow("a condition that fails alone")
        << QByteArray("(min-width: 2000px) 10px") << 1280.0;
    // A condition that cannot be evaluated counts as not matching, so the next entry, 20px, is
    // used.
    QTest::newRow("an unknown condition") << QByteArray("(unknown: 1) 10px, 20px") << 20.0;
    // A bare media type is not a media condition in sizes, so the entry is skipped and 20px is
    // used.
    QTest::newRow("a media type is no condition") << QByteArray("screen 10px, 20px") << 20.0;
    // The 100px maximum fails at width 1280, so the calc applies: 10px plus a tenth of 1280 gives
    // 138.
    QTest::newRow("calc after a condition")
        << QByteArray("(max-width: 100px) 10px, calc(10px + 10vw)") << 138.0;
}

void PageRulesTest::sourceSizes()
{
    QFETCH(QByteArray, sizes);
    QFETCH(double, pixels);
    // QCOMPARE on doubles allows only a tiny relative difference, so each expected value must
    // match the result almost exactly.
    QCOMPARE(sourceSizePixels(sizes, headless), pixels);
}

// A width candidate's density is its width divided by the slot from sizes; the rows expect the
// least dense candidate that reaches the ratio, or the densest when none does.
void PageRulesTest::srcsetChoice_data()
{
    QTest::addColumn<QByteArray>("srcset");
    QTest::addColumn<QByteArray>("src");
    QTest::addColumn<QByteArray>("sizes");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QByteArray>("expected");

    // Chromium 156.
    const QByteArray widths("s.png 400w, m.png 800w, l.png 1600w");
    // At width 1280 the first size holds, a 300px slot, so 400w is already 1.33x and s.png wins;
    // src.png does not compete because the srcset uses widths.
    QTest::newRow("sizes shrink the slot")
        << widths << QByteArray("src.png") << QByteArray("(min-width: 1000px) 300px, 100vw") << 1.0
        << QByteArray("s.png");
    // For a 900px slot the densities are 0.44, 0.89 and 1.78, so l.png is the first to reach 1.
    QTest::newRow("the next wider on a 900px slot")
        << widths << QByteArray() << QByteArray("(min-width: 1000px) 900px, 100vw") << 1.0
        << QByteArray("l.png");
    // A 350px slot at ratio 2 gives 1.14, 2.29 and 4.57; m.png is the least that reaches 2.
    QTest::newRow("sizes times the ratio")
        << widths << QByteArray() << QByteArray("350px") << 2.0 << QByteArray("m.png");
    // 50vw is 640px, so the densities are 0.16 and 0.31; none reaches 1 and the densest, m.png, is
    // taken.
    QTest::newRow("half the viewport, all too narrow")
        << QByteArray("s.png 100w, m.png 200w") << QByteArray() << QByteArray("50vw") << 1.0
        << QByteArray("m.png");
    // At ratio 1.3, 1x falls short and 2x is the first to reach it.
    QTest::newRow("between two densities takes the denser")
        << QByteArray("a.png 1x, b.png 2x") << QByteArray() << QByteArray() << 1.3
        << QByteArray("b.png");
    // Duplicate densities keep the first listed, so b.png never competes with a.png.
    QTest::newRow("equal densities keep the first")
        << QByteArray("a.png 1x, b.png 1x, c.png 2x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("a.png");
    // With only density descriptors, src joins as a 1x candidate and wins at ratio 1 over 2x.
    QTest::newRow("src is the 1x") << QByteArray("b.png 2x") << QByteArray("src.png")
                                   << QByteArray() << 1.0 << QByteArray("src.png");
    // Once a width descriptor appears src is left out, so the lone 2000w candidate, 1.56x on the
    // 1280px default slot, is chosen.
    QTest::newRow("src gives way to widths") << QByteArray("b.png 2000w") << QByteArray("src.png")
                                             << QByteArray() << 1.0 << QByteArray("b.png");
    // Not checked in Chromium: the descriptor rules of html_srcset_parser.cc.
    QTest::newRow("width and density together drop the candidate")
        << QByteArray("a.png 100w 1x, b.png 2x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("b.png");
    // A height descriptor without a width invalidates the candidate, leaving only b.png.
    QTest::newRow("a height needs a width") << QByteArray("a.png 100h, b.png 2x") << QByteArray()
                                            << QByteArray() << 1.0 << QByteArray("b.png");
    // Here the height is dropped and a.png stands as 1280w, exactly 1x on the 1280px slot, so it
    // beats the 2x candidate.
    QTest::newRow("a height beside a width is ignored")
        << QByteArray("a.png 1280w 50h, b.png 2x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("a.png");
    // A leading plus sign makes the density invalid and drops a.png.
    QTest::newRow("a plus sign is no density") << QByteArray("a.png +1x, b.png 3x") << QByteArray()
                                               << QByteArray() << 1.0 << QByteArray("b.png");
    // Widths must be whole numbers, so 1.5w invalidates the candidate.
    QTest::newRow("a fractional width is no width")
        << QByteArray("a.png 1.5w, b.png 3x") << QByteArray() << QByteArray() << 1.0
        << QByteArray("b.png");
    // The parenthesized descriptor, comma included, belongs to a.png and invalidates it, leaving
    // b.png at 3x.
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
    // Only the ratio comes from the row; the viewport stays 1280 × 713, and value_or turns no
    // choice into an empty array.
    const std::optional<QByteArray> chosen =
        chooseSrcsetCandidate(srcset, ScreenModel{dpr, 1280, 713}, src, sizes);
    QCOMPARE(chosen.value_or(QByteArray()), expected);
}

// The rows show the check ignores case and parameters other than codecs, while a codecs parameter
// can still reject a type; an empty type is accepted.
void PageRulesTest::sourceTypes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("taken");

    // Chromium 156: <picture><source type> and canPlayType().
    const struct
    {
        const char* type;
        bool taken;
    } cases[] = {
        {"", true},
        {"IMAGE/WEBP", true},
        {"image/webp; charset=x", true},
        {"image/avif", true},
        {"image/jxl", true},
        {"image/x-png", true},
        {"image/vnd.microsoft.icon", true},
        {"image/tiff", false},
        {"image/heic", false},
        {"image/x-ms-bmp", false},
        {"image/", false},
        {"text/plain", false},
        {"video/mp4", true},
        {"video/quicktime", false},
        {"video/mp4; codecs=\"avc1.42E01E\"", true},
        {"video/mp4; codecs=\"hvc1\"", false},
        {"video/webm; codecs=\"av01.0.05M.08\"", true},
        {"audio/ogg; codecs=opus", true},
        {"audio/x-flac", false},
        {"audio/wave", false},
    };
    for (const auto& entry : cases)
        QTest::newRow(entry.type) << QByteArray(entry.type) << entry.taken;
}

void PageRulesTest::sourceTypes()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, taken);
    QCOMPARE(supportedSourceType(type), taken);
}

// Options are ordered by resolution, equal resolutions keep the first, and the least dense option
// reaching the ratio wins; an empty expected value means nothing is fetched.
void PageRulesTest::imageSet_data()
{
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QByteArray>("expected");

    // Chromium 156, from the requests it made at ratios 1 and 1.5.
    QTest::newRow("strings at 1") << QByteArray("\"a1.png\" 1x, \"a2.png\" 2x") << 1.0
                                  << QByteArray("a1.png");
    // At 1.5, 1x falls short and 2x is the first to reach it.
    QTest::newRow("urls between two")
        << QByteArray("url(b1.png) 1x, url(b2.png) 2x, url(b3.png) 3x") << 1.5
        << QByteArray("b2.png");
    // 192dpi is 2x, so it is the first option at or above 1.5.
    QTest::newRow("dpi") << QByteArray("url(f1.png) 1x, url(f2.png) 192dpi") << 1.5
                         << QByteArray("f2.png");
    // Options are sorted before choosing, so listing 2x first does not make it win at ratio 1.
    QTest::newRow("sorted by resolution")
        << QByteArray("\"g2.png\" 2x, \"g1.png\" 1x") << 1.0 << QByteArray("g1.png");
    QTest::newRow("equal resolutions keep the first")
        << QByteArray("\"h1.png\" 1x, \"h1b.png\" 1x, \"h2.png\" 2dppx") << 1.0
        << QByteArray("h1.png");
    // A string without a resolution counts as 1x.
    QTest::newRow("no resolution is 1x")
        << QByteArray("\"i1.png\", \"i2.png\" 2x") << 1.0 << QByteArray("i1.png");
    // An unreadable resolution such as 3q invalidates the whole image-set, not only its own
    // option.
    QTest::newRow("one bad option drops all")
        << QByteArray("\"j1.png\" 1x, \"j2.png\" 2x, \"bad\" 3q") << 1.0 << QByteArray();
    // At ratio 1 the gradient is the chosen option, and since it is no URL the result is empty
    // rather than the 2x string.
    QTest::newRow("a gradient fetches nothing")
        << QByteArray("linear-gradient(red,blue) 1x, \"k2.png\" 2x") << 1.0 << QByteArray();
    // At ratio 1, 0.5x falls short, so 1.5x, the least dense at or above 1, is taken.
    QTest::newRow("below every option takes the least dense")
        << QByteArray("\"m1.png\" 0.5x, \"m2.png\" 1.5x") << 1.0 << QByteArray("m2.png");
    // A supported type keeps its option; both options are 1x and the avif one comes first.
    QTest::newRow("type filters") << QByteArray("\"c.avif\" type(\"image/avif\"), \"c.png\"") << 1.0
                                  << QByteArray("c.avif");
    // An option with an unsupported type is dropped, leaving nothing to choose.
    QTest::newRow("an unknown type only")
        << QByteArray("\"p.x\" type(\"image/x-unknown\")") << 1.0 << QByteArray();
    // Not checked in Chromium: the unknown type drops out before equal resolutions are merged.
    QTest::newRow("an unknown type gives way")
        << QByteArray("\"p.x\" type(\"image/x-unknown\") 1x, \"p.png\" 1x") << 1.0
        << QByteArray("p.png");
}

void PageRulesTest::imageSet()
{
    QFETCH(QByteArray, arguments);
    QFETCH(double, dpr);
    QFETCH(QByteArray, expected);
    // The screen here is 1280 × 800; value_or maps no choice to the empty expected value.
    QCOMPARE(chooseImageSetCandidate(arguments, ScreenModel{dpr, 1280, 800}).value_or(QByteArray()),
             expected);
}

// Sources are tried in order and the expected value is the first one Chromium requested; a source
// whose format or tech hints are unsupported, doubled or written as a list is passed over, and ""
// means no source qualifies.
void PageRulesTest::fontSources_data()
{
    QTest::addColumn<QByteArray>("src");
    QTest::addColumn<QByteArray>("expected");

    // Chromium 156, the first request it made for each face.
    const struct
    {
        const char* src;
        const char* expected;
    } cases[] = {
        {"url(a.eot?#iefix) format(\"embedded-opentype\"),url(a.woff2) format(\"woff2\"),"
         "url(a.woff) format(\"woff\")",
         "a.woff2"},
        {"local(\"Nope Font\"),url(b.svg#x) format(\"svg\"),url(b.ttf) format(\"truetype\")",
         "b.ttf"},
        {"url(c.otf) format(\"opentype\"),url(c.woff2) format(\"woff2\")", "c.otf"},
        {"url(d.ttc) format(\"collection\")", "d.ttc"},
        {"url(e.woff2) format(woff2)", "e.woff2"},
        {"url(f.woff2) tech(color-COLRv1) format(\"woff2\"),url(f2.woff2) format(\"woff2\") "
         "tech(variations)",
         "f2.woff2"},
        {"url(g.woff2) format(\"woff2\") tech(incremental), url(g2.woff) format(\"woff\") "
         "tech(palettes)",
         "g2.woff"},
        {"url(h.bin) format(\"bogus\"), url(h2.woff)", "h2.woff"},
        {"url(i.woff2) format(\"woff2-variations\"), url(i2.woff)", "i.woff2"},
        {"url(k2.woff2) tech(color-svg), url(k3.woff2) tech(features-aat)", "k3.woff2"},
        {"url(m.woff2) format(\"woff2\", \"woff\")", ""},
        {"url(\"n.eot\")", ""},
        {"url(q.woff2) tech(features-graphite, color-colrv0)", ""},
        {"url(z.woff) format(\"woff\") format(\"woff2\"), url(z2.woff)", "z2.woff"},
        {"url(w.woff2) format(\"woff2\") tech(bogus), url(w2.woff2)", "w2.woff2"},
    };
    // The source list doubles as the row name.
    for (const auto& entry : cases)
        QTest::newRow(entry.src) << QByteArray(entry.src) << QByteArray(entry.expected);
}

void PageRulesTest::fontSources()
{
    QFETCH(QByteArray, src);
    QFETCH(QByteArray, expected);
    // value_or turns no usable source into an empty array, matching the rows whose expected value
    // is "".
    QCOMPARE(firstFontSource(src).value_or(QByteArray()), expected);
}

void PageRulesTest::unicodeRanges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("covers");

    QTest::newRow("latin") << QByteArray("U+0-7F") << QStringLiteral("Hallo") << true;
    QTest::newRow("Cyrillic against Latin (Chromium 156)")
        << QByteArray("U+4??") << QStringLiteral("x") << false;
    // A lower-case u is accepted, and Ж at U+416 lies inside the range.
    QTest::newRow("wildcard") << QByteArray("u+4??") << QStringLiteral("Жук") << true;
    // The dash is U+2013, which the second entry of the list names exactly.
    QTest::newRow("list") << QByteArray("U+0-7F, U+2013") << QStringLiteral("–") << true;
    // One character in range is enough, since a lies outside; the emoji must be read as the code
    // point U+1F600, as neither of its two UTF-16 halves falls in the range.
    QTest::newRow("beyond the BMP") << QByteArray("U+1F600-1F64F") << QStringLiteral("a😀") << true;
    // ä is U+E4, above 7F and not U+2013.
    QTest::newRow("not in the list")
        << QByteArray("U+0-7F, U+2013") << QStringLiteral("ä") << false;
    // A range whose start exceeds its end cannot be read, and such a value is expected to cover
    // any text.
    QTest::newRow("unreadable covers all") << QByteArray("U+7F-0") << QStringLiteral("ä") << true;
}

void PageRulesTest::unicodeRanges()
{
    QFETCH(QByteArray, range);
    QFETCH(QString, text);
    QFETCH(bool, covers);
    QCOMPARE(unicodeRangeCovers(range, text), covers);
}

// Expected values are indices into the faces in the order written; style is decided before weight.
void PageRulesTest::fontMatching_data()
{
    QTest::addColumn<QByteArray>("faces"); // weight/style per face, ';' between faces
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("expected");

    // Chromium 156, from the face it fetched.
    QTest::newRow("400 takes the lighter below 500")
        << QByteArray("300/normal;600/normal") << QByteArray("400 16px F") << 0;
    // Wanted 700: nothing is 700 or heavier, so the nearest lighter face, 600 at index 1, is
    // taken.
    QTest::newRow("700 takes the heavier below it")
        << QByteArray("300/normal;600/normal") << QByteArray("700 16px F") << 1;
    // Even 100, far lighter, beats 700 for a 400 request.
    QTest::newRow("400 prefers lighter to above 500")
        << QByteArray("100/normal;700/normal") << QByteArray("400 16px F") << 0;
    // 450 looks upward to 500 before anything lighter.
    QTest::newRow("450 takes 500")
        << QByteArray("500/normal;300/normal") << QByteArray("450 16px F") << 0;
    // With no italic face, an italic request prefers an oblique one to normal.
    QTest::newRow("italic takes an oblique over normal")
        << QByteArray("400/normal;400/oblique 10deg") << QByteArray("italic 16px F") << 1;
    // The 700 italic face beats the 400 normal one despite the weight.
    QTest::newRow("style before weight")
        << QByteArray("400/normal;700/italic") << QByteArray("italic 16px F") << 1;
    // The other way round too: an oblique request prefers italic to normal.
    QTest::newRow("oblique takes an italic over normal")
        << QByteArray("400/italic;400/normal") << QByteArray("oblique 16px F") << 0;
    // Both the 100–900 range and 700 contain 700; the later face, index 1, wins.
    QTest::newRow("of two that hold, the last")
        << QByteArray("100 900/normal;700/normal") << QByteArray("bold 16px F") << 1;
    // Not checked in Chromium: below 400 lighter first.
    QTest::newRow("300 takes lighter")
        << QByteArray("200/normal;400/normal") << QByteArray("300 16px F") << 0;
}

void PageRulesTest::fontMatching()
{
    QFETCH(QByteArray, faces);
    QFETCH(QByteArray, request);
    QFETCH(int, expected);
    std::vector<FontFaceTraits> traits;
    // Each face must contain a '/', since parts[1] is read without a check.
    for (const QByteArray& face : faces.split(';')) {
        const QList<QByteArray> parts = face.split('/');
        const std::optional<FontWeightRange> weight = parseFontWeightDescriptor(parts[0]);
        const std::optional<FontStyleRange> style = parseFontStyleDescriptor(parts[1]);
        // QVERIFY leaves the slot on failure, so a face that does not parse ends the row before
        // matching.
        QVERIFY(weight && style);
        traits.push_back({*weight, *style});
    }
    const std::optional<FontRequest> wanted = parseFontShorthand(request);
    QVERIFY(wanted);
    // The family is checked as well, so a misread shorthand cannot pass by chance.
    QCOMPARE(wanted->families, QList<QByteArray>{"F"});
    QCOMPARE(matchFontFace(traits, wanted->weight, wanted->style),
             std::optional<std::size_t>(expected));
}

// Fixed checks of the shorthand, family list, descriptor and value parsers, each against a single
// input.
void PageRulesTest::fontValues()
{
    const std::optional<FontRequest> full = parseFontShorthand(
        "italic small-caps bold condensed 16px/2 \"Open Sans\", Noto  Serif, serif");
    QVERIFY(full);
    QCOMPARE(full->weight, 700.0);
    QCOMPARE(full->style.slant, FontSlant::Italic);
    QCOMPARE(full->families, (QList<QByteArray>{"Open Sans", "Noto Serif", "serif"}));
    // A shorthand needs both a size and a family; lacking either rejects it.
    QVERIFY(!parseFontShorthand("bold Arial")); // no size
    QVERIFY(!parseFontShorthand("16px"));       // no family
    // An empty family between commas, or a keyword such as inherit, rejects the whole list.
    QVERIFY(!parseFontFamilyList("Arial, , serif"));
    QVERIFY(!parseFontFamilyList("inherit, serif"));
    // A weight range written high to low is stored with 100 as its minimum.
    QCOMPARE(parseFontWeightDescriptor("900 100")->min, 100.0);
    // 1001 lies above the weights a descriptor accepts.
    QVERIFY(!parseFontWeightDescriptor("1001"));
    // Angles are reordered the same way, so 30deg 10deg becomes 10 to 30.
    const std::optional<FontStyleRange> oblique = parseFontStyleDescriptor("oblique 30deg 10deg");
    QVERIFY(oblique);
    QCOMPARE(oblique->minAngle, 10.0);
    QCOMPARE(oblique->maxAngle, 30.0);
    // A plain oblique takes 14deg as its angle.
    QCOMPARE(parseFontStyleValue("oblique")->minAngle, 14.0);
    // bolder from 400 gives 700, and lighter from 700 gives 400.
    QCOMPARE(parseFontWeightValue("bolder", 400), 700.0);
    QCOMPARE(parseFontWeightValue("lighter", 700), 400.0);
}

namespace {

// The specifiers found, bare ones marked with a "?".
QByteArray importList(QByteArrayView script)
{
    // Specifiers are kept in the order the reader returns them, so each row also checks their
    // order.
    QList<QByteArray> found;
    for (const ModuleImport& entry : ::moduleImports(script))
        found.append((entry.bare ? "?" : "") + entry.specifier);
    // An empty list joins to an empty array, which is what rows without imports expect.
    return found.join(' ');
}

} // namespace

// Only static import and export-from specifiers count; the rows check that comments, strings,
// templates and regular expressions hide look-alikes.
void PageRulesTest::moduleImports_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("expected");

    // Each static form is found once, in source order, including string-named bindings and import
    // attributes after the specifier.
    QTest::newRow("forms") << QByteArray("import './a.js';\n"
                                         "import b from \"../b.js\";\n"
                                         "import * as c from '/c.js';\n"
                                         "import d, { e as f, \"g-h\" as gh } from './d.js';\n"
                                         "export * from './e.js';\n"
                                         "export * as ns from './f.js';\n"
                                         "export { x, y as z } from './g.js';\n"
                                         "import json from './h.json' with { type: 'json' };")
                           << QByteArray("./a.js ../b.js /c.js ./d.js ./e.js ./f.js ./g.js "
                                         "./h.json");
    // Full URLs and data: URLs are not bare; only lodash, a plain name, gets the "?" mark.
    QTest::newRow("URLs and bare names")
        << QByteArray("import a from 'https://cdn.example/a.mjs'; import b from 'lodash';"
                      "import 'data:text/javascript,1';")
        << QByteArray("https://cdn.example/a.mjs ?lodash data:text/javascript,1");
    // Dynamic import(), import.meta and a method named import are all expected to yield nothing.
    QTest::newRow("dynamic and meta")
        << QByteArray("const m = import('./lazy.js'); console.log(import.meta.url);"
                      "obj.import('./no.js');")
        << QByteArray();
    // Imports inside comments and string literals are ignored.
    QTest::newRow("comments and strings hide imports")
        << QByteArray("// import './c1.js'\n/* import './c2.js' */\n"
                      "const s = \"import './s.js'\"; const t = 'export * from \"./t.js\"';\n"
                      "import './real.js';")
        << QByteArray("./real.js");
    // A template substitution can hold an object, another template and a '}' inside a string; none
    // of these ends it early, so the later text stays inside the template.
    QTest::newRow("templates hide imports, their code does not end them")
        << QByteArray("const a = `import './t1.js' ${ {b: `${'}'}`}['b'] } import './t2.js'`;\n"
                      "import './after.js';")
        << QByteArray("./after.js");
    // Inside a regular expression a '/' in a character class and a quote neither end it nor open a
    // string, while a '/' after an identifier is division, so the later import is still found.
    QTest::newRow("regular expressions hide imports")
        << QByteArray("const r = /import '.\\/r.js'[/]\"/g; x = a / 2; y = b / 3;\n"
                      "import './after.js';")
        << QByteArray("./after.js");
    // export without from, export const and a function named from are not imports; an import
    // without a closing semicolon at the end of the script still counts.
    QTest::newRow("a local export is no import")
        << QByteArray("export { a };\nimport './next.js';\nexport const b = 1;\n"
                      "export default function from() {}\nimport './last.js'")
        << QByteArray("./next.js ./last.js");
}

void PageRulesTest::moduleImports()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, expected);
    // The whole list is compared as one space-joined string, so both count and order matter.
    QCOMPARE(importList(script), expected);
}

void PageRulesTest::moduleImportsOfALargeScript()
{
    // 4 MiB of code that opens and closes every construct the reader looks into.
    const QByteArray chunk("let a = `x ${ {b: 'c'}.b } y` / 2; // import './no.js'\n"
                           "const r = /[/]import/g; /* export * from './no.js' */\n");
    // One import comes before any chunk and one after all of them, so both ends of the scan are
    // checked.
    QByteArray script("import './first.js';\n");
    // Tens of thousands of copies of the chunk are appended until the script reaches 4,194,304
    // bytes.
    while (script.size() < 4 * 1024 * 1024)
        script += chunk;
    script += "import './last.js';\n";
    // Every no.js mention and the import inside the regular expression sit in hidden text, so
    // exactly the two real imports must come out.
    QCOMPARE(importList(script), QByteArray("./first.js ./last.js"));
}

// QTEST_GUILESS_MAIN gives main a QCoreApplication, so no GUI is needed; the .moc include is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(PageRulesTest)
#include "tst_page_rules.moc"
