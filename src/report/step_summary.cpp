#include "report/step_summary.h"

#include "core/format/name_escape.h"
#include "core/walk/file_system.h"
#include "report/standard_output.h"

std::optional<QString> appendToSummary(const QByteArray& path, QByteArrayView bytes)
{
    const auto failed = [&path](int error) {
        return QStringLiteral("Die Zusammenfassung '%1' konnte nicht geschrieben werden: %2.")
            .arg(escapeName(path, ControlEscape::All), writeErrorReason(error));
    };
    // The runner makes the file before the step starts, so it is never created here: a missing
    // file or a dangling link is a wrong variable, not a place to write. Not blocking, so that a
    // FIFO cannot hold the open until some reader comes.
    const auto notRegular = [&path] {
        return QStringLiteral("Die Zusammenfassung '%1' ist keine gewöhnliche Datei.")
            .arg(escapeName(path, ControlEscape::All));
    };
    const AppendResult appended = appendToExistingFile(path, bytes);
    switch (appended.problem) {
    case AppendProblem::None:
        return std::nullopt;
    case AppendProblem::NotRegular:
        return notRegular();
    case AppendProblem::Failed:
        break;
    }
    return failed(appended.error);
}
