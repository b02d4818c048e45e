#include "test_support.h"

#include "main_window/file_list_model.h"
#include "main_window/liste_view.h"
#include "utility/message_box.h"
#include "utility/settings_store.h"
#include "utility/shell_open.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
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

CheckedWindow::CheckedWindow()
    : tester(form.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest)
{
    form.Form_Load();
}

bool dropMimeData(Form1& window, const QMimeData& data)
{
    QWidget* target = window.Liste()->viewport();
    const QPointF centre = QRectF(target->rect()).center();
    // The whole sequence a desktop drag delivers: Qt hands the drop only to the widget that
    // accepted the drag when it entered.
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

bool dropUrls(Form1& window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    return dropMimeData(window, data);
}

bool dropFiles(Form1& window, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return dropUrls(window, urls);
}

QString makeFile(const QString& path, qint64 size, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        qFatal("cannot create %s", qPrintable(path));
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    file.close();
    return path;
}

QStringList rowTexts(const Form1& window, int row)
{
    QStringList texts;
    const FileListModel* model = window.listModel();
    for (int column = 0; column < model->columnCount(); ++column)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

int rowOf(const Form1& window, const QString& path)
{
    const FileListModel* model = window.listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->rowText(row) == path)
            return row;
    }
    return -1;
}
