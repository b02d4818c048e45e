#include "report/report_file.h"

#include "core/format/name_escape.h"
#include "report/standard_output.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands at `path` already, as far as it forbids putting a report there; nothing when
// the name is free, a regular file or a link (which is replaced, never followed).
std::optional<QString> occupied(const QByteArray& path)
{
    struct stat facts;
    if (::lstat(path.constData(), &facts) != 0 || S_ISREG(facts.st_mode) || S_ISLNK(facts.st_mode))
        return std::nullopt;
    const QString shown = escapeName(path, ControlEscape::All);
    if (S_ISDIR(facts.st_mode))
        return QStringLiteral("'%1' ist ein Ordner; --output braucht eine Datei.").arg(shown);
    return QStringLiteral("'%1' ist keine gewöhnliche Datei und wird nicht überschrieben.")
        .arg(shown);
}

} // namespace

ReportFile::ReportFile(QByteArray path)
    : path_(std::move(path))
{}

ReportFile::~ReportFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
}

QString ReportFile::failure(int error) const
{
    return QStringLiteral("Die Datei '%1' konnte nicht geschrieben werden: %2.")
        .arg(escapeName(path_, ControlEscape::All), writeErrorReason(error));
}

std::optional<QString> ReportFile::open()
{
    if (std::optional<QString> error = occupied(path_))
        return error;
    const qsizetype slash = path_.lastIndexOf('/');
    // A hidden name, so that a file manager or a web server's listing never shows half a report.
    QByteArray temporary = path_.left(slash + 1) + '.' + path_.mid(slash + 1) + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT)
        return QStringLiteral("Die Datei '%1' konnte nicht geschrieben werden: ihr Ordner fehlt.")
            .arg(escapeName(path_, ControlEscape::All));
    if (descriptor < 0)
        return failure(errno);
    descriptor_ = descriptor;
    temporary_ = temporary;
    // mkostemp makes the file private; a report gets the permissions of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(descriptor_, 0666 & ~mask) != 0)
        return failure(errno);
    return std::nullopt;
}

bool ReportFile::write(QByteArrayView bytes)
{
    while (error_ == 0 && !bytes.isEmpty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), std::size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            error_ = written < 0 ? errno : EIO;
        else
            bytes = bytes.sliced(written);
    }
    return error_ == 0;
}

std::optional<QString> ReportFile::commit()
{
    if (error_ != 0)
        return failure(error_);
    const int descriptor = std::exchange(descriptor_, -1);
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0)
        return failure(errno);
    // Something put in the name's place meanwhile is refused like one found there at the start.
    if (std::optional<QString> error = occupied(path_))
        return error;
    if (::rename(temporary_.constData(), path_.constData()) != 0)
        return failure(errno);
    temporary_.clear();
    return std::nullopt;
}
