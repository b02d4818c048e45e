// One German HTML5 page that stands alone: inline CSS and SVG, no file, font or address from
// anywhere else, so it can be mailed or archived as it is. A short script sorts the table; the
// page says everything without it.

#include "report/report_document.h"

#include "core/format/formatting.h"
#include "core/format/german_words.h"
#include "core/format/local_time.h"
#include "core/format/millisecond_duration.h"
#include "core/format/name_escape.h"
#include "core/program/version_text.h"
#include "core/rows/row_texts.h"
#include "report/markup_text.h"
#include "report/report_durations.h"
#include "report/report_facts.h"
#include "report/waterfall_chart.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows beyond this many go into closed sections of the same size: a browser parses them, but
// lays out only what is opened, so a list of a hundred thousand files opens at once.
constexpr int RowsPerSection = 1000;
// SlowestShown caps the bars of the slowest-files chart. ChartWidth is the SVG's width and
// BarSpace the length in pixels of the longest bar, which leaves room on its right for the value
// text. BarPitch is the vertical space each bar's group takes.
constexpr int SlowestShown = 20;
constexpr int ChartWidth = 960;
constexpr int BarSpace = 640;
constexpr int BarPitch = 40;
// Waterfall labels longer than this many bytes are cut down to their end in writeWaterfalls.
constexpr int WaterfallLabelBytes = 40;

// Colours are custom properties, set once for light and once under prefers-color-scheme: dark, so
// every rule below follows the reader's scheme without being written twice. The sticky header
// keeps the column names in view while scrolling and is made static for print. print-color-adjust
// keeps bar and verdict colours that a browser would otherwise drop when printing.
constexpr char Style[] = R"(
:root { color-scheme: light dark; --text: #1b1f24; --muted: #57606a; --back: #ffffff;
  --line: #d0d7de; --bar: #2563eb; --type-bar: #7c3aed; --held: #116329; --missed: #b3261e; }
@media (prefers-color-scheme: dark) {
  :root { --text: #e6edf3; --muted: #9da7b3; --back: #0d1117; --line: #30363d; --bar: #58a6ff;
    --type-bar: #bc8cff; --held: #3fb950; --missed: #ff7b72; } }
body { font-family: system-ui, sans-serif; color: var(--text); background: var(--back);
  margin: 2rem auto; max-width: 72rem; padding: 0 1rem; line-height: 1.4; }
h1 { margin-bottom: 0.25rem; }
.settings, .folder { color: var(--muted); margin: 0.2rem 0; overflow-wrap: anywhere; }
.total { font-size: 2.6rem; font-weight: 700; margin: 1rem 0 0; }
.total-detail { font-size: 1.3rem; margin: 0 0 1rem; }
.verdicts { list-style: none; padding: 0; }
.verdicts li { font-weight: 600; margin: 0.2rem 0; }
.held { color: var(--held); }
.missed { color: var(--missed); }
svg { max-width: 100%; height: auto; display: block; }
svg text { fill: var(--text); font-size: 13px; }
svg .value { fill: var(--muted); }
.bar, .type-bar { shape-rendering: crispEdges; }
.bar { fill: var(--bar); }
.type-bar { fill: var(--type-bar); }
table { border-collapse: collapse; width: 100%; margin: 0.5rem 0; }
th, td { border-bottom: 1px solid var(--line); padding: 0.2rem 0.5rem; text-align: right;
  white-space: nowrap; }
th:first-child, td:first-child { text-align: left; white-space: normal; overflow-wrap: anywhere; }
th { cursor: pointer; position: sticky; top: 0; background: var(--back); }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
summary { cursor: pointer; margin: 0.5rem 0; color: var(--muted); }
@media print {
  body { margin: 0; max-width: none; }
  th { position: static; }
  tr, svg g { break-inside: avoid; }
  .bar, .type-bar, .held, .missed { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
}
)";

// Only with a baseline, so that a report without one stays as it was. Growth in the colour of a
// missed budget, shrinking in that of a held one; a new file carries a word as well as a colour,
// which a printer in black and white keeps.
constexpr char BaselineStyle[] = R"(
.grown { color: var(--missed); }
.shrunk { color: var(--held); }
.mark { font-size: 0.8em; font-weight: 700; border: 1px solid currentColor; border-radius: 0.3em;
  padding: 0 0.3em; margin-right: 0.4em; }
.added .mark { color: var(--bar); }
.removed td:first-child { text-decoration: line-through; color: var(--muted); }
@media print { .grown, .shrunk, .mark { print-color-adjust: exact; -webkit-print-color-adjust: exact; } }
)";

// Beyond these the changes are summed, not listed: the table is for reading.
constexpr int ChangesShown = 1000;

// Sorts each table with class rows when a header is clicked or gets Enter; other tables, such as
// the baseline's changes, stay as written. A cell with data-v compares by that value, which the
// subtraction turns into a number; otherwise it compares by text. The first activation sorts
// ascending and the next descending. aria-sort drives both the arrow in the style and assistive
// tools, and appendChild moves the existing rows into their new order. Each closed section is a
// table of its own, so it sorts only its own rows.
constexpr char Script[] = R"(
document.querySelectorAll("table.rows").forEach(function (table) {
  var heads = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads, function (head, column) {
    head.tabIndex = 0;
    function sort() {
      var up = head.getAttribute("aria-sort") !== "ascending";
      var body = table.tBodies[0];
      var rows = Array.prototype.slice.call(body.rows);
      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute("aria-sort"); });
      head.setAttribute("aria-sort", up ? "ascending" : "descending");
      rows.sort(function (x, y) {
        var a = x.cells[column], b = y.cells[column], order;
        if (a.dataset.v !== undefined) order = a.dataset.v - b.dataset.v;
        else order = a.textContent < b.textContent ? -1 : a.textContent > b.textContent ? 1 : 0;
        return up ? order : -order;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    }
    head.addEventListener("click", sort);
    head.addEventListener("keydown", function (e) { if (e.key === "Enter") sort(); });
  });
});
)";

// Writes an SVG coordinate rounded to one decimal: 123.456 becomes 1234.56, rounds to 1235 and is
// written as 123.5.
void appendPixels(std::string& out, double value)
{
    appendNumber(out, std::round(value * 10.0) / 10.0);
}

// Writes the title, the settings line and the folder line. An empty folder is shown as "/", and
// every text reaches the page through appendMarkup or appendMarkupName.
void writeHeading(std::string& out, const ReportSettings& settings, const QByteArray& folder,
                  int rowCount)
{
    out += "<header>\n<h1>Ladezeiten</h1>\n<p class=\"settings\">";
    appendMarkup(out, settingsLine(settings));
    out += "</p>\n<p class=\"folder\">";
    appendMarkup(out, QStringLiteral("%1 im Ordner ").arg(fileCountText(rowCount)));
    if (folder.isEmpty())
        out += "/";
    else
        appendMarkupName(out, folder);
    appendMarkup(out, QStringLiteral(" · gemessen mit ") + programNameAndVersion());
    out += "</p>\n</header>\n";
}

// One item of the verdict list: a check mark with the held colour, or a cross with the missed
// colour, so the result can be read without colour too.
void appendVerdict(std::string& out, bool held, const QString& text)
{
    out += held ? "<li class=\"held\">&#10003; " : "<li class=\"missed\">&#10007; ";
    appendMarkup(out, text);
    out += "</li>\n";
}

// Maps a change to the classes in BaselineStyle. An added entry also counts as grown and a removed
// one as shrunk, so they take those colours; an unchanged entry gets no class.
const char* changeClass(Change change)
{
    switch (change) {
    case Change::Added:
        return "added grown";
    case Change::Removed:
        return "removed shrunk";
    case Change::Grown:
        return "grown";
    case Change::Shrunk:
        return "shrunk";
    case Change::Unchanged:
        break;
    }
    return "";
}

// Writes the baseline comparison: the summary sentence, a list of changed pages when there are
// any, and a table of the changes largestChanges picks with ChangesShown as its cap. The table's
// class is changes, not rows, so the sort script leaves it in the given order.
void writeBaseline(std::string& out, const BaselineDiff& diff)
{
    out += "<section class=\"baseline\">\n<h2>Gegenüber der Basis</h2>\n<p>";
    appendMarkup(out, baselineSummary(diff));
    out += "</p>\n";
    if (!diff.pages.empty()) {
        out += "<ul>\n";
        for (const PageChange& page : diff.pages) {
            out += "<li class=\"";
            out += changeClass(page.change);
            out += "\">";
            appendMarkupName(out, page.name);
            appendMarkup(out, QStringLiteral(": ") + pageChangeText(page));
            out += "</li>\n";
        }
        out += "</ul>\n";
    }
    const std::vector<const FileChange*> changed = largestChanges(diff, ChangesShown);
    if (!changed.empty()) {
        out += "<table class=\"changes\">\n<thead><tr><th scope=\"col\">Datei</th>"
               "<th scope=\"col\">Änderung</th><th scope=\"col\">Übertragen vorher</th>"
               "<th scope=\"col\">Übertragen jetzt</th></tr></thead>\n<tbody>\n";
        for (const FileChange* file : changed) {
            out += "<tr class=\"";
            out += changeClass(file->change);
            out += "\"><td>";
            // Only an added file gets the word mark, so it stays recognisable in print without
            // colour.
            if (file->change == Change::Added)
                out += "<span class=\"mark\">neu</span>";
            appendMarkupName(out, file->name);
            // End tags of td and tr are optional in HTML: each new cell closes the one before it,
            // and the next tr or the end of tbody closes the row.
            out += "<td>";
            appendMarkup(out, changeText(*file));
            out += "<td>";
            // A side without figures leaves its cell empty.
            if (file->before)
                appendBinarySize(out, double(file->before->transferBytes));
            out += "<td>";
            if (file->after)
                appendBinarySize(out, double(file->after->transferBytes));
            out += '\n';
        }
        out += "</tbody>\n</table>\n";
    }
    out += "</section>\n";
}

// Writes the total duration in large type, then size and file count. The transferred bytes are
// added only when a compression encoding is set.
void writeTotals(std::string& out, const ReportDocument& document)
{
    const ReportTotals& totals = document.totals;
    const ReportSettings& settings = document.settings;
    out += "<section class=\"totals\" aria-label=\"Gesamt\">\n<p class=\"total\">";
    appendMarkup(out, totalDurationText(totals, settings));
    out += "</p>\n<p class=\"total-detail\">";
    QString detail = QStringLiteral("für %1 in %2")
                         .arg(binarySize(totals.load.size.value()), fileCountText(totals.rows));
    if (settings.compression.encoding != ContentEncoding::None)
        detail += QStringLiteral(", übertragen %1").arg(binarySize(totals.transferBytes.value()));
    appendMarkup(out, detail);
    out += "</p>\n";
    const QStringList notes = documentNotes(document);
    // The verdict list is written only when it has content: option budgets first, then the
    // document's verdicts, then notes, which carry a warning sign and neither the held nor the
    // missed colour.
    if (!document.budgets.empty() || !document.verdicts.empty() || !notes.isEmpty()) {
        out += "<ul class=\"verdicts\">\n";
        for (const BudgetResult& budget : document.budgets) {
            appendVerdict(out, budget.held,
                          QStringLiteral("%1 %2 %3: %4")
                              .arg(budgetTitle(budget.kind), budgetLimitText(budget, settings),
                                   budget.held ? QStringLiteral("eingehalten")
                                               : QStringLiteral("überschritten"),
                                   budgetMeasuredText(budget, settings)));
        }
        for (const ReportVerdict& verdict : document.verdicts)
            appendVerdict(out, verdict.held, verdict.text);
        for (const QString& warning : notes) {
            out += "<li class=\"note\">&#9888; ";
            appendMarkup(out, warning);
            out += "</li>\n";
        }
        out += "</ul>\n";
    }
    out += "</section>\n";
}

// One bar for writeChart. The label goes into the SVG unescaped twice, in title and in text, so it
// must already be markup.
struct ChartBar
{
    std::string label; // markup already
    double value = 0.0;
    QString valueText;
};

// Draws horizontal bars scaled to the largest value, whose bar spans BarSpace pixels. Example:
// with a largest value of 4 s, a bar of 1 s gets 1 / 4 × 640 = 160 px, and its value text starts
// at 168. Within its BarPitch, each group puts the label's baseline at top + 14, the bar from top
// + 19 with height 14, and the value's baseline at top + 31. Twenty bars give a height of 20 × 40
// + 8 = 808. The heading is also the chart's accessible name.
void writeChart(std::string& out, const char* heading, const char* barClass,
                const std::vector<ChartBar>& bars)
{
    const double largest = std::max_element(bars.begin(), bars.end(), [](auto& a, auto& b) {
                               return a.value < b.value;
                           })->value;
    const int height = int(bars.size()) * BarPitch + 8;
    out += "<section>\n<h2>";
    out += heading;
    out += "</h2>\n<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" role=\"img\" "
           "aria-label=\"";
    out += heading;
    out += "\" width=\"" + std::to_string(ChartWidth) + "\" height=\"" + std::to_string(height) +
           "\" viewBox=\"0 0 " + std::to_string(ChartWidth) + ' ' + std::to_string(height) +
           "\">\n";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const int top = int(i) * BarPitch;
        // A largest value of zero gives every bar zero width instead of dividing by zero.
        const double width = largest > 0.0 ? bars[i].value / largest * BarSpace : 0.0;
        out += "<g><title>" + bars[i].label + "</title><text x=\"0\" y=\"" +
               std::to_string(top + 14) + "\">" + bars[i].label + "</text><rect class=\"";
        out += barClass;
        out += "\" x=\"0\" y=\"" + std::to_string(top + 19) + "\" width=\"";
        appendPixels(out, width);
        out += "\" height=\"14\"/><text class=\"value\" x=\"";
        appendPixels(out, width + 8.0);
        out += "\" y=\"" + std::to_string(top + 31) + "\">";
        appendMarkup(out, bars[i].valueText);
        out += "</text></g>\n";
    }
    out += "</svg>\n</section>\n";
}

// Charts the rows slowestRows picks, at most SlowestShown, each labelled with its path relative to
// the report's folder. The value text adds the size and, for a compressed row, the transferred
// bytes. With no rows there is no chart section at all.
void writeSlowestChart(std::string& out, const ReportTable& rows, const QByteArray& folder)
{
    std::vector<ChartBar> bars;
    for (int index : slowestRows(rows, SlowestShown)) {
        const FileRow& row = rows.row(index);
        ChartBar bar;
        appendMarkupName(bar.label, relativePath(row.path, folder));
        bar.value = row.seconds;
        bar.valueText = reportDurationText(row.seconds, rows.millisecondTexts()) +
                        QStringLiteral(" · ") + binarySize(double(row.length));
        if (rows.encoding(index) != ContentEncoding::None)
            bar.valueText +=
                QStringLiteral(", übertragen ") + binarySize(double(rows.transferBytes(index)));
        bars.push_back(std::move(bar));
    }
    if (!bars.empty())
        writeChart(out, "Die langsamsten Dateien", "bar", bars);
}

// Charts seconds and transferred bytes for each resource type, labelled with the type's word and
// its file count. Nothing is written when hasTypedRows is false.
void writeTypeChart(std::string& out, const ReportTotals& totals, bool milliseconds)
{
    if (!hasTypedRows(totals))
        return;
    std::vector<ChartBar> bars;
    for (const ResourceType type : totals.typesPresent()) {
        // Folders are rows of the list but no request a browser makes.
        if (type == ResourceType::Folder)
            continue;
        const TypeTotals& total = totals.type(type);
        ChartBar bar;
        appendMarkup(bar.label,
                     QStringLiteral("%1 (%2)").arg(resourceTypeWord(resourceTypeName(type)),
                                                   fileCountText(total.rows)));
        bar.value = total.seconds;
        bar.valueText = reportDurationText(total.seconds, milliseconds) + QStringLiteral(" · ") +
                        binarySize(total.transferBytes.value());
        bars.push_back(std::move(bar));
    }
    writeChart(out, "Nach Art der Dateien", "type-bar", bars);
}

// Every table start has the same five columns, so each closed section reads and sorts like the
// first.
void writeTableStart(std::string& out)
{
    out += "<table class=\"rows\">\n<thead><tr><th scope=\"col\">Datei</th>"
           "<th scope=\"col\">Größe</th><th scope=\"col\">Übertragen</th>"
           "<th scope=\"col\">Datum</th><th scope=\"col\">Dauer</th></tr></thead>\n<tbody>\n";
}

// Writes one row. Each numeric cell carries its raw value in data-v for the sort script, while its
// visible text is formatted, so the date column sorts by row.modified and not by the date text.
void writeRow(std::string& out, const ReportTable& rows, int index, const QByteArray& folder)
{
    const FileRow& row = rows.row(index);
    out += "<tr><td>";
    appendMarkupName(out, relativePath(row.path, folder));
    // A row that could not be read has no figures, as in the window, and sorts first.
    if (row.length == NotMeasured) {
        // Four empty cells keyed -1 keep the column count and give the script a number to compare.
        out += "<td data-v=\"-1\"><td data-v=\"-1\"><td data-v=\"-1\"><td data-v=\"-1\">\n";
        return;
    }
    const LocalTime modified = localTime(row.modified);
    out += "<td data-v=\"";
    appendNumber(out, row.length);
    out += "\">";
    // The table is the window's list: its size texts are the list's, "KB" and all.
    appendSizeText(out, row);
    out += "<td data-v=\"";
    const qint64 transfer = rows.transferBytes(index);
    appendNumber(out, transfer);
    out += "\">";
    appendFormatBytes(out, double(transfer), 1, false);
    out += "<td data-v=\"";
    appendNumber(out, row.modified);
    out += "\">";
    appendDateText(out, modified);
    out += "<td data-v=\"";
    appendNumber(out, row.seconds);
    out += "\">";
    appendReportDuration(out, row.seconds, rows.millisecondTexts());
    out += '\n';
}

// After the first RowsPerSection rows, each further block goes into its own details element with
// its own table. With 2500 rows, rows 1–1000 fill the open table. At index 1000 that table closes
// and "Zeilen 1001 bis 2000 von 2500" opens. At 2000 the table and that details close, since 2000
// > 1000, and "2001 bis 2500" opens. After the loop the table closes and, since 2500 > 1000, so
// does the last details. Exactly 1000 rows open no section.
void writeTable(std::string& out, const ReportTable& rows, const QByteArray& folder,
                ReportOutput& sink)
{
    out += "<section>\n<h2>Alle Dateien</h2>\n";
    writeTableStart(out);
    for (int index = 0; index < rows.count(); ++index) {
        if (index > 0 && index % RowsPerSection == 0) {
            const int last = std::min(index + RowsPerSection, rows.count());
            out += "</tbody>\n</table>\n";
            if (index > RowsPerSection)
                out += "</details>\n";
            out += "<details>\n<summary>";
            appendMarkup(out, QStringLiteral("Zeilen %1 bis %2 von %3")
                                  .arg(index + 1)
                                  .arg(last)
                                  .arg(rows.count()));
            out += "</summary>\n";
            writeTableStart(out);
        }
        writeRow(out, rows, index, folder);
        // Past 64 KiB the buffer, which still holds everything written before the table, goes to
        // the sink and starts over. writeHtmlReport writes the rest at the end, so the page keeps
        // its order while the buffer stays bounded for long lists.
        if (out.size() > 1 << 16) {
            sink << QByteArrayView(out.data(), qsizetype(out.size()));
            out.clear();
        }
    }
    out += "</tbody>\n</table>\n";
    if (rows.count() > RowsPerSection)
        out += "</details>\n";
    out += "</section>\n";
}

} // namespace

namespace {

// Each page's load: when each file is requested and arrives, and the two milestones.
bool anyLoaded(const std::vector<ReportPage>& pages)
{
    // True when at least one page has a load to show; it decides both the waterfall section and
    // whether its style is added.
    return std::any_of(pages.begin(), pages.end(),
                       [](const ReportPage& page) { return page.loaded; });
}

// For each loaded page, draws a waterfall of its requests, headed by the page's name and its two
// milestones. Pages that were not loaded are skipped, and with none loaded nothing is written.
void writeWaterfalls(std::string& out, const std::vector<ReportPage>& pages)
{
    if (!anyLoaded(pages))
        return;
    out += "<section>\n<h2>Ladeverlauf</h2>\n";
    for (const ReportPage& waterfall : pages) {
        if (!waterfall.loaded)
            continue;
        std::vector<WaterfallBar> bars;
        bars.reserve(waterfall.requests.size());
        // The page's folder with its trailing slash: for shop/index.html it is shop/. For a name
        // without a slash, lastIndexOf gives -1, so left(0) leaves it empty.
        const QByteArray folder = waterfall.name.left(waterfall.name.lastIndexOf('/') + 1);
        for (const ReportPageRequest& request : waterfall.requests) {
            WaterfallBar bar;
            // Beside the bars there is room for a name, not a path: the part below the page's
            // folder, and of a long one its end, which tells files apart.
            QByteArray name = request.name.startsWith(folder) && folder.size() > 1
                                  ? request.name.mid(folder.size())
                                  : request.name;
            // A name longer than WaterfallLabelBytes keeps its last WaterfallLabelBytes - 1 bytes
            // behind a prefix, so the end that tells files apart stays.
            if (name.size() > WaterfallLabelBytes)
                name = "\xE2\x80\xA6" + name.right(WaterfallLabelBytes - 1);
            appendMarkupName(bar.label, name);
            bar.kind = resourceTypeName(request.type);
            bar.startMs = request.startMs;
            bar.responseMs = request.responseMs;
            bar.endMs = request.endMs;
            // The detail gives start and end in milliseconds with one decimal and the connection
            // number; only a render-blocking request gets the note saying so.
            bar.detail =
                QStringLiteral("%1 – %2 ms, Verbindung %3%4")
                    .arg(germanFixed(request.startMs, 1), germanFixed(request.endMs, 1))
                    .arg(request.connection)
                    .arg(request.renderBlocking ? QStringLiteral(", blockiert die Darstellung")
                                                : QString());
            bars.push_back(std::move(bar));
        }
        // The milestones are held in milliseconds and are passed on divided by 1000, so 1250 ms
        // becomes 1.25.
        const QString heading =
            QStringLiteral("%1: Darstellung möglich nach %2 · Seite geladen nach %3")
                .arg(escapeName(waterfall.name, ControlEscape::All),
                     FormatDauerMillis(waterfall.firstRenderMs / 1000.0),
                     FormatDauerMillis(waterfall.loadMs / 1000.0));
        appendWaterfallChart(out, heading, bars, waterfall.firstRenderMs, waterfall.loadMs);
    }
    out += "</section>\n";
}

} // namespace

// Builds the page in one string and hands it to out at the end. Only writeTable flushes earlier,
// and its first flush carries every part written before the table.
void writeHtmlReport(const ReportDocument& document, ReportOutput& out)
{
    const ReportTable& rows = document.rows;
    // The folder that row paths are shown relative to: the rows' common folder when no root is
    // given, "/" as it is, and any other root with a slash added, so site becomes site/.
    const QByteArray folder = document.root.isEmpty() ? commonFolder(rows)
                              : document.root == "/"  ? document.root
                                                      : document.root + '/';
    std::string page = "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"color-scheme\" content=\"light dark\">\n"
                       "<title>Ladezeiten – Ladeuhr</title>\n<style>";
    page += Style;
    // The waterfall and baseline styles are added only when those sections will be written, so a
    // report without them keeps the base style alone.
    if (anyLoaded(document.pages))
        page += WaterfallChartStyle;
    if (document.baseline)
        page += BaselineStyle;
    page += "</style>\n</head>\n<body>\n";
    writeHeading(page, document.settings, folder, rows.count());
    writeTotals(page, document);
    if (document.baseline)
        writeBaseline(page, *document.baseline);
    writeWaterfalls(page, document.pages);
    writeSlowestChart(page, rows, folder);
    writeTypeChart(page, document.totals, rows.millisecondTexts());
    writeTable(page, rows, folder, out);
    // The script comes after every table, so querySelectorAll finds all of them when it runs
    // during parsing.
    page += "<script>";
    page += Script;
    page += "</script>\n</body>\n</html>\n";
    out << QByteArrayView(page.data(), qsizetype(page.size()));
}
