#include "test_support.h"

#include "utility/message_box.h"
#include "utility/settings_store.h"
#include "utility/shell_open.h"

#include <QDir>
#include <QSettings>

SettingsSandbox::SettingsSandbox()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
}

SettingsSandbox::~SettingsSandbox()
{
    // Leave nothing pointing at the folder that is about to go.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QDir::temp().filePath(QStringLiteral("ladeuhr-test-settings-gone")));
}

QString SettingsSandbox::filePath() const
{
    return QSettings(SettingsOrganisation, SettingsApplication).fileName();
}

void SettingsSandbox::store(const QString& key, const QString& value)
{
    QSettings settings(SettingsOrganisation, SettingsApplication);
    settings.setValue(key, value);
}

QString SettingsSandbox::stored(const QString& key) const
{
    QSettings settings(SettingsOrganisation, SettingsApplication);
    return settings.value(key).toString();
}

OpenRecorder::OpenRecorder()
{
    setUrlOpener([this](const QUrl& url) {
        urls.append(url);
        return true;
    });
}

OpenRecorder::~OpenRecorder()
{
    // A test without a recorder must still never start a browser.
    setUrlOpener([](const QUrl&) { return false; });
}

MessageRecorder::MessageRecorder()
{
    setMessageBoxAnswerer([this](QWidget*, const QString& text, QMessageBox::Icon icon) {
        messages.append({text, icon});
    });
}

MessageRecorder::~MessageRecorder()
{
    setMessageBoxAnswerer({});
}
