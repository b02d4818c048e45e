/*
 * Builds the argument list of a report run and runs it in this process, collecting its output,
 * messages and exit code in a RunResult instead of the real streams.
 */
#include "report_run_support.h"

#include "report/command_line.h"
#include "report/report.h"

#include <QtGlobal>

// Options {"-x"} and paths {"a"} give ladeuhr --report -x -- a. The "--" keeps a path that starts
// with a dash from being read as an option.
QList<QByteArray> reportArguments(const QStringList& options, const QList<QByteArray>& paths)
{
    QList<QByteArray> arguments{"ladeuhr", "--report"};
    for (const QString& option : options)
        arguments.append(option.toUtf8());
    arguments.append("--");
    arguments.append(paths);
    return arguments;
}

RunResult runWith(const QStringList& options, const QList<QByteArray>& paths,
                  const QByteArray& stepSummaryPath)
{
    const CommandLine commandLine = parseCommandLine(reportArguments(options, paths));
    if (commandLine.mode != CommandLine::Mode::Report)
        qFatal("not a report: %s", qPrintable(commandLine.error));
    RunResult result;
    ReportStreams streams;
    // Returning true tells the report that each write succeeded.
    streams.output = [&result](QByteArrayView bytes) {
        result.out.append(bytes);
        return true;
    };
    streams.error = [&result](const QByteArray& bytes) { result.err.append(bytes); };
    streams.stepSummaryPath = stepSummaryPath;
    result.code = runReport(commandLine.report, commandLine.paths, streams);
    return result;
}
