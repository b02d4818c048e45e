#include "program_arguments.h"
#include "report/command_line.h"
#include "report/report.h"
#include "report/standard_output.h"
#include "report/terminal.h"
#include "window_handoff.h"

#include <cstdio>

namespace {

void writeTo(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The help and the version, with the exit code of a document: a failed write is an error.
int writeDocument(const QString& text)
{
    StandardOutput output;
    output.write(text.toUtf8());
    const int error = output.finish();
    if (error == 0)
        return 0;
    writeTo(stderr, QStringLiteral("ladeuhr: ") + outputErrorMessage(error) + QLatin1Char('\n'));
    return UsageOrUnreadable;
}

int report(const CommandLine& commandLine)
{
    StandardOutput output;
    ReportStreams streams;
    // A reader that has gone away (ladeuhr --report … | head) ends the output without a word;
    // any other failed write is said and counts.
    streams.output = [&output](QByteArrayView bytes) { return output.write(bytes); };
    streams.finishOutput = [&output] { return output.finish(); };
    streams.error = [](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    };
    streams.errorIsTerminal = standardErrorIsTerminal();
    // GitHub's runner names the file that collects a job's summaries.
    streams.stepSummaryPath = qgetenv("GITHUB_STEP_SUMMARY");
    return runReport(commandLine.report, commandLine.paths, streams);
}

} // namespace

int main(int argc, char* argv[])
{
    holdClosedStandardStreams();
    // The command line is read before any application object exists: the help, the version,
    // a usage error and the report need no display.
    const CommandLine commandLine = parseCommandLine(programArguments(argc, argv));
    switch (commandLine.mode) {
    case CommandLine::Mode::Help:
        return writeDocument(helpText());
    case CommandLine::Mode::ListProfiles:
        return writeDocument(profileListText());
    case CommandLine::Mode::Version:
        return writeDocument(versionText());
    case CommandLine::Mode::Error:
        writeTo(stderr, QStringLiteral("ladeuhr: ") + commandLine.error + QLatin1Char('\n') +
                            (commandLine.usageHelps ? usageText() : QString()));
        return UsageOrUnreadable;
    case CommandLine::Mode::Report:
        return report(commandLine);
    case CommandLine::Mode::Window:
        break;
    }
    return handOverToWindow(argv);
}
