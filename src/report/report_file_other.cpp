/*
 * Reports to a file where POSIX is missing: every write only appends to a buffer in memory, and
 * commit hands the whole document to QSaveFile in one go. open refuses an existing entry that is
 * neither a link nor a regular file; a missing name passes.
 */
#include "report/report_file.h"

#include "core/format/name_escape.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Without POSIX, QSaveFile does the work: a new file beside the old one, renamed over it.

ReportFile::ReportFile(QByteArray path)
    : path_(std::move(path))
{}

ReportFile::~ReportFile() = default;

// The error code is ignored, so every failure yields the same sentence without a reason.
QString ReportFile::failure(int) const
{
    return QStringLiteral("Die Datei '%1' konnte nicht geschrieben werden.")
        .arg(escapeName(path_, ControlEscape::All));
}

std::optional<QString> ReportFile::open()
{
    const QFileInfo info(QFile::decodeName(path_));
    if (info.exists() && !info.isSymLink() && !info.isFile())
        return QStringLiteral("'%1' ist keine gewöhnliche Datei und wird nicht überschrieben.")
            .arg(escapeName(path_, ControlEscape::All));
    return std::nullopt;
}

bool ReportFile::write(QByteArrayView bytes)
{
    // Nothing reaches the disk before commit, so a write never fails here.
    document_.append(bytes);
    return true;
}

std::optional<QString> ReportFile::commit()
{
    QSaveFile file(QFile::decodeName(path_));
    // Failing to open, writing fewer bytes than the buffer holds, or failing to commit all give
    // the same message.
    if (!file.open(QIODevice::WriteOnly) || file.write(document_) != document_.size() ||
        !file.commit())
        return failure(0);
    return std::nullopt;
}
