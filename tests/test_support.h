#pragma once

#include "file_tree_support.h"
#include "form1_probe.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"

#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Points the user's settings store at a fresh temporary folder for the fixture's lifetime.
class SettingsSandbox
{
public:
    SettingsSandbox();
    ~SettingsSandbox();

    // The file the store writes ("<tmp>/VELMORA Software/Ladeuhr.conf").
    QString filePath() const;
    // Writes a text value, as a hand-edited store would hold it.
    void store(const QString& key, const QString& value);
    QString stored(const QString& key) const;

private:
    QTemporaryDir folder_;
    QByteArray previousConfigHome_;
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
        Qt::TextFormat format;
        static Message of(const QMessageBox& box);
    };
    MessageRecorder();
    ~MessageRecorder();
    QList<Message> messages;
};

// Answers every file dialog for saving with `answer` (empty: "Abbrechen") and records the
// dialogs' titles and name filters.
class SaveDialogRecorder
{
public:
    explicit SaveDialogRecorder(const QString& answer);
    ~SaveDialogRecorder();
    QString answer;
    QStringList titles;
    QStringList filters;
    // The folder each dialog opened in and the file name it proposed.
    QStringList folders;
    QStringList names;
};

// The main window as a user meets it, with Qt's model checker watching every change of its list.
struct CheckedWindow
{
    CheckedWindow();
    Form1 form;
    QAbstractItemModelTester tester;
};

// Delivers a real drop onto the window's file list, the way a desktop drag does (enter, move,
// drop on the list's viewport), and waits for the intake it starts to end; true when the list
// took it.
bool dropMimeData(Form1& window, const QMimeData& data);
bool dropUrls(Form1& window, const QList<QUrl>& urls);
bool dropFiles(Form1& window, const QStringList& paths);
// The drop alone: the intake it starts goes on when this returns.
bool deliverDrop(Form1& window, const QMimeData& data);
// Waits until the window's intake has ended; false if it does not end within a minute.
bool waitForIntake(Form1& window);

// Holds the intake's walk on its thread once it has handled `path` (a dropped path, or a folder
// it has listed), until open() or the end of the gate's life.
class WalkGate
{
public:
    explicit WalkGate(const QString& path);
    ~WalkGate();
    WalkGate(const WalkGate&) = delete;
    WalkGate& operator=(const WalkGate&) = delete;

    bool held() const;
    void open();

private:
    QByteArray path_;
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool held_ = false;
    bool open_ = false;
};

// Drops the paths with the walk held after `holdAfter`, waits until the list shows `rowsShown`
// rows, runs `action` the way a user's click or a second drop comes in during a long intake,
// then lets the walk go on and waits for the intake's end. True when the list took the drop and
// the action ran while the intake was still going.
bool dropFilesActingDuringIntake(Form1& window, const QStringList& paths, const QString& holdAfter,
                                 int rowsShown, const std::function<void()>& action);

// Sets the selection to the rows marked in `mask` without going through any handler, so the
// totals still show the old one.
void selectRows(Form1& window, const std::vector<char>& mask);
// The file names of the rows, top to bottom.
QStringList rowNames(const Form1& window);

// The texts of one row of the file list, columns 1 to 8.
QStringList rowTexts(const Form1& window, int row);
// The row whose path is `path`, or -1.
int rowOf(const Form1& window, const QString& path);

// A FIFO that must never be opened. Opening one for reading blocks until a writer comes, so a
// watcher thread plays the writer: whenever a reader is waiting it notes that and lets the
// reader go on (with an empty read), so a faulty program fails the test instead of hanging it.
class FifoWatch
{
public:
    explicit FifoWatch(const QString& path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool created() const { return created_; }
    bool wasOpened() const { return opened_; }

private:
    QByteArray path_;
    bool created_ = false;
    std::atomic<bool> opened_{false};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};
