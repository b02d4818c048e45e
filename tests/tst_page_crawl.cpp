// Page mode's core: URLs as a browser reads them from files, the CSS references, the srcset
// choice, and the crawl over a real site on disk compared with a hand-written list, plus pages
// made to hurt a parser.

#include "core/format/problem_text.h"
#include "core/page/css_references.h"
#include "core/page/html_depth_guard.h"
#include "core/page/page_crawl.h"
#include "core/page/page_load.h"
#include "core/page/page_url.h"
#include "core/page/srcset_choice.h"
#include "file_tree_support.h"
#include "page_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Maps each ResolvedUrl kind to the word the urls data table uses, so a failed comparison prints
// readable names instead of enum values. The return after the switch covers a value outside the
// four listed kinds, which yields an empty array that matches no row.
QByteArray kindName(ResolvedUrl::Kind kind)
{
    switch (kind) {
    case ResolvedUrl::Kind::Local:
        return "local";
    case ResolvedUrl::Kind::ThirdParty:
        return "third-party";
    case ResolvedUrl::Kind::LeavesRoot:
        return "leaves-root";
    case ResolvedUrl::Kind::Ignored:
        return "ignored";
    }
    return {};
}

// The crawl's files for one page as "path type" lines, paths below `root`.
QList<ExpectedFile> filesOf(const PageCrawl& crawl, int page, const QByteArray& root)
{
    // Collects one page's files in crawl order as path and type pairs, ready to compare with the
    // hand-written fixture lists.
    QList<ExpectedFile> files;
    // A page holds only indices into the crawl's shared resource list, so a file loaded by two
    // pages appears once in crawl.resources and is referenced from both pages.
    for (const int index : crawl.pages[std::size_t(page)].resources) {
        const PageResource& resource = crawl.resources[std::size_t(index)];
        // Third-party paths stay whole. A local path loses the root and the slash after it: with
        // root "/tmp/x", "/tmp/x/img/a.png" becomes "img/a.png".
        const QByteArray path =
            resource.isThirdParty() ? resource.path : resource.path.mid(root.size() + 1);
        files.append(ExpectedFile{path, resourceTypeName(resource.type)});
    }
    return files;
}

// Joins the pairs into one "path type" line each, so QCOMPARE on the two byte arrays shows both
// whole lists when the order or any entry differs.
QByteArray listText(const QList<ExpectedFile>& files)
{
    QByteArray text;
    for (const ExpectedFile& file : files)
        text += file.path + ' ' + file.type + '\n';
    return text;
}

} // namespace

// Each slot pair named X_data and X is a data-driven Qt test: QTest calls X once per row added in
// X_data. The other slots run once. Every test builds its files in a fresh QTemporaryDir, so no
// test sees another's files.
class PageCrawlTest : public QObject
{
    Q_OBJECT

private slots:
    void urls_data();
    void urls();
    void cssReferences_data();
    void cssReferences();
    void srcset_data();
    void srcset();
    void fixtureSite();
    void hostilePages_data();
    void hostilePages();
    void nestingLimitKeepsWhatLoads();
    void inputsThatAreNoPlainText_data();
    void inputsThatAreNoPlainText();
    void whatTheBrowserFetches_data();
    void whatTheBrowserFetches();
    void requestsCarryTheirDiscovery();
    void missingFilesStillCostTheirRequest();
    void inlineHeadScriptsHoldTheParser_data();
    void inlineHeadScriptsHoldTheParser();
    void rootAboveThePage();
};

// Each row resolves one reference against the document folder /site/a under the root /site. The
// result column holds the filesystem path for local kinds, the full URL for third-party ones, and
// is empty for ignored references.
void PageCrawlTest::urls_data()
{
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<QByteArray>("remoteBase");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("result");

    // The document is /site/a/page.html below the root /site.
    QTest::newRow("relative") << QByteArray("img/x.png") << QByteArray() << QByteArray("local")
                              << QByteArray("/site/a/img/x.png");
    // A leading slash resolves against the root, not against the document's folder.
    QTest::newRow("root-relative") << QByteArray("/img/x.png") << QByteArray()
                                   << QByteArray("local") << QByteArray("/site/img/x.png");
    // Surrounding blanks are trimmed, and a line break inside the reference is dropped. The query
    // and the fragment are both removed, since a local file has neither.
    QTest::newRow("query, fragment, white space and line breaks")
        << QByteArray("  im\ng/x.png?v=2#top \t") << QByteArray() << QByteArray("local")
        << QByteArray("/site/a/img/x.png");
    // The escaped dots count as a parent step, so "b/%2e%2e/" cancels out. Only then are the
    // remaining escapes decoded into their raw bytes and a space.
    QTest::newRow("percent-escapes decoded after the dots")
        << QByteArray("b/%2e%2e/%C3%BC%20x.png") << QByteArray() << QByteArray("local")
        << QByteArray("/site/a/\xC3\xBC x.png");
    // An escaped slash is left encoded, so it never turns into a folder separator.
    QTest::newRow("an escaped slash stays")
        << QByteArray("a%2Fb.png") << QByteArray() << QByteArray("local")
        << QByteArray("/site/a/a%2Fb.png");
    // Here "../a" goes up out of /site/a and back into it, and "./" is dropped, so the file is
    // still inside the root.
    QTest::newRow("up and back in") << QByteArray("../a/./x.png") << QByteArray()
                                    << QByteArray("local") << QByteArray("/site/a/x.png");
    // From /site/a, two parent steps reach the filesystem root. The path then returns to
    // /site/x.png, yet the kind is still leaves-root, because the walk went above the root on the
    // way.
    QTest::newRow("leaves the root") << QByteArray("../../site/x.png") << QByteArray()
                                     << QByteArray("leaves-root") << QByteArray("/site/x.png");
    // After a leading slash the reference is based on /site, and its ".." climbs to "/", which
    // gives /etc/x outside the root.
    QTest::newRow("root-relative cannot climb")
        << QByteArray("/../etc/x") << QByteArray() << QByteArray("leaves-root")
        << QByteArray("/etc/x");
    // Backslashes are read as forward slashes.
    QTest::newRow("backslashes") << QByteArray("img\\x.png") << QByteArray() << QByteArray("local")
                                 << QByteArray("/site/a/img/x.png");
    // The scheme keeps its case and the query stays, but the fragment is cut off, since a fragment
    // is never sent in a request.
    QTest::newRow("https") << QByteArray("HTTPS://cdn.example.com/x.js?a#b") << QByteArray()
                           << QByteArray("third-party")
                           << QByteArray("HTTPS://cdn.example.com/x.js?a");
    // A reference that starts with two slashes gets "https:" put in front of it.
    QTest::newRow("protocol-relative")
        << QByteArray("//cdn.example.com/x.js") << QByteArray() << QByteArray("third-party")
        << QByteArray("https://cdn.example.com/x.js");
    // With a remote base, a relative reference joins that base and becomes a third-party URL
    // instead of a file under the root.
    QTest::newRow("remote base") << QByteArray("x.js") << QByteArray("https://cdn.example.com/v1/")
                                 << QByteArray("third-party")
                                 << QByteArray("https://cdn.example.com/v1/x.js");
    // Schemes that load nothing from the site are ignored and give an empty path.
    QTest::newRow("data") << QByteArray("data:image/png;base64,AAAA") << QByteArray()
                          << QByteArray("ignored") << QByteArray();
    QTest::newRow("javascript") << QByteArray(" javascript:void(0)") << QByteArray()
                                << QByteArray("ignored") << QByteArray();
    QTest::newRow("fragment only")
        << QByteArray("#gradient") << QByteArray() << QByteArray("ignored") << QByteArray();
    // A reference that is only blank space is ignored, just like a missing one.
    QTest::newRow("empty") << QByteArray("  ") << QByteArray() << QByteArray("ignored")
                           << QByteArray();
}

// Resolves every reference with the same local base and root, and only the remote base changes
// from row to row.
void PageCrawlTest::urls()
{
    QFETCH(QByteArray, reference);
    QFETCH(QByteArray, remoteBase);
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, result);
    const ResolvedUrl resolved = resolveUrl(reference, UrlBase{"/site/a", remoteBase}, "/site");
    QCOMPARE(kindName(resolved.kind), kind);
    // Picks the field that carries the result for the kind: the url for third-party, the path for
    // all other kinds, which is empty for ignored ones.
    QCOMPARE(resolved.kind == ResolvedUrl::Kind::ThirdParty ? resolved.url : resolved.path, result);
}

// In the expected column, found references appear in source order separated by spaces, and an
// import is marked with a leading "@".
void PageCrawlTest::cssReferences_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<bool>("inAttribute");
    QTest::addColumn<QByteArray>("expected"); // "@" marks an import

    // @charset and a statement-only @layer can come before imports without ending them, and the
    // keyword matches in any case. late.css follows a style rule, so it is not an import any more.
    QTest::newRow("imports before rules only")
        << QByteArray("@charset \"utf-8\"; @IMPORT url(a.css); @import 'b.css' screen;\n"
                      "@layer base; @import \"c.css\"; p { color: red } @import 'late.css';")
        << false << QByteArray("@a.css @b.css @c.css");
    // Blank space inside url() is trimmed, the keyword matches in any case, and a quoted URL keeps
    // its inner space, which gives "y z.png".
    QTest::newRow("url forms")
        << QByteArray("a { background: url( x.png ) } b { background: URL(\"y z.png\") }\n"
                      "c { background: url('q.png') } d { mask: url(  'r.svg'  ) }")
        << false << QByteArray("x.png y z.png q.png r.svg");
    // Text inside a comment or inside a string, including a string with an escaped quote, is never
    // scanned for url(). Only d.png is left.
    QTest::newRow("comments and strings hide urls")
        << QByteArray("/* url(a.png) @import 'x.css'; */ a::before { content: \"url(b.png)\" }\n"
                      "b { content: 'it\\'s url(c.png)' } d { background: url(d.png) }")
        << false << QByteArray("d.png");
    QTest::newRow("escapes") << QByteArray("a { background: url(a\\ b\\).png) }\n"
                                           "b { background: url(\"\\63 .png\") }")
                             << false << QByteArray("a b).png c.png");
    // An unquoted url() with a space inside is invalid and is dropped whole. A comment that never
    // closes swallows everything to the end, including its url(x).
    QTest::newRow("bad url and unclosed comment")
        << QByteArray("a { background: url(a b.png) } b { background: url(ok.png) } /* url(x)")
        << false << QByteArray("ok.png");
    // With inAttribute set, the text is read as declarations only, so @import adds nothing but
    // url() still counts.
    QTest::newRow("a style attribute imports nothing")
        << QByteArray("@import 'x.css'; background: url(y.png)") << true << QByteArray("y.png");
    // Only a function named exactly url counts; a name that merely ends in "url" does not.
    QTest::newRow("other functions")
        << QByteArray("a { background: myurl(x.png), url(y.png) }") << false << QByteArray("y.png");
}

void PageCrawlTest::cssReferences()
{
    QFETCH(QByteArray, css);
    QFETCH(bool, inAttribute);
    QFETCH(QByteArray, expected);
    QList<QByteArray> found;
    // Prefixes each import with "@" so that one joined string checks the URL, the import flag and
    // the order together.
    for (const CssReference& reference : ::cssReferences(css, inAttribute))
        found.append((reference.isImport ? "@" : "") + reference.url);
    QCOMPARE(found.join(' '), expected);
}

// Each row picks one srcset candidate for a screen given as a pixel ratio and a viewport width. An
// empty expected value means no candidate was chosen.
void PageCrawlTest::srcset_data()
{
    QTest::addColumn<QByteArray>("srcset");
    QTest::addColumn<QByteArray>("fallback");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("viewport");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray densities("a.png 1x, b.png 2x, c.png 3x");
    // With a ratio of 1, the 1x candidate matches exactly.
    QTest::newRow("1x") << densities << QByteArray() << 1.0 << 1280 << QByteArray("a.png");
    // No candidate is exactly 1.5x, so the first density at or above it wins: 2x, which is b.png.
    QTest::newRow("between takes the next denser")
        << densities << QByteArray() << 1.5 << 1280 << QByteArray("b.png");
    // A ratio above every candidate falls back to the densest one, 3x.
    QTest::newRow("above all takes the densest")
        << densities << QByteArray() << 4.0 << 1280 << QByteArray("c.png");
    // The fallback src counts as the 1x candidate when the set has no 1x entry.
    QTest::newRow("src is the 1x candidate")
        << QByteArray("b.png 2x") << QByteArray("src.png") << 1.0 << 1280 << QByteArray("src.png");
    // A candidate written without a descriptor means 1x and takes the place of src.
    QTest::newRow("src loses to a written 1x")
        << QByteArray("b.png 2x, a.png") << QByteArray("src.png") << 1.0 << 1280
        << QByteArray("a.png");
    // Width descriptors are compared with the viewport times the pixel ratio.
    const QByteArray widths("s.jpg 640w, m.jpg 1280w, l.jpg 1920w");
    // At a ratio of 1, the need is 1280 pixels, and m.jpg's 1280w matches it exactly.
    QTest::newRow("widths at the viewport")
        << widths << QByteArray("src.jpg") << 1.0 << 1280 << QByteArray("m.jpg");
    // The need is 600 pixels, and 640w is the smallest width that covers it.
    QTest::newRow("widths on a small screen")
        << widths << QByteArray() << 1.0 << 600 << QByteArray("s.jpg");
    // The need is 800 times 2, which is 1600 pixels, so only 1920w is wide enough.
    QTest::newRow("widths times the ratio")
        << widths << QByteArray() << 2.0 << 800 << QByteArray("l.jpg");
    // A comma directly followed by a non-space stays inside the URL, so "a,b.png" is one
    // candidate. At 2x, c.png wins.
    QTest::newRow("commas inside a URL")
        << QByteArray("a,b.png 1x,c.png 2x") << QByteArray() << 2.0 << 1280 << QByteArray("c.png");
    // The unknown "1q" descriptor throws out a.png. Even at ratio 1, b.png at 2x is the only
    // candidate left.
    QTest::newRow("an invalid descriptor drops the candidate")
        << QByteArray("a.png 1q, b.png 2x") << QByteArray() << 1.0 << 1280 << QByteArray("b.png");
    // Only separators and no candidates, with no fallback either, so the function returns no
    // value. value_or turns that into the empty array the row expects.
    QTest::newRow("empty") << QByteArray(" , ") << QByteArray() << 1.0 << 1280 << QByteArray();
}

void PageCrawlTest::srcset()
{
    QFETCH(QByteArray, srcset);
    QFETCH(QByteArray, fallback);
    QFETCH(double, dpr);
    QFETCH(int, viewport);
    QFETCH(QByteArray, expected);
    // A missing fallback is passed as an empty array.
    const std::optional<QByteArray> chosen =
        chooseSrcsetCandidate(srcset, ScreenModel{dpr, viewport}, fallback);
    QCOMPARE(chosen.value_or(QByteArray()), expected);
}

// Crawls the shared fixture site, which page_fixture provides, and checks each page's files, the
// union over both pages, the problems found, and the candidates chosen on a denser screen.
void PageCrawlTest::fixtureSite()
{
    QTemporaryDir temporary;
    // makePageFixture writes the site under the temporary folder and returns the root the crawl
    // should use.
    const QByteArray root = bytes(makePageFixture(temporary.path()));
    // Both pages are crawled in one run, so the second page reuses the resources it shares with
    // the first.
    const PageCrawl crawl =
        crawlPages({root + "/index.html", root + "/other/page.html"}, PageOptions{root, {}});

    QCOMPARE(crawl.pages.size(), std::size_t(2));
    QCOMPARE(listText(filesOf(crawl, 0, root)), listText(expectedIndexFiles()));
    QCOMPARE(listText(filesOf(crawl, 1, root)), listText(expectedOtherPageFiles()));

    // The union: the first page's files, then what only the second page loads.
    QList<ExpectedFile> all = expectedIndexFiles();
    // These three are the files that only the second page adds. A shared file keeps the position
    // where it was first found.
    all.append(ExpectedFile{"other/page.html", "document"});
    all.append(ExpectedFile{"js/module.mjs", "script"});
    all.append(ExpectedFile{"img/h1.png", "image"});
    QList<ExpectedFile> union_;
    for (const PageResource& resource : crawl.resources) {
        union_.append(ExpectedFile{resource.isThirdParty() ? resource.path
                                                           : resource.path.mid(root.size() + 1),
                                   resourceTypeName(resource.type)});
    }
    QCOMPARE(listText(union_), listText(all));
    // Index 6 follows the order in the union list above, so reordering the fixture's index list
    // moves this entry.
    QCOMPARE(crawl.resources[6].requestType, ResourceType::Script); // the CDN script

    // Exactly two problems: a missing image on index.html, and a reference on the second page that
    // climbs out of the root. The text is checked for the page, the quoted reference and the
    // wording the problem prints.
    const QStringList problems = problemTexts(crawl.problems);
    QCOMPARE(problems.size(), 2);
    QVERIFY2(problems[0].contains(QLatin1String("index.html")) &&
                 problems[0].contains(QLatin1String("'img/missing.png'")),
             qPrintable(problems[0]));
    QVERIFY2(problems[1].contains(QLatin1String("page.html")) &&
                 problems[1].contains(QLatin1String("'../../outside.png'")) &&
                 problems[1].contains(QLatin1String("Stammordner")),
             qPrintable(problems[1]));

    // A denser screen takes other candidates.
    const PageCrawl dense =
        crawlPages({root + "/index.html"}, PageOptions{root, ScreenModel{2.0, 1280}});
    // At pixel ratio 2 with a 1280-pixel viewport, the 2x density and the 1920w width candidates
    // are expected. The filter keeps only the responsive images and their fallback.
    QByteArray images;
    for (const ExpectedFile& file : filesOf(dense, 0, root)) {
        if (file.path.contains("photo") || file.path.startsWith("img/w-") ||
            file.path.startsWith("img/large"))
            images += file.path + ' ';
    }
    // The plain img of photo-1x.jpg further down still loads it.
    QCOMPARE(images,
             QByteArray("img/photo-2x.jpg img/w-1920.jpg img/large-2x.webp img/photo-1x.jpg "));
}

void PageCrawlTest::hostilePages_data()
{
    // Files come as flat pairs, a name followed by its content. The problems column counts
    // parse-limit problems, and only that kind may appear.
    QTest::addColumn<QByteArrayList>("files"); // name, content, name, content, …
    QTest::addColumn<QByteArrayList>("pages");
    QTest::addColumn<QByteArray>("expected"); // the union, below the root
    QTest::addColumn<int>("problems");

    // A nesting depth far beyond any limit has to be cut off without losing the image that follows
    // it.
    QTest::newRow("200,000 unclosed divs, then an image")
        << QByteArrayList{"deep.html",
                          QByteArray("<!DOCTYPE html><body>") +
                              QByteArray("<div>").repeated(200000) + "<img src=found.png>",
                          "found.png", "x"}
        << QByteArrayList{"deep.html"} << QByteArray("deep.html found.png") << 0;
    // 70,000 repeats of three formatting elements give 210,000 open elements.
    QTest::newRow("200,000 unclosed formatting elements")
        << QByteArrayList{"bold.html",
                          QByteArray("<b><i><a href=x>").repeated(70000) + "<img src=found.png>",
                          "found.png", "x"}
        << QByteArrayList{"bold.html"} << QByteArray("bold.html found.png") << 0;
    // Each of these hides deep nesting from a careless pre-reading of the page, and would cost
    // the parser minutes if it got through.
    const QByteArray divs = QByteArray("<div>").repeated(200000);
    // Deep nesting inside object and then inside svg content must hit the same limit.
    QTest::newRow("nested objects, then nested svg")
        << QByteArrayList{"objects.html",
                          QByteArray("<object>").repeated(100000) + "<svg>" +
                              QByteArray("<g>").repeated(100000) + "</svg><img src=found.png>",
                          "found.png", "x"}
        << QByteArrayList{"objects.html"} << QByteArray("objects.html found.png") << 0;
    // A stray quote in a tag name, a comment closed with "--!>", and a script string holding "<a
    // href='" could each fool a quick pre-scan into skipping the nested divs. found.png must still
    // be found.
    QTest::newRow("a quote outside an attribute value, a comment ended by --!>, a script")
        << QByteArrayList{"tricks.html",
                          "<p x'>" + divs + "'<!-- --!>" + divs +
                              "<script>x = \"<a href='\";</script>" + divs +
                              "'><img src=found.png>",
                          "found.png", "x"}
        << QByteArrayList{"tricks.html"} << QByteArray("tricks.html found.png") << 0;
    // 600 divs keep the 1000 templates inside the depth the parser allows. Template content loads
    // nothing, so hidden.png is never fetched, even though it exists.
    QTest::newRow("deep unclosed templates hide what follows")
        << QByteArrayList{"templates.html",
                          "<img src=found.png>" + QByteArray("<div>").repeated(600) +
                              QByteArray("<TEMPLATE>").repeated(1000) + "<img src=hidden.png>",
                          "found.png",
                          "x",
                          "hidden.png",
                          "x"}
        << QByteArrayList{"templates.html"} << QByteArray("templates.html found.png") << 0;
    // Rules each cheap alone, but so many that matching them all would take minutes and,
    // for the second, gigabytes: the first are rejected unseen, the second end at the limit.
    QByteArray absentClasses;
    // Each rule needs a class ".aN" that no element has.
    for (int i = 0; i < 20000; ++i)
        absentClasses +=
            ".a" + QByteArray::number(i) + " div div div:not(.b){background:url(bg.png)}\n";
    // Each ":not(.cN)" selector matches every element, since no element has any of those classes.
    QByteArray everyElement;
    for (int i = 0; i < 600; ++i)
        everyElement += "*:not(.c" + QByteArray::number(i) + "){background:url(bg.png)}\n";
    // No element has any of the classes, so bg.png is not requested and no problem is reported.
    QTest::newRow("20,000 rules that need a class nobody has")
        << QByteArrayList{"page.html",
                          "<link rel=stylesheet href=s.css>" + QByteArray("<div>").repeated(300),
                          "s.css",
                          absentClasses,
                          "bg.png",
                          "x"}
        << QByteArrayList{"page.html"} << QByteArray("page.html s.css") << 0;
    // 600 rules times 2,000 elements is 1.2 million matches. The crawl stops at its limit and
    // reports one problem, but it has already found bg.png by then.
    QTest::newRow("600 rules that match every one of 2,000 elements")
        << QByteArrayList{"page.html",
                          "<link rel=stylesheet href=s.css>" + QByteArray("<i></i>").repeated(2000),
                          "s.css",
                          everyElement,
                          "bg.png",
                          "x"}
        << QByteArrayList{"page.html"} << QByteArray("page.html s.css bg.png") << 1;
    // The stylesheet appears once even though it imports itself twice, once with a query. The
    // query does not make the local file a second resource.
    QTest::newRow("a stylesheet importing itself")
        << QByteArrayList{"page.html",
                          "<link rel=stylesheet href=self.css>",
                          "self.css",
                          "@import 'self.css'; @import url(./self.css?again);"
                          "body { background: url(bg.png) }",
                          "bg.png",
                          "x"}
        << QByteArrayList{"page.html"} << QByteArray("page.html self.css bg.png") << 0;
    // Each page frames the other. Each file is crawled once, and in the expected order the framed
    // page's image comes before a.png.
    QTest::newRow("two pages framing each other")
        << QByteArrayList{"a.html", "<iframe src=b.html></iframe><img src=a.png>",
                          "b.html", "<iframe src=a.html></iframe><img src=b.png>",
                          "a.png",  "x",
                          "b.png",  "x"}
        << QByteArrayList{"a.html", "b.html"} << QByteArray("a.html b.html b.png a.png") << 0;
}

// Writes the listed files, crawls the pages, and compares the union of resources, the number of
// problems and their kind.
void PageCrawlTest::hostilePages()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArrayList, pages);
    QFETCH(QByteArray, expected);
    QFETCH(int, problems);
    QTemporaryDir temporary;
    const QByteArray root = bytes(temporary.path());
    // The loop stops at the last full pair, so an odd final entry would be skipped.
    for (qsizetype i = 0; i + 1 < files.size(); i += 2)
        writeTextFile(temporary.filePath(QString::fromUtf8(files[i])), files[i + 1]);
    QList<QByteArray> pagePaths;
    for (const QByteArray& page : pages)
        pagePaths.append(root + '/' + page);

    const PageCrawl crawl = crawlPages(pagePaths, PageOptions{root, {}});
    QByteArrayList found;
    for (const PageResource& resource : crawl.resources)
        found.append(resource.path.mid(root.size() + 1));
    QCOMPARE(found.join(' '), expected);
    // The number of problems must match exactly, and each problem must be a parse limit. No other
    // kind is allowed here.
    QCOMPARE(int(crawl.problems.size()), problems);
    for (const Problem& problem : crawl.problems)
        QCOMPARE(problem.kind, ProblemKind::ParseLimit);
    // In every row, each crawled page reaches every resource of the crawl. The two framing pages
    // each load the other and all four files.
    for (const CrawledPage& page : crawl.pages)
        QCOMPARE(page.resources.size(), crawl.resources.size());
}

// Builds two pages: one that goes past the nesting limit, and one that goes past the input size
// limit. It then checks which files each page still loads.
void PageCrawlTest::nestingLimitKeepsWhatLoads()
{
    // Beyond the limit: a styled div keeps its style, a template still hides its image, script
    // text is not read as tags, and a 50 MB page is read up to the input limit only.
    QTemporaryDir temporary;
    const QByteArray root = bytes(temporary.path());
    // Three elements per repeat, repeated HtmlNestingLimit times, put the tail of the page well
    // beyond the limit.
    const QByteArray deep = QByteArray("<div><p><span>").repeated(HtmlNestingLimit) +
                            "<div style=\"background:url(styled.png)\"><template><img "
                            "src=hidden.png></template><script>document.write('<div>"
                            "<img src=scripted.png>')</script><img src=after.png></div>";
    writeTextFile(temporary.filePath(QStringLiteral("deep.html")), deep);
    // Each repeat is 12 bytes, so the page is about 50 MiB, and late.png sits at its very end.
    QByteArray big = "<img src=early.png>" +
                     QByteArray("<p>Text</p>\n").repeated(50 * 1024 * 1024 / 12) +
                     "<img src=late.png>";
    writeTextFile(temporary.filePath(QStringLiteral("big.html")), big);
    // Frees the 50 MiB copy before the crawl runs.
    big.clear();
    // Every referenced file exists, so a missing entry in the result comes from the crawl's limits
    // and not from a missing file.
    for (const char* name :
         {"styled.png", "hidden.png", "scripted.png", "after.png", "early.png", "late.png"})
        writeTextFile(temporary.filePath(QString::fromLatin1(name)), "x");

    const PageCrawl crawl =
        crawlPages({root + "/deep.html", root + "/big.html"}, PageOptions{root, {}});
    QByteArrayList found;
    for (const PageResource& resource : crawl.resources)
        found.append(resource.path.mid(root.size() + 1));
    // A style attribute's image loads once the page is rendered, after what the markup loads.
    QCOMPARE(found.join(' '), QByteArray("deep.html after.png styled.png big.html early.png"));
    // Only the oversized page produces a problem, which names the page and the size it was read up
    // to. The deep page is handled without any.
    const QStringList problems = problemTexts(crawl.problems);
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].contains(QLatin1String("big.html")) &&
                 problems[0].contains(QLatin1String("4 MiB")),
             qPrintable(problems[0]));
}

void PageCrawlTest::inputsThatAreNoPlainText_data()
{
    // A content of "<fifo>" or "<socket>" creates a special file instead of writing bytes. Names
    // are raw bytes and need not be valid UTF-8.
    QTest::addColumn<QByteArrayList>("files"); // raw name, content ("<fifo>", "<socket>"), …
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QByteArray>("expected"); // the files, below the root
    QTest::addColumn<QByteArray>("problem");  // a word the one problem holds; empty: none

    // By default the crawl uses the whole input limit. The cut rows pass a smaller limit instead.
    const qint64 whole = PageInputLimit;
    // A FIFO is not a regular file and must not be read. A crawl that opened it for a blocking
    // read would wait for a writer that never comes. The problem text must hold the given word.
    QTest::newRow("FIFO as the page") << QByteArrayList{"page.html", "<fifo>"} << whole
                                      << QByteArray("page.html") << QByteArray("gewöhnliche");
    // A special file as a stylesheet is still listed but yields no references, and the crawl goes
    // on with the page's image.
    QTest::newRow("FIFO as a stylesheet")
        << QByteArrayList{"page.html", "<link rel=stylesheet href=s.css><img src=a.png>",
                          "s.css",     "<fifo>",
                          "a.png",     "x"}
        << whole << QByteArray("page.html s.css a.png") << QByteArray("gewöhnliche");
    QTest::newRow("FIFO as a frame")
        << QByteArrayList{"page.html", "<iframe src=f.html></iframe><img src=a.png>",
                          "f.html",    "<fifo>",
                          "a.png",     "x"}
        << whole << QByteArray("page.html f.html a.png") << QByteArray("gewöhnliche");
    QTest::newRow("socket as a stylesheet")
        << QByteArrayList{"page.html", "<link rel=stylesheet href=s.css>", "s.css", "<socket>"}
        << whole << QByteArray("page.html s.css") << QByteArray("gewöhnliche");
    // A "%E9" escape decodes to one byte that matches a Latin-1 file name, and "%c3%a9" decodes to
    // two bytes. Resource paths keep the raw bytes, and the stylesheet reached this way is still
    // read.
    QTest::newRow("Latin-1 names reached through percent-escapes, a stylesheet among them")
        << QByteArrayList{"page.html",
                          "<img src=\"caf%E9.png\"><img src=caf%c3%a9.png>"
                          "<link rel=stylesheet href=st%E9.css>",
                          "caf\xE9.png",
                          "x",
                          "caf\xC3\xA9.png",
                          "y",
                          "st\xE9.css",
                          "html { background: url(bg.png) }",
                          "bg.png",
                          "z"}
        << whole << QByteArray("page.html caf\xE9.png caf\xC3\xA9.png st\xE9.css bg.png")
        << QByteArray();
    // Each cut ends in a name that exists, so a reference made up from it would be found.
    const QByteArray sheet = "html { background: url(one.png) } body { background: url(two.png) }";
    // The limit ends the file right after "two.p". A file with that name exists, so a cut
    // reference that was still resolved would be found; the expected list shows it is not.
    QTest::newRow("stylesheet cut inside an unquoted url()")
        << QByteArrayList{"page.html", "<link rel=stylesheet href=s.css>",
                          "s.css",     sheet,
                          "one.png",   "x",
                          "two.p",     "x"}
        << qint64(sheet.indexOf("two.png") + 5) << QByteArray("page.html s.css one.png")
        << QByteArray("größer");
    // The leading comment only makes the sheet longer than the page that links it.
    const QByteArray imports = "/* longer than the page */ @import 'one.css'; @import 'two.css';";
    // The cut falls two bytes into "two.css", inside the string, and a file named "tw" exists to
    // catch a cut import.
    QTest::newRow("stylesheet cut inside an import's string")
        << QByteArrayList{"page.html", "<link rel=stylesheet href=s.css>",
                          "s.css",     imports,
                          "one.css",   "",
                          "tw",        ""}
        << qint64(imports.indexOf("two.css") + 2) << QByteArray("page.html s.css one.css")
        << QByteArray("größer");
    const QByteArray tags = "<img src=one.png><img src=\"two.png\">";
    // The page itself is cut inside a quoted attribute value. one.png comes before the cut and
    // still loads.
    QTest::newRow("page cut inside an attribute")
        << QByteArrayList{"page.html", tags, "one.png", "x", "two.p", "x"}
        << qint64(tags.indexOf("two.png") + 5) << QByteArray("page.html one.png")
        << QByteArray("größer");
    // The cut falls inside an inline style element, whose tag is in capitals, so the element's CSS
    // has to be read up to the cut as well.
    const QByteArray styled = "<img src=one.png><STYLE>a { background: url(two.png) }</style>";
    QTest::newRow("page cut inside a style element")
        << QByteArrayList{"page.html", styled, "one.png", "x", "two.p", "x"}
        << qint64(styled.indexOf("two.png") + 5) << QByteArray("page.html one.png")
        << QByteArray("größer");
}

// Builds the listed files, including FIFOs and sockets, crawls page.html with the row's input
// limit, and checks the files and the one expected problem.
void PageCrawlTest::inputsThatAreNoPlainText()
{
    QFETCH(QByteArrayList, files);
    QFETCH(qint64, limit);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, problem);
    QTemporaryDir temporary;
    const QByteArray root = bytes(temporary.path());
    // The socket descriptors stay open during the crawl, so the bound sockets still exist when the
    // crawl meets them.
    std::vector<int> sockets;
    for (qsizetype i = 0; i + 1 < files.size(); i += 2) {
        const QByteArray path = root + '/' + files[i];
        if (files[i + 1] == "<fifo>") {
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else if (files[i + 1] == "<socket>") {
            sockets.push_back(::socket(AF_UNIX, SOCK_STREAM, 0));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path needs room for the path plus a final zero byte. The zeroed address supplies
            // that byte once the check passes.
            QVERIFY(std::size_t(path.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
            QCOMPARE(
                ::bind(sockets.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
                0);
        } else {
            // Written by its bytes: a Latin-1 name is no valid text in a UTF-8 locale.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, files[i + 1].constData(), std::size_t(files[i + 1].size())),
                     ssize_t(files[i + 1].size()));
            ::close(fd);
        }
    }

    // The third PageOptions field is the input limit for this row.
    const PageCrawl crawl = crawlPages({root + "/page.html"}, PageOptions{root, {}, limit});
    // The sockets are closed only after the crawl, and the names are then unlinked by hand, as the
    // next comment explains.
    for (const int fd : sockets)
        ::close(fd);
    // QTemporaryDir removes only names that are text.
    for (qsizetype i = 0; i + 1 < files.size(); i += 2)
        ::unlink((root + '/' + files[i]).constData());
    QByteArrayList found;
    for (const PageResource& resource : crawl.resources)
        found.append(resource.path.mid(root.size() + 1));
    QCOMPARE(found.join(' '), expected);
    const QStringList problems = problemTexts(crawl.problems);
    // An empty problem column means the crawl must report nothing at all. Otherwise there is
    // exactly one problem, and it must contain the word.
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
    } else {
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.front().contains(QString::fromUtf8(problem)),
                 qPrintable(problems.front()));
    }
}

// Defines the test's main without a GUI application. The slot definitions below it still belong to
// the class declared above.
QTEST_GUILESS_MAIN(PageCrawlTest)
void PageCrawlTest::whatTheBrowserFetches_data()
{
    // Each page is index.html beside style.css; every file named anywhere exists, so only what
    // a browser fetches is found. Debian's headless Chromium fetched the same on the same
    // markup, but for two rows: as these files are no fonts, it also asked for r.woff once
    // r.woff2 failed to decode; and it laid out the tiny images and so loaded the last lazy
    // one too, where without layout only the first four images count as near the viewport.
    QTest::addColumn<QByteArray>("page");
    // The stylesheet text written as style.css next to the page. Rows without a link leave it
    // unused.
    QTest::addColumn<QByteArray>("css");
    // Local files are listed relative to the root, and third-party ones by their full URL.
    QTest::addColumn<QByteArray>("expected"); // what the page loads besides itself

    const QByteArray sheet = "<link rel=stylesheet href=style.css>";
    // The expected s.jpg means the slot came out at 400 pixels, which makes the 400w candidate big
    // enough.
    QTest::newRow("srcset with sizes takes the width the slot needs")
        << QByteArray("<img srcset='s.jpg 400w, m.jpg 800w, l.jpg 1600w' "
                      "sizes='(max-width: 600px) 100vw, 400px' src=f.jpg>")
        << QByteArray() << QByteArray("s.jpg");
    // wide.png being expected means the default viewport is at least 1000 pixels wide. A
    // print-only rule and a :hover rule never load their images.
    QTest::newRow("a rule's image only where its selector matches, print and hover never")
        << sheet + "<div class=hero>x</div><a href=#>y</a>"
        << QByteArray(".hero { background: url(hero.png) } .unused { background: url(no1.png) }"
                      "a:hover { background: url(no2.png) }"
                      "@media print { .hero { background: url(no3.png) } }"
                      "@media (min-width: 1000px) { a { background: url(wide.png) } }")
        << QByteArray("style.css hero.png wide.png");
    // p.a.b is more specific than .a, so only winner.png paints. Elements inside hidden or
    // display:none parents load nothing, even when a rule matches them.
    QTest::newRow("the cascade decides which image, and hidden parts load none")
        << sheet + "<p class='a b'>x</p><div hidden><span class=c>y</span></div>"
                   "<div style='display:none'><i class=c>z</i></div>"
        << QByteArray(".a { background: url(first.png) } p.a.b { background: url(winner.png) }"
                      ".c { background-image: url(hidden.png) }")
        << QByteArray("style.css winner.png");
    // Bold text in h1 loads the 700 face, and regular text loads the plain one. Its second src
    // replaces the first, and woff2 is the first readable format. Italic, Cyrillic-range and
    // unused faces draw no text, so they load nothing.
    QTest::newRow("a font only for the faces drawn text uses, in the first format read")
        << sheet + "<h1>Titel</h1><p>Text</p>"
        << QByteArray("body { font-family: 'Web Font', serif }"
                      "@font-face { font-family: 'Web Font'; src: url(r.eot);"
                      "  src: url(r.eot?#iefix) format('embedded-opentype'),"
                      "  url(r.woff2) format('woff2'), url(r.woff) format('woff') }"
                      "@font-face { font-family: 'Web Font'; font-weight: 700;"
                      "  src: url(b.woff2) format('woff2') }"
                      "@font-face { font-family: 'Web Font'; font-style: italic;"
                      "  src: url(i.woff2) format('woff2') }"
                      "@font-face { font-family: 'Web Font'; unicode-range: U+0400-04FF;"
                      "  src: url(cyrillic.woff2) format('woff2') }"
                      "@font-face { font-family: Unused; src: url(u.woff2) }")
        << QByteArray("style.css b.woff2 r.woff2");
    // The only text in this font is the ::before content, which still makes the font load.
    QTest::newRow("an icon font drawn by a pseudo-element's content")
        << sheet + "<span class='fa fa-home'></span>"
        << QByteArray(".fa { font-family: Icons } .fa-home::before { content: '\\f015' }"
                      "@font-face { font-family: Icons; src: url(icons.woff2) format('woff2') }")
        << QByteArray("style.css icons.woff2");
    // At the default screen, image-set takes the 1x candidate, one.png.
    QTest::newRow("image-set takes one candidate")
        << sheet + "<div class=x>x</div>"
        << QByteArray(".x { background-image: image-set('one.png' 1x, 'two.png' 2x) }")
        << QByteArray("style.css one.png");
    // The module main.mjs pulls in dep.mjs but not the import inside a comment. The inline module
    // script also loads its import, while noscript content and nomodule scripts load nothing.
    QTest::newRow("noscript in the head loads nothing, modules their imports, nomodule nothing")
        << QByteArray("<head><noscript><link rel=stylesheet href=nojs.css></noscript>"
                      "<script type=module src=main.mjs></script>"
                      "<script nomodule src=legacy.js></script></head>"
                      "<script type=module>import './inline.mjs';</script>")
        << QByteArray() << QByteArray("main.mjs dep.mjs inline.mjs");
    // Unlike local files, third-party URLs keep their query, so two queries are two requests.
    QTest::newRow("two queries of another host are two requests")
        << QByteArray("<script src='https://cdn.example.com/a.js?v=1'></script>"
                      "<script src='https://cdn.example.com/a.js?v=2'></script>")
        << QByteArray()
        << QByteArray("https://cdn.example.com/a.js?v=1 https://cdn.example.com/a.js?v=2");
    // Only the first four images count as near the viewport, so the lazy 3.png loads and the lazy
    // 5.png does not.
    QTest::newRow("lazy images near the top load, further down not")
        << QByteArray("<img src=1.png><img src=2.png><img src=3.png loading=lazy>"
                      "<img src=4.png><img src=5.png loading=lazy>")
        << QByteArray() << QByteArray("1.png 2.png 3.png 4.png");
}

void PageCrawlTest::whatTheBrowserFetches()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, css);
    QFETCH(QByteArray, expected);
    QTemporaryDir temporary;
    const QByteArray root = bytes(temporary.path());
    // The doctype puts the page in standards mode for every row.
    writeTextFile(temporary.filePath(QStringLiteral("index.html")), "<!DOCTYPE html>" + page);
    writeTextFile(temporary.filePath(QStringLiteral("style.css")), css);
    // main.mjs imports dep.mjs, and its second line is only a comment, so comment.mjs must not be
    // loaded.
    writeTextFile(temporary.filePath(QStringLiteral("main.mjs")),
                  "import { a } from './dep.mjs';\n// import './comment.mjs';\n");
    // Every name used in any row exists, so the only reason a file is missing from the result is
    // that the page does not fetch it.
    for (const char* name :
         {"s.jpg",   "m.jpg",       "l.jpg",      "f.jpg",     "hero.png",   "no1.png",
          "no2.png", "no3.png",     "wide.png",   "first.png", "winner.png", "hidden.png",
          "r.eot",   "r.woff2",     "r.woff",     "b.woff2",   "i.woff2",    "cyrillic.woff2",
          "u.woff2", "icons.woff2", "one.png",    "two.png",   "nojs.css",   "legacy.js",
          "dep.mjs", "comment.mjs", "inline.mjs", "1.png",     "2.png",      "3.png",
          "4.png",   "5.png"})
        writeTextFile(temporary.filePath(QString::fromLatin1(name)), "x");

    const PageCrawl crawl = crawlPages({root + "/index.html"}, PageOptions{root, {}});
    QByteArrayList found;
    for (const PageResource& resource : crawl.resources) {
        // The page itself is always the first resource, so it is left out of the comparison.
        if (resource.path != root + "/index.html")
            found.append(resource.isThirdParty() ? resource.path
                                                 : resource.path.mid(root.size() + 1));
    }
    QCOMPARE(found.join(' '), expected);
    // With every file present and nothing too large, the crawl must report no problem at all.
    QVERIFY2(crawl.problems.empty(), qPrintable(problemTexts(crawl.problems).join(u'\n')));
}

// Checks the order of the page's requests, each request's parent, the flags for blocking and
// render timing, where each request was discovered, and its priority.
void PageCrawlTest::requestsCarryTheirDiscovery()
{
    // The chain a waterfall needs: the page reveals the stylesheet and the head script halfway
    // or earlier, the stylesheet its import, the import the font once the page is rendered.
    QTemporaryDir temporary;
    const QByteArray root = bytes(temporary.path());
    // The stylesheet and the sync script sit in the head, the async script and the image come
    // after them, and the font only comes from the imported sheet.
    const QByteArray page = "<!DOCTYPE html><head><link rel=stylesheet href=a.css>"
                            "<script src=head.js></script><script async src=late.js></script>"
                            "</head><body><p>Text</p><img src=i.png></body>";
    writeTextFile(temporary.filePath(QStringLiteral("index.html")), page);
    writeTextFile(temporary.filePath(QStringLiteral("a.css")), "@import 'b.css';");
    writeTextFile(temporary.filePath(QStringLiteral("b.css")),
                  "p { font-family: F } @font-face { font-family: F; src: url(f.woff2) }");
    for (const char* name : {"head.js", "late.js", "i.png", "f.woff2"})
        writeTextFile(temporary.filePath(QString::fromLatin1(name)), "x");

    // Crawls the single page with the default screen.
    const PageCrawl crawl = crawlPages({root + "/index.html"}, PageOptions{root, {}});
    QCOMPARE(crawl.pages.size(), std::size_t(1));
    // The requests list follows the order a browser would send them, which is not the order the
    // files appear in the page.
    const std::vector<PageRequest>& requests = crawl.pages[0].requests;
    QByteArrayList names;
    for (const PageRequest& request : requests)
        names.append(crawl.resources[std::size_t(request.resource)].path.mid(root.size() + 1));
    QCOMPARE(names.join(' '), QByteArray("index.html a.css b.css head.js late.js i.png f.woff2"));
    // parent is the index of the request that revealed this one, with -1 for the page itself.
    struct Expected
    {
        int parent;
        bool renderBlocking;
        bool blocksParser;
        bool afterRender;
    };
    // a.css and b.css block rendering, and head.js blocks both rendering and the parser. late.js
    // is async and i.png is an image, so neither blocks. The font, with parent b.css, comes after
    // the render.
    const Expected expected[] = {{-1, false, false, false}, {0, true, false, false},
                                 {1, true, false, false},   {0, true, true, false},
                                 {0, false, false, false},  {0, false, false, false},
                                 {2, false, false, true}};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests[i].parent, expected[i].parent);
        QCOMPARE(requests[i].renderBlocking, expected[i].renderBlocking);
        QCOMPARE(requests[i].blocksParser, expected[i].blocksParser);
        QCOMPARE(requests[i].afterRender, expected[i].afterRender);
    }
    // Found where the page's bytes name them, not when the page has arrived whole.
    QCOMPARE(requests[1].discoveredAt, double(page.indexOf("<link")) / double(page.size()));
    // b.css is discovered only once a.css has fully arrived, so its discoveredAt is 1.0, the end
    // of its parent. a.css is found partway through the page: "<link" starts at offset 21, after
    // "<!DOCTYPE html><head>", so its value is 21 divided by the page's length.
    QCOMPARE(requests[2].discoveredAt, 1.0);
    // The parser-blocking head script gets high priority, the async one low, and the font loaded
    // after the render high.
    QCOMPARE(requests[3].priority, RequestPriority::High);
    QCOMPARE(requests[4].priority, RequestPriority::Low);
    QCOMPARE(requests[6].priority, RequestPriority::High);
}

// Crawls a page whose head stylesheet is missing and whose font's first source is missing. It
// checks that each failure stays a request, then runs that through the waterfall simulation.
void PageCrawlTest::missingFilesStillCostTheirRequest()
{
    // Debian's documentation names files its packages do not ship; Chromium asks for each,
    // waits for the 404 of a head stylesheet before it paints, and asks for a font's next
    // source only once the first one failed.
    QTemporaryDir temporary;
    const QByteArray root = bytes(temporary.path());
    writeTextFile(temporary.filePath(QStringLiteral("index.html")),
                  "<!DOCTYPE html><head><link rel=stylesheet href=gone.css>"
                  "<link rel=stylesheet href=a.css></head><body><p>Text</p></body>");
    writeTextFile(temporary.filePath(QStringLiteral("a.css")),
                  "p { font-family: F } @font-face { font-family: F; src: url(gone.woff2) "
                  "format('woff2'), url(f.woff) format('woff') }");
    // The font file is 3000 bytes, but the simulation below gives every file a size of 1000.
    writeTextFile(temporary.filePath(QStringLiteral("f.woff")), QByteArray(3000, 'x'));

    // The crawl lists the two missing files as problems but keeps a request for each of them.
    const PageCrawl crawl = crawlPages({root + "/index.html"}, PageOptions{root, {}});
    QCOMPARE(crawl.problems.size(), std::size_t(2));
    const std::vector<PageRequest>& requests = crawl.pages[0].requests;
    QByteArrayList names;
    for (const PageRequest& request : requests)
        names.append(request.isFile()
                         ? crawl.resources[std::size_t(request.resource)].path.mid(root.size() + 1)
                         : QByteArray("404"));
    // Requests that point to no file show up as "404" here. The missing font comes before f.woff,
    // its fallback.
    QCOMPARE(names.join(' '), QByteArray("index.html 404 a.css 404 f.woff"));
    // The 404 of the head stylesheet still blocks rendering, just as the stylesheet would.
    QVERIFY(requests[1].renderBlocking);
    // Parent 3 is the failed font request, so the fallback source is only sent after it.
    QCOMPARE(requests[4].parent, 3);
    // The page's resource list holds only the three existing files: the page, a.css and f.woff.
    QCOMPARE(crawl.pages[0].resources.size(), std::size_t(3)); // files only

    // The size callback gives every resource 1000 bytes. The options are read here as no rate
    // limit, a 100 ms round trip and HTTP/2, as the comment below uses them.
    const std::vector<Waterfall> waterfalls = simulatePages(
        crawl, [](int) { return qint64(1000); }, WaterfallOptions{0.0, 100.0, HttpVersion::Http2});
    const Waterfall& waterfall = waterfalls.front();
    // No rate limit: each request is its round trip. The page at 100 ms, the 404 of gone.css
    // and a.css at 200, the render then; the font's 404 at 300, its fallback at 400.
    QCOMPARE(waterfall.requests[1].endMs, 200.0);
    // The render waits for both head stylesheets, and both requests end at 200 ms.
    QCOMPARE(waterfall.firstRenderMs, 200.0);
    QCOMPARE(waterfall.requests[3].endMs, 300.0);
    QCOMPARE(waterfall.requests[4].startMs, 300.0);
    QCOMPARE(waterfall.loadMs, 400.0);
}

void PageCrawlTest::inlineHeadScriptsHoldTheParser_data()
{
    // Whether each stylesheet keeps the parser from the <body> (and so Blink in its tight
    // mode), as Chromium's waterfalls of Sphinx and MkDocs pages show: an inline script waits
    // for the stylesheets above it, and with them for what they import.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("expected"); // per stylesheet request, in order

    // a.css imports b.css, so two render-blocking stylesheet requests are listed, and neither
    // holds the parser.
    QTest::newRow("no inline script")
        << QByteArray("<link rel=stylesheet href=a.css>") << QByteArray("no no");
    // A script that sits below both stylesheets holds the parser for a.css and for b.css, which
    // a.css imports.
    QTest::newRow("an inline script below both")
        << QByteArray("<link rel=stylesheet href=a.css><script>var x = 1;</script>")
        << QByteArray("yes yes");
    // c.css comes after the script, so it does not hold the parser, even though it still blocks
    // rendering.
    QTest::newRow("above one of them")
        << QByteArray("<link rel=stylesheet href=a.css><script>var x = 1;</script>"
                      "<link rel=stylesheet href=c.css>")
        << QByteArray("yes yes no");
    // A module script is deferred and a script with only blank space has nothing to run, so
    // neither of them waits for the stylesheets.
    QTest::newRow("modules and empty scripts hold nothing")
        << QByteArray("<link rel=stylesheet href=a.css><script type=module>let x;</script>"
                      "<script> </script>")
        << QByteArray("no no");
}

// Puts the row's head markup in front of a small body and lists, for each render-blocking request
// in order, whether it also blocks the parser.
void PageCrawlTest::inlineHeadScriptsHoldTheParser()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, expected);
    QTemporaryDir temporary;
    const QByteArray root = bytes(temporary.path());
    writeTextFile(temporary.filePath(QStringLiteral("index.html")),
                  "<!DOCTYPE html><head>" + head + "</head><body><p>Text</p></body>");
    writeTextFile(temporary.filePath(QStringLiteral("a.css")), "@import 'b.css';");
    // b.css and c.css get a rule so they are real stylesheets without imports of their own.
    for (const char* name : {"b.css", "c.css"})
        writeTextFile(temporary.filePath(QString::fromLatin1(name)), "p { color: red }");

    const PageCrawl crawl = crawlPages({root + "/index.html"}, PageOptions{root, {}});
    QByteArrayList held;
    for (const PageRequest& request : crawl.pages[0].requests) {
        // Only render-blocking requests are listed, which skips the page itself.
        if (request.renderBlocking)
            held.append(request.blocksParser ? "yes" : "no");
    }
    QCOMPARE(held.join(' '), expected);
}

// Crawls a page under docs twice: once with docs as the root, where the crawl has to suggest the
// site folder, and once with the site as the root, where nothing is reported.
void PageCrawlTest::rootAboveThePage()
{
    // A page in a subfolder of its site refers to the site's root with "/": the one folder
    // above under which every such reference resolves is found.
    QTemporaryDir temporary;
    const QByteArray site = bytes(temporary.path()) + "/site";
    writeTextFile(QString::fromUtf8(site + "/docs/page.html"),
                  "<link rel=stylesheet href=/css/x.css><img src=/img/y.png><img src=local.png>");
    for (const char* name : {"/css/x.css", "/img/y.png", "/docs/local.png"})
        writeTextFile(QString::fromUtf8(site + name), "x");

    // With docs as the root, "/css/x.css" would resolve to docs/css, where no file exists.
    const PageCrawl guessed =
        crawlPages({site + "/docs/page.html"}, PageOptions{site + "/docs", {}});
    // The suggested root is the folder above the page under which both root-relative references
    // find their files.
    QCOMPARE(guessed.suggestedRoot, site);
    const QStringList guesses = problemTexts(guessed.problems);
    QVERIFY(!guesses.isEmpty());
    // The last problem text carries the suggestion as a ready "--root" option with the site path.
    QVERIFY2(guesses.last().contains(QString::fromUtf8("--root " + site)),
             qPrintable(guesses.last()));

    // Given the right root, no suggestion is made and no problem remains.
    const PageCrawl right = crawlPages({site + "/docs/page.html"}, PageOptions{site, {}});
    QVERIFY(right.suggestedRoot.isEmpty());
    QVERIFY2(right.problems.empty(), qPrintable(problemTexts(right.problems).join(u'\n')));
}

#include "tst_page_crawl.moc"
