#include "report/step_summary.h"

#include "core/format/name_escape.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QString> appendToSummary(const QByteArray& path, QByteArrayView bytes)
{
    const auto failed = [&path](int error) {
        return QStringLiteral("Die Zusammenfassung '%1' konnte nicht geschrieben werden: %2")
            .arg(escapeName(path, ControlEscape::All),
                 QString::fromLocal8Bit(std::strerror(error)));
    };
    // Not blocking: a FIFO would otherwise hold the open until some reader came.
    const int fd =
        ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return failed(errno);
    struct stat facts = {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(fd);
        return QStringLiteral("Die Zusammenfassung '%1' ist keine gewöhnliche Datei.")
            .arg(escapeName(path, ControlEscape::All));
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
