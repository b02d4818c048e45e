/*
 * Writes the report to standard output while remembering the first error. write flushes after
 * every chunk so that a failure shows at once, and after an error it refuses any further writes.
 * finish closes the stream and returns that error, but treats a closed pipe as success.
 * writeErrorReason and outputErrorMessage turn an error number into German text.
 */
#include "report/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool StandardOutput::write(QByteArrayView bytes)
{
    if (error_ != 0)
        return false;
    const auto size = static_cast<std::size_t>(bytes.size());
    // errno is cleared so that a value left by an earlier call is not taken for this failure. A
    // failure that sets no errno is recorded as EIO.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
}

int StandardOutput::finish()
{
    // Some file systems tell of a failed write only when the file is closed.
    if (error_ == 0) {
        errno = 0;
        // The close is skipped after an error, so the first error number is the one reported.
        if (std::fclose(stdout) != 0)
            error_ = errno != 0 ? errno : EIO;
    }
    return error_ == EPIPE ? 0 : error_;
}

QString writeErrorReason(int error)
{
    QString reason;
    switch (error) {
    case ENOENT:
        reason = QStringLiteral("die Datei gibt es nicht");
        break;

    case ENOSPC:
        reason = QStringLiteral("kein Platz mehr auf dem Datenträger");
        break;
    case EDQUOT:
        reason = QStringLiteral("das Kontingent auf dem Datenträger ist erschöpft");
        break;
    case EFBIG:
        reason = QStringLiteral("die Datei wäre zu groß");
        break;
    case EBADF:
        reason = QStringLiteral("die Standardausgabe ist geschlossen");
        break;
    case EROFS:
        reason = QStringLiteral("das Dateisystem ist nur lesbar");
        break;
    case EACCES:
    case EPERM:
        reason = QStringLiteral("keine Berechtigung");
        break;
    case EIO:
        reason = QStringLiteral("Ein-/Ausgabefehler");
        break;
    default:
        // The system's own words are English here; the number identifies the error anyway.
        reason = QStringLiteral("Fehler %1 (%2)")
                     .arg(error)
                     .arg(QString::fromLocal8Bit(std::strerror(error)));
        break;
    }
    return reason;
}

QString outputErrorMessage(int error)
{
    return QStringLiteral("Die Ausgabe konnte nicht vollständig geschrieben werden: %1.")
        .arg(writeErrorReason(error));
}
