#include "core/settings/settings_store.h"

#include "core/format/rounding.h"
#include "core/settings/settings_file.h"
#include "core/transfer/connection_presets.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

QString storeFile()
{
    return settingsFilePath(QLatin1String(SettingsOrganisation),
                            QLatin1String(SettingsApplication));
}

constexpr int HeldSettingsQuietMs = 500;

// The keys the store keeps; anything else in the file is left behind at the next write.
QList<QString> keptKeys()
{
    return {QLatin1String(TransferRateSetting.key),
            QLatin1String(AvailabilitySetting.key),
            QLatin1String(TopKey),
            QLatin1String(LeftKey),
            QLatin1String(WidthKey),
            QLatin1String(HeightKey),
            QLatin1String(ConnectionKey),
            QLatin1String(CompressionKey),
            QLatin1String(PageModeKey),
            QLatin1String(ColumnWidthsKey)};
}

// Values waiting for a quiet moment (storeSettingSoon), in the order they were first set.
QMutex heldMutex;
SettingsValues held;
QPointer<QTimer> heldTimer;

void putValue(SettingsValues& values, const QString& key, const QString& value)
{
    auto it = std::find_if(values.begin(), values.end(),
                           [&key](const auto& entry) { return entry.first == key; });
    if (it != values.end())
        it->second = value;
    else
        values.append({key, value});
}

void writeChanges(const SettingsValues& changes)
{
    const QString path = storeFile();
    QList<QString> keys = keptKeys();
    for (const auto& change : changes) {
        if (!keys.contains(change.first))
            keys.append(change.first);
    }
    // A store that cannot be read is not written either: the write would drop every other key.
    const std::optional<SettingsValues> stored = readSettingsFile(path, keys);
    if (!stored)
        return;
    SettingsValues values = *stored;
    for (const auto& change : changes)
        putValue(values, change.first, change.second);
    // A store that cannot be written leaves the program running on its defaults.
    writeSettingsFile(path, values);
}

} // namespace

void SetEinstellung(const QString& key, const QString& value)
{
    const QMutexLocker lock(&heldMutex);
    // What is held goes out with this write, so that an older held value of the same key can
    // never land after this one.
    SettingsValues changes;
    changes.swap(held);
    putValue(changes, key, value);
    writeChanges(changes);
}

void storeSettingSoon(const QString& key, const QString& value)
{
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        SetEinstellung(key, value);
        return;
    }
    {
        const QMutexLocker lock(&heldMutex);
        putValue(held, key, value);
    }
    if (!heldTimer) {
        // Dies with the application, which writes what is held on its way out.
        heldTimer = new QTimer(application);
        heldTimer->setSingleShot(true);
        heldTimer->setInterval(HeldSettingsQuietMs);
        QObject::connect(heldTimer, &QTimer::timeout, application, &writeHeldSettings);
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         &writeHeldSettings);
    }
    heldTimer->start();
}

void storeSettingSoon(const QString& key, qint64 value)
{
    storeSettingSoon(key, QString::number(value));
}

void writeHeldSettings()
{
    const QMutexLocker lock(&heldMutex);
    if (held.isEmpty())
        return;
    SettingsValues changes;
    changes.swap(held);
    writeChanges(changes);
}

void SetEinstellung(const QString& key, qint64 value)
{
    SetEinstellung(key, QString::number(value));
}

QString GetEinstellung(const QString& key, const QString& defaultValue)
{
    // Whoever reads the store reads it with everything set so far.
    writeHeldSettings();
    const std::optional<SettingsValues> values = readSettingsFile(storeFile(), {key});
    return !values || values->isEmpty() ? defaultValue : values->first().second;
}

QString GetEinstellung(const QString& key, qint64 defaultValue)
{
    return GetEinstellung(key, QString::number(defaultValue));
}

double leadingNumber(const QString& text)
{
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && (text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('\t') ||
                          text[pos] == QLatin1Char('\n') || text[pos] == QLatin1Char('\r')))
        ++pos;

    const qsizetype start = pos;
    auto isDigit = [&](qsizetype i) {
        return i < size && text[i].unicode() >= u'0' && text[i].unicode() <= u'9';
    };
    if (pos < size && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-')))
        ++pos;
    bool digits = false;
    while (isDigit(pos)) {
        ++pos;
        digits = true;
    }
    if (pos < size && text[pos] == QLatin1Char('.')) {
        ++pos;
        while (isDigit(pos)) {
            ++pos;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    qsizetype end = pos;
    if (pos < size && (text[pos] == QLatin1Char('e') || text[pos] == QLatin1Char('E'))) {
        qsizetype exponent = pos + 1;
        if (exponent < size &&
            (text[exponent] == QLatin1Char('+') || text[exponent] == QLatin1Char('-')))
            ++exponent;
        if (isDigit(exponent)) {
            while (isDigit(exponent))
                ++exponent;
            end = exponent;
        }
    }
    bool ok = false;
    const double number = text.mid(start, end - start).toDouble(&ok);
    // An exponent too large for a double is no position either.
    return ok ? number : 0.0;
}

int readSliderPosition(const SliderSetting& setting)
{
    const QString text =
        GetEinstellung(QLatin1String(setting.key), qint64(setting.defaultPosition));
    const double position = roundHalfEven(leadingNumber(text));
    if (!(position >= setting.minimum && position <= setting.maximum))
        return setting.defaultPosition;
    return static_cast<int>(position);
}

qint64 readStoredCoordinate(const char* key)
{
    const QString text = GetEinstellung(QLatin1String(key), AbsentCoordinate).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Our own writer stores whole twips; anything that is not a number at all means "no
    // position", and a number beyond any screen is out of range anyway.
    if (!ok || !(value > -1e15 && value < 1e15))
        return AbsentCoordinate;
    return static_cast<qint64>(roundHalfEven(value));
}

QString readConnectionName()
{
    const ConnectionPreset* preset =
        findConnectionPreset(GetEinstellung(QLatin1String(ConnectionKey), QString()).trimmed());
    return preset ? preset->name : QString();
}

ContentEncoding readCompression()
{
    const QString stored = GetEinstellung(QLatin1String(CompressionKey), QString()).trimmed();
    for (const ContentEncoding encoding :
         {ContentEncoding::Gzip, ContentEncoding::Brotli, ContentEncoding::Zstd}) {
        if (stored == QLatin1String(encodingName(encoding)))
            return encoding;
    }
    return ContentEncoding::None;
}

bool readPageMode()
{
    return GetEinstellung(QLatin1String(PageModeKey), qint64(0)).trimmed() == QLatin1String("1");
}
