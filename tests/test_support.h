#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// Points the user's settings store at a fresh temporary folder for the fixture's lifetime.
class SettingsSandbox
{
public:
    SettingsSandbox();
    ~SettingsSandbox();

    // The file the store writes ("<tmp>/VELMORA Software/Ladeuhr.conf").
    QString filePath() const;
    // Writes a raw text value, as a garbled or hand-edited store would hold it.
    void store(const QString& key, const QString& value);
    QString stored(const QString& key) const;

private:
    QTemporaryDir folder_;
};

// Records what would be handed to the desktop's open operation; nothing is opened.
class OpenRecorder
{
public:
    OpenRecorder();
    ~OpenRecorder();
    QList<QUrl> urls;
};

// Answers every message box at once and records it.
class MessageRecorder
{
public:
    struct Message
    {
        QString text;
        QMessageBox::Icon icon;
    };
    MessageRecorder();
    ~MessageRecorder();
    QList<Message> messages;
};
