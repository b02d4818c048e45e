#pragma once

// A report run in this process, as the command line starts it, with its output, its messages
// and its exit code caught.

#include <QByteArray>
#include <QList>
#include <QStringList>

struct RunResult
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The raw arguments of `ladeuhr --report OPTIONS -- PATHS`.
QList<QByteArray> reportArguments(const QStringList& options, const QList<QByteArray>& paths);

// Runs `ladeuhr --report OPTIONS -- PATHS`; a command line that is no report ends the test run.
// The GitHub format appends its summary to `stepSummaryPath` when one is given.
RunResult runWith(const QStringList& options, const QList<QByteArray>& paths,
                  const QByteArray& stepSummaryPath = {});
