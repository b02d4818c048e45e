#include "core/settings/settings_file.h"

#include "core/walk/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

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
    // Our own file holds four short lines. Whatever else a file at that place holds is not read:
    // a file of junk must not slow the start or the sliders. One byte more tells a cut file.
    std::optional<QByteArray> stored =
        smallRegularFile(QFile::encodeName(path), MaximumFileSize + 1);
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
    return replaceFileContent(QFile::encodeName(*place), content);
}
