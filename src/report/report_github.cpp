// GitHub's workflow commands: one annotation line per file and per total over a budget, and a
// warning for each path that could not be read. A value may not hold a line break, and a
// property may not hold the ":" and "," that end it, so those are written as GitHub decodes
// them. The step summary is Markdown, where every name is shown as plain text.

#include "report/report_document.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/format/problem_text.h"
#include "core/rows/row_texts.h"
#include "report/markup_text.h"
#include "report/report_durations.h"
#include "report/report_facts.h"

namespace {

constexpr int SlowestInSummary = 10;
constexpr int ChangesInSummary = 10;

void appendCommandText(std::string& out, QByteArrayView text, bool property)
{
    for (const char c : text) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        case ':':
            out += property ? "%3A" : ":";
            break;
        case ',':
            out += property ? "%2C" : ",";
            break;
        default:
            out += c;
        }
    }
}

void appendCommand(std::string& out, const char* command, const QByteArray* file,
                   const QString& message)
{
    out += "::";
    out += command;
    out += ' ';
    if (file) {
        out += "file=";
        // A control character would reach the log raw: the runner decodes only its own escapes.
        appendCommandText(out, QByteArrayView(escapedNameBytes(*file, ControlEscape::All)), true);
        out += ',';
    }
    out += "title=Ladeuhr::";
    appendCommandText(out, QByteArrayView(escapeControls(message).toUtf8()), false);
    out += '\n';
}

// Markdown shows a name as text when the HTML characters are references and every other ASCII
// punctuation mark is escaped with a backslash (a "|" would end a table cell, a "*" start
// emphasis).
void appendMarkdownText(std::string& out, QByteArrayView utf8)
{
    for (const char c : utf8) {
        if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
            appendMarkup(out, QByteArrayView(&c, 1));
        else if ((c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
                 (c >= '{' && c <= '~'))
            out.append({'\\', c});
        else
            out += c;
    }
}

// The program's own texts (sizes, durations, profile names) hold nothing Markdown would read.
void appendMarkdown(std::string& out, const QString& text)
{
    out += text.toUtf8().toStdString();
}

// The comparison with the baseline: its sums, each page's milestones and the largest changes.
void appendBaseline(std::string& out, const BaselineDiff& diff)
{
    out += "### Gegenüber der Basis\n\n";
    appendMarkdown(out, baselineSummary(diff));
    out += "\n\n";
    if (!diff.pages.empty()) {
        out += "| Seite | Änderung |\n| --- | --- |\n";
        for (const PageChange& page : diff.pages) {
            out += "| ";
            appendMarkdownText(out,
                               QByteArrayView(escapedNameBytes(page.name, ControlEscape::All)));
            out += " | ";
            appendMarkdown(out, pageChangeText(page));
            out += " |\n";
        }
        out += '\n';
    }
    const std::vector<const FileChange*> largest = largestChanges(diff, ChangesInSummary);
    if (largest.empty())
        return;
    out += "| Datei | Änderung | Übertragen vorher | Übertragen jetzt |\n"
           "| --- | --- | ---: | ---: |\n";
    for (const FileChange* file : largest) {
        out += "| ";
        appendMarkdownText(out, QByteArrayView(escapedNameBytes(file->name, ControlEscape::All)));
        out += file->change == Change::Added ? " | 🆕 " : " | ";
        appendMarkdown(out, changeText(*file));
        out += " | ";
        if (file->before)
            appendMarkdown(out, binarySize(double(file->before->transferBytes)));
        out += " | ";
        if (file->after)
            appendMarkdown(out, binarySize(double(file->after->transferBytes)));
        out += " |\n";
    }
    out += '\n';
}

} // namespace

void writeMarkdownReport(const ReportDocument& document, ReportOutput& out)
{
    out << githubSummary(document);
}

void writeGithubReport(const ReportDocument& document, ReportOutput& out)
{
    const ReportTable& rows = document.rows;
    const QByteArray base = currentFolderPrefix();
    std::string lines;
    for (const BudgetFinding& finding :
         budgetFindings(document.budgets, rows, document.settings, document.totals)) {
        if (finding.row < 0) {
            appendCommand(lines, "error", nullptr, finding.message);
            continue;
        }
        const QByteArray path = relativePath(rows.row(finding.row).path, base);
        appendCommand(lines, "error", &path, finding.message);
    }
    for (const ReportVerdict& verdict : document.verdicts) {
        if (!verdict.held)
            appendCommand(lines, "error", nullptr, verdict.text);
    }
    for (const Problem& problem : rows.problems())
        appendCommand(lines, "warning", nullptr, problemText(problem));
    for (const QString& warning : document.warnings)
        appendCommand(lines, "warning", nullptr, warning);
    out << QByteArrayView(lines.data(), qsizetype(lines.size()));
}

QByteArray githubSummary(const ReportDocument& document)
{
    const ReportTable& rows = document.rows;
    const ReportSettings& settings = document.settings;
    std::string out = "## Ladeuhr: Ladezeiten\n\n";
    appendMarkdown(out, settingsLine(settings));
    out += "\n\n**";
    appendMarkdown(out, totalsLine(document.totals, settings));
    out += "**\n\n";
    if (!document.budgets.empty()) {
        out += "| Budget | Grenze | Gemessen | Ergebnis |\n| --- | ---: | ---: | --- |\n";
        for (const BudgetResult& budget : document.budgets) {
            out += "| ";
            appendMarkdown(out, budgetTitle(budget.kind));
            out += " | ";
            appendMarkdown(out, budgetLimitText(budget, settings));
            out += " | ";
            appendMarkdown(out, budgetMeasuredText(budget, settings));
            out += budget.held ? " | ✅ eingehalten |\n" : " | ❌ überschritten |\n";
        }
        out += '\n';
    }
    // A budget file's verdicts name pages, which are outside input: plain text, one a line.
    bool listed = false;
    for (const ReportVerdict& verdict : document.verdicts) {
        if (verdict.held)
            continue;
        out += "- ❌ ";
        appendMarkdownText(out, QByteArrayView(escapeControls(verdict.text).toUtf8()));
        out += '\n';
        listed = true;
    }
    for (const QString& warning : document.warnings) {
        out += "- ⚠️ ";
        appendMarkdownText(out, QByteArrayView(escapeControls(warning).toUtf8()));
        out += '\n';
        listed = true;
    }
    if (listed)
        out += '\n';
    if (document.baseline)
        appendBaseline(out, *document.baseline);
    const std::vector<int> slowest = slowestRows(rows, SlowestInSummary);
    if (!slowest.empty()) {
        // The transfer size has a column of its own only where it differs from the size.
        const bool compressed = settings.compression.encoding != ContentEncoding::None;
        out += compressed
                   ? "### Die langsamsten Dateien\n\n| Datei | Größe | Übertragen | Dauer |\n"
                     "| --- | ---: | ---: | ---: |\n"
                   : "### Die langsamsten Dateien\n\n| Datei | Größe | Dauer |\n"
                     "| --- | ---: | ---: |\n";
        for (int index : slowest) {
            const FileRow& row = rows.row(index);
            out += "| ";
            appendMarkdownText(out, QByteArrayView(escapedNameBytes(rowName(document, index),
                                                                    ControlEscape::All)));
            out += " | ";
            appendMarkdown(out, binarySize(double(row.length)));
            if (compressed) {
                out += " | ";
                appendMarkdown(out, binarySize(double(rows.transferBytes(index))));
            }
            out += " | ";
            appendMarkdown(out, reportDurationText(row.seconds, rows.millisecondTexts()));
            out += " |\n";
        }
        out += '\n';
    }
    return QByteArray(out.data(), qsizetype(out.size()));
}
