#include "report/step_summary.h"

#include "core/format/name_escape.h"
#include "report/standard_output.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    // ENXIO: a FIFO without a reader.
    if (fd < 0)
        return errno == ENXIO || errno == EISDIR ? notRegular() : failed(errno);
    struct stat facts = {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(fd);
        return notRegular();
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step =
            ::write(fd, bytes.data() + written, std::size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        written += step;
    }
    if (::close(fd) != 0)
        return failed(errno);
    return std::nullopt;
}
