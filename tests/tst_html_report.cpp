// The HTML report in a real browser: Debian's chromium opens the page headless, and its DOM
// and its screenshot show that the charts and the table are drawn, to scale and with every
// name as text. The page's own source must reach for nothing outside itself.

#include "core/format/name_escape.h"
#include "file_tree_support.h"
#include "report_support.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gumbo.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A parsed HTML document and the few questions the tests ask of it.
class Html
{
public:
    explicit Html(const QByteArray& text)
        : text_(text)
        , output_(gumbo_parse_with_options(&kGumboDefaultOptions, text_.constData(),
                                           std::size_t(text_.size())))
    {}
    ~Html() { gumbo_destroy_output(&kGumboDefaultOptions, output_); }
    Html(const Html&) = delete;
    Html& operator=(const Html&) = delete;

    // Every element whose tag name (as written, lower case) is `tag`, in document order.
    std::vector<const GumboNode*> elements(const QByteArray& tag) const
    {
        std::vector<const GumboNode*> found;
        const std::function<void(const GumboNode*)> visit = [&](const GumboNode* node) {
            if (node->type != GUMBO_NODE_ELEMENT)
                return;
            if (tagName(node) == tag)
                found.push_back(node);
            const GumboVector& children = node->v.element.children;
            for (unsigned i = 0; i < children.length; ++i)
                visit(static_cast<const GumboNode*>(children.data[i]));
        };
        visit(output_->root);
        return found;
    }

    // What the HTML5 parser found wrong with the text: nothing, in a valid document.
    unsigned parseErrors() const { return output_->errors.length; }

    static QByteArray tagName(const GumboNode* node)
    {
        if (node->v.element.tag != GUMBO_TAG_UNKNOWN)
            return gumbo_normalized_tagname(node->v.element.tag);
        GumboStringPiece piece = node->v.element.original_tag;
        gumbo_tag_from_original_text(&piece);
        return QByteArray(piece.data, qsizetype(piece.length)).toLower();
    }

    static QByteArray attribute(const GumboNode* node, const char* name)
    {
        const GumboAttribute* found = gumbo_get_attribute(&node->v.element.attributes, name);
        return found ? QByteArray(found->value) : QByteArray();
    }

    static QString text(const GumboNode* node)
    {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE)
            return QString::fromUtf8(node->v.text.text);
        if (node->type != GUMBO_NODE_ELEMENT)
            return QString();
        QString joined;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            joined += text(static_cast<const GumboNode*>(children.data[i]));
        return joined;
    }

    static std::vector<const GumboNode*> children(const GumboNode* node, GumboTag tag)
    {
        std::vector<const GumboNode*> found;
        const GumboVector& all = node->v.element.children;
        for (unsigned i = 0; i < all.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(all.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag)
                found.push_back(child);
        }
        return found;
    }

private:
    QByteArray text_;
    GumboOutput* output_;
};

// Runs the browser on the page; its standard output, or nothing when it failed.
QByteArray chromium(const QString& profile, const QStringList& arguments, const QString& page)
{
    QProcess browser;
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    // Nothing but the page: no first-run dialogs, updates or background connections.
    browser.start(QStringLiteral("chromium"),
                  QStringList{"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                              "--no-default-browser-check", "--disable-extensions",
                              "--disable-background-networking", "--disable-component-update",
                              "--disable-sync", "--hide-scrollbars",
                              "--force-device-scale-factor=1", "--user-data-dir=" + profile} +
                      arguments + QStringList{QUrl::fromLocalFile(page).toString()});
    if (!browser.waitForFinished(240000) || browser.exitCode() != 0)
        return {};
    return browser.readAllStandardOutput();
}

struct Page
{
    HostileSite site;
    QTemporaryDir folder;
    QString path;
    QJsonArray rows; // the same rows and totals as the JSON report has them
    QJsonObject totals;
    QByteArray source;

    Page()
    {
        const QStringList budgets{"--file-budget", "0:00:10", "--budget", "0:01:00"};
        source = reportOutput(budgets + QStringList{"--format", "html"}, site.root);
        const QJsonObject json =
            QJsonDocument::fromJson(
                reportOutput(budgets + QStringList{"--format", "json"}, site.root))
                .object();
        rows = json.value("rows").toArray();
        totals = json.value("totals").toObject();
        path = folder.filePath(QStringLiteral("bericht.html"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(source);
    }

    QByteArray relative(qsizetype row) const
    {
        return unescapeName(rows[row].toObject().value("path").toString());
    }
    double seconds(qsizetype row) const { return rows[row].toObject().value("seconds").toDouble(); }
};

// The rows that the chart shows: the slowest of those that take any time, slowest first.
std::vector<qsizetype> slowest(const Page& page)
{
    std::vector<qsizetype> order;
    for (qsizetype row = 0; row < page.rows.size(); ++row) {
        if (page.seconds(row) > 0.0)
            order.push_back(row);
    }
    std::stable_sort(order.begin(), order.end(), [&page](qsizetype a, qsizetype b) {
        return page.seconds(a) > page.seconds(b);
    });
    order.resize(std::min<std::size_t>(order.size(), 20));
    return order;
}

void requireChromium()
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed (./test installs it)");
}

} // namespace

class HtmlReportTest : public QObject
{
    Q_OBJECT

private slots:
    void standsAlone();
    void domInBrowser();
    void screenshot_data();
    void screenshot();
    void sortByClick_data();
    void sortByClick();
    void baselineInBrowser_data();
    void baselineInBrowser();
};

// The page parses without a single error, and nothing in it loads anything: no address, no
// file, no font, no frame.
void HtmlReportTest::standsAlone()
{
    Page page;
    const Html html(page.source);
    QVERIFY(page.source.startsWith("<!DOCTYPE html>\n<html lang=\"de\">"));
    QCOMPARE(html.parseErrors(), 0u);
    for (const char* tag : {"img", "link", "iframe", "object", "embed", "image", "use", "i"})
        QVERIFY2(html.elements(tag).empty(), tag);
    const std::vector<const GumboNode*> scripts = html.elements("script");
    QCOMPARE(scripts.size(), std::size_t(1));
    QVERIFY(Html::attribute(scripts.front(), "src").isEmpty());
    for (const QByteArray& tag : {QByteArray("a"), QByteArray("svg"), QByteArray("rect")}) {
        for (const GumboNode* node : html.elements(tag)) {
            QVERIFY(Html::attribute(node, "href").isEmpty());
            QVERIFY(Html::attribute(node, "src").isEmpty());
        }
    }
    QVERIFY(!page.source.contains("url("));
    QVERIFY(!page.source.contains("@import"));
    QCOMPARE(page.source.count("http"), page.source.count("http://www.w3.org/2000/svg"));
}

// The browser's DOM: one bar per slowest file, widths to scale, the table row by row with the
// names as text, the verdicts in words.
void HtmlReportTest::domInBrowser()
{
    requireChromium();
    Page page;
    QTemporaryDir profile;
    const QByteArray dom = chromium(profile.path(), {"--dump-dom"}, page.path);
    QVERIFY2(!dom.isEmpty(), "chromium gave no DOM");
    const Html html(dom);
    // A name that became markup would show up as an element of its own.
    QVERIFY(html.elements("img").empty());
    QVERIFY(html.elements("i").empty());

    std::vector<const GumboNode*> bars;
    for (const GumboNode* rect : html.elements("rect")) {
        if (Html::attribute(rect, "class") == "bar")
            bars.push_back(rect);
    }
    const std::vector<qsizetype> expected = slowest(page);
    QCOMPARE(bars.size(), expected.size());
    const double widest = Html::attribute(bars.front(), "width").toDouble();
    QCOMPARE(widest, 640.0);
    const std::vector<const GumboNode*> titles = html.elements("title");
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double width = Html::attribute(bars[i], "width").toDouble();
        QVERIFY2(qAbs(width - 640.0 * page.seconds(expected[i]) / page.seconds(expected[0])) <=
                     0.05,
                 qPrintable(QString::number(width)));
        // titles[0] is the page's own; then one per bar, the file's path.
        QCOMPARE(unescapeName(Html::text(titles[i + 1])), page.relative(expected[i]));
    }

    std::size_t typeBars = 0;
    for (const GumboNode* rect : html.elements("rect"))
        typeBars += Html::attribute(rect, "class") == "type-bar";
    // Documents, stylesheets, scripts, images, fonts and the rest.
    QCOMPARE(typeBars, std::size_t(6));

    const std::vector<const GumboNode*> tables = html.elements("table");
    QCOMPARE(tables.size(), std::size_t(1));
    const GumboNode* body = Html::children(tables.front(), GUMBO_TAG_TBODY).front();
    const std::vector<const GumboNode*> rows = Html::children(body, GUMBO_TAG_TR);
    QCOMPARE(qsizetype(rows.size()), page.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<const GumboNode*> cells = Html::children(rows[i], GUMBO_TAG_TD);
        QCOMPARE(cells.size(), std::size_t(5));
        const QJsonObject row = page.rows[qsizetype(i)].toObject();
        QCOMPARE(unescapeName(Html::text(cells[0])), page.relative(qsizetype(i)));
        QCOMPARE(Html::text(cells[1]).trimmed(), row.value("size_text").toString());
        QCOMPARE(Html::text(cells[3]).trimmed(), row.value("date_text").toString());
        QCOMPARE(Html::text(cells[4]).trimmed(), row.value("duration_text").toString());
    }

    QStringList verdicts;
    for (const GumboNode* item : html.elements("li"))
        verdicts.append(Html::attribute(item, "class") + ':' + Html::text(item));
    QCOMPARE(verdicts, (QStringList{"missed:✗ Budget je Datei 0:00:10 überschritten: 0:00:52",
                                    "missed:✗ Gesamtbudget 0:01:00 überschritten: " +
                                        page.totals.value("duration_text").toString()}));
}

void HtmlReportTest::screenshot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("bar");
    QTest::newRow("light") << QStringList{} << QColor(0xff, 0xff, 0xff) << QColor(0x25, 0x63, 0xeb);
    QTest::newRow("dark") << QStringList{"--force-dark-mode"} << QColor(0x0d, 0x11, 0x17)
                          << QColor(0x58, 0xa6, 0xff);
}

// What the browser paints: in the light and the dark theme, one bar per slowest file, each as
// long as its time says.
void HtmlReportTest::screenshot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QColor, background);
    QFETCH(QColor, bar);
    requireChromium();
    Page page;
    QTemporaryDir profile;
    const QString shot = page.folder.filePath(QStringLiteral("bild.png"));
    chromium(profile.path(),
             arguments + QStringList{"--screenshot=" + shot, "--window-size=1280,1400"}, page.path);
    const QImage image(shot);
    QVERIFY2(!image.isNull(), "chromium took no screenshot");
    QCOMPARE(image.pixelColor(2, 2), background);

    // Each bar is a band of lines whose run of the bar's colour is equally long.
    std::vector<int> lengths;
    bool inBar = false;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x)
            run += image.pixelColor(x, y) == bar;
        if (run > 0 && !inBar)
            lengths.push_back(run);
        inBar = run > 0;
    }
    // A bar narrower than a pixel may not show at all.
    const std::vector<qsizetype> expected = slowest(page);
    std::size_t visible = 0;
    while (visible < expected.size() &&
           640.0 * page.seconds(expected[visible]) / page.seconds(expected[0]) >= 1.5)
        ++visible;
    QVERIFY(visible >= 6);
    QVERIFY(lengths.size() >= visible && lengths.size() <= expected.size());
    for (std::size_t i = 0; i < visible; ++i) {
        const double width = 640.0 * page.seconds(expected[i]) / page.seconds(expected[0]);
        QVERIFY2(qAbs(lengths[i] - width) <= 1.5,
                 qPrintable(QStringLiteral("%1 px for %2").arg(lengths[i]).arg(width)));
    }
}

void HtmlReportTest::sortByClick_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Dauer, ascending") << 4 << 1;
    QTest::newRow("Größe, descending") << 1 << 2;
    QTest::newRow("Datei, ascending") << 0 << 1;
}

// The page's own script sorts the table by a click on a header; a second click reverses. The
// clicks come from a script that only the test's copy of the page has, after the page's own.
void HtmlReportTest::sortByClick()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    requireChromium();
    Page page;
    QByteArray clicked = page.source;
    const QByteArray click =
        "document.querySelectorAll(\"table.rows th\")[" + QByteArray::number(column) + "].click();";
    clicked.replace("</body>", "<script>" + click.repeated(clicks) + "</script>\n</body>");
    const QString path = page.folder.filePath(QStringLiteral("geklickt.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(clicked);
    file.close();
    QTemporaryDir profile;
    const QByteArray dom = chromium(profile.path(), {"--dump-dom"}, path);
    QVERIFY2(!dom.isEmpty(), "chromium gave no DOM");
    const Html html(dom);

    const GumboNode* table = html.elements("table").front();
    const std::vector<const GumboNode*> heads = Html::children(
        Html::children(Html::children(table, GUMBO_TAG_THEAD).front(), GUMBO_TAG_TR).front(),
        GUMBO_TAG_TH);
    const bool ascending = clicks % 2 == 1;
    QCOMPARE(Html::attribute(heads[std::size_t(column)], "aria-sort"),
             QByteArray(ascending ? "ascending" : "descending"));
    const std::vector<const GumboNode*> rows =
        Html::children(Html::children(table, GUMBO_TAG_TBODY).front(), GUMBO_TAG_TR);
    QCOMPARE(qsizetype(rows.size()), page.rows.size());
    QStringList names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GumboNode* cell = Html::children(rows[i], GUMBO_TAG_TD)[std::size_t(column)];
        names.append(Html::text(Html::children(rows[i], GUMBO_TAG_TD).front()));
        if (i == 0 || column == 0)
            continue;
        const GumboNode* before = Html::children(rows[i - 1], GUMBO_TAG_TD)[std::size_t(column)];
        const double previous = Html::attribute(before, "data-v").toDouble();
        const double current = Html::attribute(cell, "data-v").toDouble();
        QVERIFY(ascending ? previous <= current : previous >= current);
    }
    if (column == 0) {
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
    }
}

void HtmlReportTest::baselineInBrowser_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("grown");  // the colour of a missed budget
    QTest::addColumn<QString>("shrunk"); // the colour of a held one
    QTest::newRow("light") << QStringList{} << "rgb(179, 38, 30)"
                           << "rgb(17, 99, 41)";
    QTest::newRow("dark") << QStringList{"--force-dark-mode"} << "rgb(255, 123, 114)"
                          << "rgb(63, 185, 80)";
}

// The comparison with a baseline as the browser shows it: growth and shrinking in the verdicts'
// colours of the theme, a new file marked with a word that a black-and-white print keeps.
void HtmlReportTest::baselineInBrowser()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, grown);
    QFETCH(QString, shrunk);
    requireChromium();
    QTemporaryDir folder;
    const QString site = folder.filePath(QStringLiteral("site"));
    writeTextFile(site + "/a.css", QByteArray(3000, 'a'));
    writeTextFile(site + "/b.js", QByteArray(3000, 'b'));
    const QByteArray baseline = reportOutput({"--format", "json"}, bytes(site));
    const QString baselinePath = writeTextFile(folder.filePath("alt.json"), baseline);
    writeTextFile(site + "/a.css", QByteArray(5000, 'a'));
    writeTextFile(site + "/b.js", QByteArray(1000, 'b'));
    writeTextFile(site + "/c<i>.png", QByteArray(200, 'c'));
    QByteArray html = reportOutput({"--format", "html", "--baseline", baselinePath}, bytes(site));
    // The browser's own reading of each row, left in the DOM for --dump-dom.
    html.replace("</body>",
                 "<script>var r = [];"
                 "document.querySelectorAll('table.changes tbody tr').forEach(function (t) {"
                 "  r.push(t.className + '=' + getComputedStyle(t.cells[1]).color + '=' +"
                 "         t.cells[0].textContent); });"
                 "document.body.setAttribute('data-read', r.join(';'));</script></body>");
    const QString page = writeTextFile(folder.filePath("bericht.html"), html);
    QTemporaryDir profile;
    const QByteArray dom = chromium(profile.path(), arguments + QStringList{"--dump-dom"}, page);
    QVERIFY2(!dom.isEmpty(), "chromium gave no DOM");
    const Html parsed(dom);
    QVERIFY(parsed.elements("i").empty());
    const QString read = Html::attribute(parsed.elements("body").front(), "data-read");
    QCOMPARE(read.split(QLatin1Char(';')),
             (QStringList{"grown=" + grown + "=a.css", "shrunk=" + shrunk + "=b.js",
                          "added grown=" + grown + "=neuc<i>.png"}));
    QVERIFY(html.contains("@media print { .grown, .shrunk, .mark { print-color-adjust: exact;"));
}

QTEST_GUILESS_MAIN(HtmlReportTest)
#include "tst_html_report.moc"
