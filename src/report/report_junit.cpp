// JUnit XML as CI servers read it (GitLab, Jenkins): one testsuite per part of the report, one
// testcase per file, a failure for each file over its budget and a testcase "Gesamt" for the
// total. A file that could not be read is an error, not a failure: it was not measured.

#include "report/report_document.h"

#include "report/markup_text.h"
#include "report/report_facts.h"

#include <QStringList>

#include <charconv>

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
    appendMarkup(out, text);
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
    appendMarkup(out, message);
    out += "</";
    out += element;
    out += ">\n";
}

} // namespace

void writeJunitReport(const ReportTable& rows, const ReportSettings& settings,
                      const LoadTotals& totals, const BudgetCheck& budgets, ReportOutput& out)
{
    const QByteArray base = currentFolderPrefix();
    QStringList totalFailures;
    for (const BudgetFinding& finding : budgets.findings) {
        if (finding.row < 0)
            totalFailures.append(finding.message);
    }
    // The files' findings come in the order of their rows and are met on the way.
    auto nextFinding = budgets.findings.begin();
    const QString unreadable = QStringLiteral("Die Datei konnte nicht gelesen werden.");

    const std::vector<ReportGroup> groups = reportGroups(rows);
    out << QByteArrayView("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<testsuites name=\"Ladeuhr\">\n");
    std::string suites;
    for (const ReportGroup& group : groups) {
        int failures = 0;
        int errors = 0;
        LoadTotals groupTotals;
        std::string cases;
        for (int index = group.first; index < group.end; ++index) {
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
            const auto firstFinding = nextFinding;
            while (nextFinding != budgets.findings.end() && nextFinding->row == index)
                ++nextFinding;
            if (row.length != NotMeasured && firstFinding == nextFinding) {
                cases += "/>\n";
                continue;
            }
            cases += ">\n";
            if (row.length == NotMeasured) {
                ++errors;
                appendFailure(cases, "error", QStringLiteral("Nicht lesbar"), unreadable);
            } else {
                ++failures;
                for (auto finding = firstFinding; finding != nextFinding; ++finding)
                    appendFailure(cases, "failure", QStringLiteral("Budget je Datei"),
                                  finding->message);
            }
            cases += "    </testcase>\n";
        }
        // The total is a case of its own, so a CI server lists it whether it failed or not.
        const bool lastGroup = &group == &groups.back();
        cases += "    <testcase classname=\"Ladeuhr\" name=\"Gesamt\"";
        appendSecondsAttribute(cases, lastGroup ? totals.seconds : groupTotals.seconds);
        if (lastGroup && !totalFailures.isEmpty()) {
            ++failures;
            cases += ">\n";
            for (const QString& message : totalFailures)
                appendFailure(cases, "failure", QStringLiteral("Gesamtbudget"), message);
            cases += "    </testcase>\n";
        } else {
            cases += "/>\n";
        }

        // A suite's head holds its sums, so its cases wait until they are all known.
        const int tests = group.end - group.first + 1;
        suites += "  <testsuite";
        appendTextAttribute(suites, "name", group.name);
        appendAttribute(suites, "tests", QByteArray::number(tests));
        appendAttribute(suites, "failures", QByteArray::number(failures));
        appendAttribute(suites, "errors", QByteArray::number(errors));
        appendAttribute(suites, "skipped", "0");
        appendSecondsAttribute(suites, groupTotals.seconds);
        suites += ">\n    <properties>\n      <property name=\"Verbindung\"";
        appendTextAttribute(suites, "value", connectionText(settings));
        suites += "/>\n      <property name=\"Verfügbarkeit\"";
        appendTextAttribute(suites, "value", QStringLiteral("%1 %").arg(settings.availability));
        suites += "/>\n    </properties>\n";
        suites += cases;
        suites += "  </testsuite>\n";
        out << QByteArrayView(suites.data(), qsizetype(suites.size()));
        suites.clear();
    }
    out << QByteArrayView("</testsuites>\n");
}
