#include "core/settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

// Whether the file exists and is one that may be read: a regular file, reached directly or
// through links. Devices and FIFOs are never opened, so nothing there can block the start.
bool isReadableStore(const QString& path)
{
    const QFileInfo place(path);
    return place.exists() && place.isFile();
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
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + organisation + QLatin1Char('/') + application +
           QStringLiteral(".conf");
}

SettingsValues readSettingsFile(const QString& path, const QList<QString>& keys)
{
    SettingsValues values;
    if (!isReadableStore(path))
        return values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QByteArray content = file.read(MaximumFileSize);
    // A line cut by the limit is not a value.
    if (!file.atEnd()) {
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
    // Written beside the old file and renamed over it, so a crash or a full disk never leaves
    // half a store, and a link to the file stays a link.
    QSaveFile file(*place);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}
