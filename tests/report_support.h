#pragma once

// The report run in this process, for suites that hold something against its output.

#include "report/command_line.h"
#include "report/report.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// What "ladeuhr --report OPTIONS PATH" writes on standard output; its messages are dropped.
inline QByteArray reportOutput(const QStringList& options, const QByteArray& path)
{
    QList<QByteArray> arguments{"ladeuhr", "--report"};
    for (const QString& option : options)
        arguments.append(option.toUtf8());
    arguments.append(path);
    const CommandLine commandLine = parseCommandLine(arguments);
    QByteArray out;
    ReportStreams streams;
    streams.output = [&out](QByteArrayView bytes) {
        out.append(bytes);
        return true;
    };
    streams.error = [](const QByteArray&) {};
    runReport(commandLine.report, commandLine.paths, streams);
    return out;
}
