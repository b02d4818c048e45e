#pragma once

#include "report/report_output.h"
#include "report/report_settings.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The exit codes of a report run.
enum ReportExitCode {
    WithinBudget = 0,
    OverBudget = 1,
    // A usage error, or a path that could not be read; the rest is still reported. It wins
    // over OverBudget, since the figures are then incomplete.
    UsageOrUnreadable = 2
};

struct ReportStreams
{
    ReportOutput::Sink output;
    // Called once the document is written: the error number of a write of it that failed, or
    // 0. Unset, the document counts as delivered.
    std::function<int()> finishOutput;
    std::function<void(const QByteArray&)> error;
    bool errorIsTerminal = false;
    // A file that the GitHub format appends its Markdown summary to; none when empty.
    QByteArray stepSummaryPath;
};

// Measures the paths like one drop onto the window, writes the document in the chosen format,
// says on `error` what could not be read or written and which budgets are exceeded, and returns
// the exit code. It needs no display and touches no settings.
int runReport(const ReportSettings& settings, const QList<QByteArray>& paths,
              const ReportStreams& streams);
