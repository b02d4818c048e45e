#include "core/settings/settings_file.h"

#include "core/walk/file_descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Our own file holds four short lines. Whatever else a file at that place holds is not read:
// a file of junk must not slow the start or the sliders.
constexpr qint64 MaximumFileSize = 64 * 1024;

// Where the settings may be written, or nothing when the place must be left alone.
std::optional<QString> writablePlace(const QString& path)
{
    const QFileInfo place(path);
    if (place.isSymLink()) {
        // Empty for a dangling link and for a loop.
        const QString target = place.canonicalFilePath();
        if (target.isEmpty() || !QFileInfo(target).isFile())
            return std::nullopt;
        return target;
    }
    if (place.exists())
        return place.isFile() ? std::optional<QString>(path) : std::nullopt;
    const QFileInfo folder(place.absolutePath());
    if (folder.exists() && !folder.isDir())
        return std::nullopt;
    if (folder.isSymLink() && !folder.exists())
        return std::nullopt;
    return path;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

// Writes `content` to a new file beside `path` and renames it over `path`, so that a crash or a
// full disk never leaves half a store: every step is checked, and on any failure the old file
// stays as it was and the new one is removed.
bool replaceFile(const QString& path, QByteArrayView content)
{
    const QByteArray target = QFile::encodeName(path);
    // A store the user has made read-only is kept as it is, though its folder would allow the
    // rename.
    if (::access(target.constData(), W_OK) != 0 && errno != ENOENT)
        return false;
    QByteArray temporary = target + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return false;
    // The new file keeps the old one's permissions.
    struct stat old;
    const bool keptMode =
        ::stat(target.constData(), &old) != 0 || ::fchmod(file.get(), old.st_mode & 07777) == 0;
    if (!keptMode || !writeAll(file.get(), content) || ::fsync(file.get()) != 0 || !file.close() ||
        ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    // The rename reaches the disk with its folder; the new content is already there, so a
    // failure here loses nothing.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const FileDescriptor folderFile(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFile.get() >= 0)
        ::fsync(folderFile.get());
    return true;
}

// The first MaximumFileSize bytes and one more of the store at `path`: empty when there is no
// file, nothing when something is there that is not a regular file or cannot be read.
std::optional<QByteArray> storeContent(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // A FIFO or a device is passed by without opening it at all where it can be seen beforehand;
    // one swapped in after this look is caught on the descriptor.
    struct stat facts;
    if (::stat(native.constData(), &facts) != 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    if (!S_ISREG(facts.st_mode))
        return std::nullopt;
    // Non-blocking, so that opening a FIFO cannot hang the window.
    const FileDescriptor file(
        ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return std::nullopt;
    QByteArray content(MaximumFileSize + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < content.size()) {
        const ssize_t got =
            ::read(file.get(), content.data() + filled, std::size_t(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    content.truncate(filled);
    return content;
}

QString valueText(QString value)
{
    value = value.trimmed();
    // QSettings puts quotes around values with leading or trailing blanks.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString settingsFilePath(const QString& organisation, const QString& application)
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say: it would put the store
    // wherever the program happens to be started.
    QString folder = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (!folder.startsWith(QLatin1Char('/')))
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder + QLatin1Char('/') + organisation + QLatin1Char('/') + application +
           QStringLiteral(".conf");
}

std::optional<SettingsValues> readSettingsFile(const QString& path, const QList<QString>& keys)
{
    std::optional<QByteArray> stored = storeContent(path);
    if (!stored)
        return std::nullopt;
    QByteArray& content = *stored;
    SettingsValues values;
    // A line cut by the limit is not a value.
    if (content.size() > MaximumFileSize) {
        const qsizetype lastBreak = content.lastIndexOf('\n');
        content.truncate(lastBreak < 0 ? 0 : lastBreak);
    }

    QList<std::optional<QString>> found(keys.size());
    bool inGeneralSection = true;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGeneralSection = line == QLatin1String("[General]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGeneralSection || equals < 0)
            continue;
        const qsizetype keyIndex = keys.indexOf(line.left(equals).trimmed());
        // The last line of a key counts, as with QSettings.
        if (keyIndex >= 0)
            found[keyIndex] = valueText(line.mid(equals + 1));
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (found[i])
            values.append({keys[i], *found[i]});
    }
    return values;
}

bool writeSettingsFile(const QString& path, const SettingsValues& values)
{
    const std::optional<QString> place = writablePlace(path);
    if (!place)
        return false;
    if (!QDir().mkpath(QFileInfo(*place).absolutePath()))
        return false;

    QByteArray content = "[General]\n";
    for (const auto& [key, value] : values) {
        QString line = key + QLatin1Char('=') + value;
        // One value, one line, whatever a caller hands in.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '));
        content += line.toUtf8() + '\n';
    }
    // Written beside the link's target and renamed over it, so that the link stays a link.
    return replaceFile(*place, content);
}
