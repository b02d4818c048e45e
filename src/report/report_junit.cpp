// JUnit XML as CI servers read it (GitLab, Jenkins): one testsuite per part of the report, one
// testcase per file, a failure for each file over its budget and a testcase "Gesamt" for the
// total. A file that could not be read is an error, not a failure: it was not measured.

#include "report/report_document.h"

#include "core/format/name_escape.h"
#include "report/markup_text.h"
#include "report/report_facts.h"

#include <QStringList>

#include <charconv>
#include <map>
#include <utility>

namespace {

void appendAttribute(std::string& out, const char* name, QByteArrayView value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out.append(value.data(), std::size_t(value.size()));
    out += '"';
}

std::string markup(const QString& text)
{
    std::string out;
    appendXmlText(out, text);
    return out;
}

std::string markupName(const QByteArray& name)
{
    std::string out;
    appendMarkupName(out, name);
    return out;
}

void appendTextAttribute(std::string& out, const char* name, const QString& text)
{
    const std::string value = markup(text);
    appendAttribute(out, name, QByteArrayView(value.data(), qsizetype(value.size())));
}

// A row's time with the digits the JSON report gives it, in the single precision it is kept in
// (totals in double precision), but never with an exponent: the schema's decimal has none.
template <typename Seconds> void appendSecondsAttribute(std::string& out, Seconds seconds)
{
    char digits[512];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed);
    const qsizetype length = result.ec == std::errc() ? qsizetype(result.ptr - digits) : 0;
    appendAttribute(out, "time", length > 0 ? QByteArrayView(digits, length) : "0");
}

void appendFailure(std::string& out, const char* element, const QString& type,
                   const QString& message)
{
    out += "      <";
    out += element;
    appendTextAttribute(out, "type", type);
    appendTextAttribute(out, "message", message);
    out += '>';
    appendXmlText(out, message);
    out += "</";
    out += element;
    out += ">\n";
}

} // namespace

void writeJunitReport(const ReportDocument& document, ReportOutput& out)
{
    const ReportTable& rows = document.rows;
    const ReportSettings& settings = document.settings;
    const QByteArray base = currentFolderPrefix();
    const std::vector<BudgetFinding> findings =
        budgetFindings(document.budgets, rows, settings, document.totals);
    std::vector<std::pair<QString, QString>> totalFailures; // type and message
    // Each row's findings, by row: in page mode a file can be a case of several pages.
    std::multimap<int, const BudgetFinding*> fileFindings;
    for (const BudgetFinding& finding : findings) {
        if (finding.row < 0)
            totalFailures.emplace_back(budgetTitle(finding.kind), finding.message);
        else
            fileFindings.emplace(finding.row, &finding);
    }
    const QString unreadable = QStringLiteral("Die Datei konnte nicht gelesen werden.");

    const std::vector<ReportGroup> groups = reportGroups(document);
    const QStringList notes = documentNotes(document);
    out << QByteArrayView("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<testsuites name=\"Ladeuhr\">\n");
    std::string suites;
    for (const ReportGroup& group : groups) {
        int failures = 0;
        int errors = 0;
        LoadTotals groupTotals;
        std::string cases;
        for (const int index : group.rows) {
            const FileRow& row = rows.row(index);
            groupTotals.add(row);
            const QByteArray path = relativePath(row.path, base);
            const qsizetype slash = path.lastIndexOf('/');
            cases += "    <testcase";
            const std::string folder = slash < 0 ? std::string(".") : markupName(path.left(slash));
            appendAttribute(cases, "classname",
                            QByteArrayView(folder.data(), qsizetype(folder.size())));
            const std::string name = markupName(path);
            appendAttribute(cases, "name", QByteArrayView(name.data(), qsizetype(name.size())));
            appendSecondsAttribute(cases, row.length == NotMeasured ? 0.0f : row.seconds);
            const auto [firstFinding, endFinding] = fileFindings.equal_range(index);
            if (row.length != NotMeasured && firstFinding == endFinding) {
                cases += "/>\n";
                continue;
            }
            cases += ">\n";
            if (row.length == NotMeasured) {
                ++errors;
                appendFailure(cases, "error", QStringLiteral("Nicht lesbar"), unreadable);
            } else {
                ++failures;
                for (auto finding = firstFinding; finding != endFinding; ++finding)
                    appendFailure(cases, "failure", budgetTitle(finding->second->kind),
                                  finding->second->message);
            }
            cases += "    </testcase>\n";
        }
        // The total is a case of its own, so a CI server lists it whether it failed or not. The
        // options' budgets hold for the whole report and go with the last part; a budget file's
        // verdicts go with their page.
        const bool lastGroup = &group == &groups.back();
        std::vector<std::pair<QString, QString>> failed;
        if (lastGroup)
            failed = totalFailures;
        for (const ReportVerdict& verdict : document.verdicts) {
            if (!verdict.held && !verdict.fromGrowth &&
                (verdict.group == group.name || (lastGroup && verdict.group.isEmpty())))
                failed.emplace_back(QStringLiteral("Budgetdatei"), verdict.text);
        }
        cases += "    <testcase classname=\"Ladeuhr\" name=\"Gesamt\"";
        appendSecondsAttribute(cases, lastGroup && groups.size() == 1 ? document.totals.load.seconds
                                                                      : groupTotals.seconds);
        if (!failed.empty()) {
            ++failures;
            cases += ">\n";
            for (const auto& [type, message] : failed)
                appendFailure(cases, "failure", type, message);
            cases += "    </testcase>\n";
        } else {
            cases += "/>\n";
        }
        // Each growth budget is a case of its own, held or not, so a CI server shows how the
        // change since the baseline stood; they go with the last part, as the totals do.
        int growthCases = 0;
        for (const ReportVerdict& verdict : document.verdicts) {
            if (!lastGroup || !verdict.fromGrowth)
                continue;
            ++growthCases;
            cases += "    <testcase classname=\"Ladeuhr\"";
            QString name = verdict.fromGrowth->title;
            if (!verdict.fromGrowth->page.isEmpty())
                name +=
                    QStringLiteral(" ") + escapeName(verdict.fromGrowth->page, ControlEscape::All);
            appendTextAttribute(cases, "name", name);
            if (verdict.held) {
                cases += "/>\n";
                continue;
            }
            ++failures;
            cases += ">\n";
            appendFailure(cases, "failure", verdict.fromGrowth->title, verdict.text);
            cases += "    </testcase>\n";
        }

        // A suite's head holds its sums, so its cases wait until they are all known.
        const int tests = int(group.rows.size()) + 1 + growthCases;
        suites += "  <testsuite";
        const std::string suiteName = markupName(group.name);
        appendAttribute(suites, "name",
                        QByteArrayView(suiteName.data(), qsizetype(suiteName.size())));
        appendAttribute(suites, "tests", QByteArray::number(tests));
        appendAttribute(suites, "failures", QByteArray::number(failures));
        appendAttribute(suites, "errors", QByteArray::number(errors));
        appendAttribute(suites, "skipped", "0");
        appendSecondsAttribute(suites, groupTotals.seconds);
        suites += ">\n    <properties>\n      <property name=\"Verbindung\"";
        appendTextAttribute(suites, "value", connectionText(settings));
        suites += "/>\n      <property name=\"Verfügbarkeit\"";
        appendTextAttribute(suites, "value", QStringLiteral("%1 %").arg(settings.availability));
        suites += "/>\n";
        if (settings.compression.encoding != ContentEncoding::None) {
            suites += "      <property name=\"Kompression\"";
            appendTextAttribute(suites, "value", compressionText(settings));
            suites += "/>\n";
        }
        suites += "    </properties>\n";
        suites += cases;
        // Problems and warnings fail no test of their own, so they are told where a CI server
        // shows a suite's messages.
        if (lastGroup && !notes.isEmpty()) {
            suites += "    <system-err>";
            appendXmlText(suites, notes.join(QLatin1Char('\n')));
            suites += "</system-err>\n";
        }
        suites += "  </testsuite>\n";
        out << QByteArrayView(suites.data(), qsizetype(suites.size()));
        suites.clear();
    }
    out << QByteArrayView("</testsuites>\n");
}
