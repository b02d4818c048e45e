#pragma once

// The report run in this process, for suites that hold something against its output.

#include "report/command_line.h"
#include "report/report.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

// What "ladeuhr --report ARGUMENTS..." writes on standard output; its messages go to `error`.
inline QByteArray reportOutput(const QList<QByteArray>& reportArguments,
                               const std::function<void(const QByteArray&)>& error)
{
    const CommandLine commandLine =
        parseCommandLine(QList<QByteArray>{"ladeuhr", "--report"} + reportArguments);
    QByteArray out;
    ReportStreams streams;
    streams.output = [&out](QByteArrayView bytes) {
        out.append(bytes);
        return true;
    };
    streams.error = error;
    runReport(commandLine.report, commandLine.paths, streams);
    return out;
}

// What "ladeuhr --report OPTIONS PATH" writes on standard output; its messages are dropped.
inline QByteArray reportOutput(const QStringList& options, const QByteArray& path)
{
    QList<QByteArray> arguments;
    for (const QString& option : options)
        arguments.append(option.toUtf8());
    arguments.append(path);
    return reportOutput(arguments, [](const QByteArray&) {});
}
