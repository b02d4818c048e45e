#include "report/report.h"

#include "core/budget/budget_file.h"
#include "core/format/name_escape.h"
#include "core/format/problem_text.h"
#include "report/given_path.h"
#include "report/report_budget.h"
#include "report/report_document.h"
#include "report/report_file.h"
#include "report/report_pages.h"
#include "report/report_rows.h"
#include "report/standard_output.h"
#include "report/step_summary.h"
#include "report/walk_progress.h"

#include <QString>

#include <algorithm>
#include <optional>

namespace {

std::optional<QString> writeReportFile(const ReportDocument& document, const ReportTarget& target)
{
    ReportFile file(target.path);
    if (std::optional<QString> error = file.open())
        return error;
    {
        ReportOutput out([&file](QByteArrayView bytes) { return file.write(bytes); });
        writeReport(document, target.format, out);
    }
    return file.commit();
}

} // namespace

int runReport(const ReportSettings& givenSettings, const QList<QByteArray>& paths,
              const ReportStreams& streams)
{
    // Every message may quote outside text; whatever slipped through unescaped still must not
    // steer the terminal or start a line of its own in a CI log.
    const auto sayError = [&streams](const QString& text) {
        streams.error(QByteArray("ladeuhr: ") + escapeControls(text).toUtf8() + '\n');
    };

    // A budget file that cannot be used is a usage error, found before anything is measured.
    std::optional<BudgetList> budgetFile;
    if (!givenSettings.budgetFile.isEmpty()) {
        std::variant<BudgetList, QString> read = readBudgetFile(givenSettings.budgetFile);
        if (const QString* error = std::get_if<QString>(&read)) {
            sayError(*error);
            return UsageOrUnreadable;
        }
        budgetFile = std::move(std::get<BudgetList>(read));
    }

    ReportPages pages;
    pages.crawl(givenSettings);
    // A page below the site's root refers to "/css/x.css" meaning the site's root: when one
    // folder above makes every such reference resolve, it is the root the user meant.
    ReportSettings settings = givenSettings;
    if (pages.active() && !settings.pageRootGiven && !pages.suggestedRoot().isEmpty()) {
        settings.pageRoot = pages.suggestedRoot();
        sayError(QStringLiteral("Hinweis: Die Verweise mit \"/\" führen erst unter '%1' zu "
                                "Dateien; das gilt als Stammordner (--root %1).")
                     .arg(escapeName(settings.pageRoot, ControlEscape::All)));
        pages = ReportPages();
        pages.crawl(settings);
    }
    // The baseline, like a budget file, is refused before the walk; an older one's paths are
    // named below this report's root where they lie there.
    const QByteArray root = pages.active() ? pages.root() : givenRoot(paths);
    std::optional<BaselineReport> baseline;
    if (!settings.baselineFile.isEmpty()) {
        std::variant<BaselineReport, QString> read = readBaseline(settings.baselineFile, root);
        if (const QString* error = std::get_if<QString>(&read)) {
            sayError(*error);
            return UsageOrUnreadable;
        }
        baseline = std::move(std::get<BaselineReport>(read));
    }
    WalkProgress progress(streams.error, streams.errorIsTerminal);
    ReportRows rows;
    for (const Problem& problem : pages.problems())
        rows.addProblem(problem);
    rows.take(
        pages.active() ? pages.localFiles() : paths, settings,
        [&progress](qsizetype entries, const QByteArray& folder) {
            progress.update(entries, folder);
        },
        [&progress](qint64 done, qint64 total) { progress.compressing(done, total); });
    if (pages.active())
        rows.setTypesByPath(pages.typesByPath());
    progress.finish();
    for (const Problem& problem : rows.problems())
        sayError(problemText(problem));
    pages.simulate(rows, settings);
    std::optional<BudgetOutcome> budgetOutcome;
    if (budgetFile)
        budgetOutcome = checkBudgets(*budgetFile, pages.measuredPages(rows));

    // Every row counts, as in the window with all rows selected.
    ReportDocument document{rows, settings, ReportTotals::of(rows)};
    document.budgets = checkBudgets(rows, settings, document.totals);
    document.root = root;
    if (pages.active()) {
        // A page is waited for until it has loaded, not for the sum of its files: the total
        // budget judges each page's load.
        std::erase_if(document.budgets,
                      [](const BudgetResult& budget) { return budget.kind == BudgetKind::Total; });
        document.verdicts = pages.loadVerdicts(settings);
        document.pageMode = true;
        document.pageRoot = pages.root();
        document.pages = pages.documentPages(rows);
    }
    if (budgetOutcome) {
        for (ReportVerdict& verdict : pages.verdicts(*budgetOutcome))
            document.verdicts.push_back(std::move(verdict));
        document.budgetFile = true;
        document.uncheckedTimings = budgetOutcome->uncheckedTimings;
        document.warnings = unmatchedPathMessages(*budgetOutcome);
    }
    if (baseline) {
        document.baseline = compareWithBaseline(*baseline, document);
        for (GrowthVerdict& growth : checkGrowth(*document.baseline, settings, pages.active()))
            document.verdicts.push_back(
                {growth.page, growth.text, growth.held, std::nullopt, std::move(growth)});
    }

    if (settings.standardOutput) {
        ReportOutput out(streams.output);
        writeReport(document, settings.format, out);
    }
    // A build job reads the exit code: a document cut short must not pass for a whole one. The
    // budgets are still judged, on what was measured.
    const int outputError = streams.finishOutput ? streams.finishOutput() : 0;
    if (outputError != 0)
        sayError(outputErrorMessage(outputError));
    // Every file from the one measurement; one that fails leaves the others to be written.
    bool fileFailed = false;
    for (const ReportTarget& target : settings.outputs) {
        if (const std::optional<QString> error = writeReportFile(document, target)) {
            sayError(*error);
            fileFailed = true;
        }
    }
    bool summaryFailed = false;
    const bool github = (settings.standardOutput && settings.format == ReportFormat::Github) ||
                        std::any_of(settings.outputs.begin(), settings.outputs.end(),
                                    [](const ReportTarget& target) {
                                        return target.format == ReportFormat::Github;
                                    });
    if (github && !streams.stepSummaryPath.isEmpty()) {
        if (const std::optional<QString> error =
                appendToSummary(streams.stepSummaryPath, githubSummary(document))) {
            sayError(*error);
            summaryFailed = true;
        }
    }
    for (const QString& message : budgetMessages(document.budgets, rows, settings, document.totals))
        sayError(message);
    bool overBudget = std::any_of(document.budgets.begin(), document.budgets.end(),
                                  [](const BudgetResult& budget) { return !budget.held; });
    for (const ReportVerdict& verdict : document.verdicts) {
        if (!verdict.held && !verdict.fromFile) {
            sayError(verdict.text);
            overBudget = true;
        }
    }
    if (budgetOutcome) {
        for (const BudgetVerdict& verdict : budgetOutcome->verdicts) {
            if (verdict.over)
                sayError(verdictMessage(verdict));
        }
        if (const QString note = uncheckedTimingsMessage(*budgetOutcome); !note.isEmpty())
            sayError(note);
        for (const QString& warning : document.warnings)
            sayError(warning);
        overBudget = overBudget || budgetOutcome->exceeded();
    }
    // A summary the job asked for and did not get is a failed write like any other.
    if (outputError != 0 || fileFailed || summaryFailed || !rows.problems().empty())
        return UsageOrUnreadable;
    return overBudget ? OverBudget : WithinBudget;
}
