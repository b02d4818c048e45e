/*
 * Test helpers around the main window. Guard objects redirect settings, URL opening, message
 * boxes, save dialogs and the intake walk's pause to in-test hooks, and undo that on destruction.
 * Each guard sets one process-wide hook and its destructor resets it, so a second guard of the
 * same kind replaces the first one's hook. Other functions deliver drops to the list the way a
 * desktop drag does and wait for the intake to end. The rest select and read rows, and FifoWatch
 * notes when a FIFO is opened for reading.
 */
#include "test_support.h"

#include "core/rows/file_list_model.h"
#include "core/settings/settings_file.h"
#include "core/settings/settings_store.h"
#include "ui/desktop/shell_open.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/save_file_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SettingsSandbox::SettingsSandbox()
    : previousConfigHome_(qgetenv("XDG_CONFIG_HOME"))
{
    // The store lives where the desktop keeps configuration; pointing that elsewhere is all it
    // takes to keep a test away from the user's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_.path()));
}

SettingsSandbox::~SettingsSandbox()
{
    // A value held back for a quiet moment belongs to this sandbox, not to the next test's.
    writeHeldSettings();
    qputenv("XDG_CONFIG_HOME", previousConfigHome_);
}

QString SettingsSandbox::filePath() const
{
    return settingsFilePath(QLatin1String(SettingsOrganisation),
                            QLatin1String(SettingsApplication));
}

void SettingsSandbox::store(const QString& key, const QString& value)
{
    SetEinstellung(key, value);
}

QString SettingsSandbox::stored(const QString& key) const
{
    return GetEinstellung(key, QString());
}

// Each URL is recorded and reported as opened, so the window goes on as if a browser had started.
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
    // Records the text, icon and format of each box in place of a user's answer.
    setMessageBoxAnswerer([this](QMessageBox& box) { messages.append(Message::of(box)); });
}

MessageRecorder::Message MessageRecorder::Message::of(const QMessageBox& box)
{
    return {box.text(), box.icon(), box.textFormat()};
}

MessageRecorder::~MessageRecorder()
{
    setMessageBoxAnswerer({});
}

SaveDialogRecorder::SaveDialogRecorder(const QString& answer)
    : answer(answer)
{
    // this->answer is needed because the constructor's parameter hides the member. The name is the
    // file name of the dialog's first selected file, empty when none is selected. Filters are
    // joined with ";".
    setSaveFileAnswerer([this](QFileDialog& dialog) {
        titles.append(dialog.windowTitle());
        filters.append(dialog.nameFilters().join(QLatin1Char(';')));
        folders.append(dialog.directory().absolutePath());
        names.append(QFileInfo(dialog.selectedFiles().value(0)).fileName());
        return this->answer;
    });
}

SaveDialogRecorder::~SaveDialogRecorder()
{
    setSaveFileAnswerer({});
}

// The constructor body runs after the members exist, so the model tester already watches the model
// when Form_Load fills it.
CheckedWindow::CheckedWindow()
    : tester(probe(form).listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest)
{
    form.Form_Load();
}

bool deliverDrop(Form1& window, const QMimeData& data)
{
    QWidget* target = probe(window).Liste()->viewport();
    const QPointF centre = QRectF(target->rect()).center();
    // The whole sequence a desktop drag delivers: Qt hands the drop only to the widget that
    // accepted the drag when it entered.
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // True only if the list accepted the drop; the drop lands at the viewport's centre.
    return drop.isAccepted();
}

bool waitForIntake(Form1& window)
{
    return QTest::qWaitFor([&window] { return !probe(window).intakeRunning(); }, 60000);
}

bool dropMimeData(Form1& window, const QMimeData& data)
{
    const bool taken = deliverDrop(window, data);
    // The wait comes first in the && so it runs even when the drop was refused; a test never moves
    // on while an intake still runs.
    return waitForIntake(window) && taken;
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

WalkGate::WalkGate(const QString& path)
    : path_(QFile::encodeName(path))
{
    // Called by the walk with each path it has handled; only the gate's own path is held. The 5 ms
    // wait_for also catches a cancel flag set without a notify.
    IntakeWalk::setPause([this](const QByteArray& handled, const std::atomic<bool>& cancelled) {
        if (handled != path_)
            return;
        std::unique_lock lock(mutex_);
        held_ = true;
        // A window that closes meanwhile cancels the walk and waits for it.
        while (!open_ && !cancelled)
            opened_.wait_for(lock, std::chrono::milliseconds(5));
    });
}

WalkGate::~WalkGate()
{
    // Opens before removing the hook, so a walk held at destruction is released.
    open();
    IntakeWalk::setPause({});
}

bool WalkGate::held() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

void WalkGate::open()
{
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
}

bool dropFilesActingDuringIntake(Form1& window, const QStringList& paths, const QString& holdAfter,
                                 int rowsShown, const std::function<void()>& action)
{
    WalkGate gate(holdAfter);
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    QMimeData data;
    data.setUrls(urls);
    const bool taken = deliverDrop(window, data);
    // Waits until the walk is held at holdAfter and at least rowsShown rows are shown, so the
    // action sees a partly filled list.
    const bool reached = QTest::qWaitFor(
        [&] { return gate.held() && probe(window).listModel()->rowCount() >= rowsShown; }, 60000);
    // If the wait timed out the action is skipped and the result is false.
    const bool ranDuringIntake = reached && probe(window).intakeRunning();
    if (reached)
        action();
    gate.open();
    // True only if the drop was taken, the action ran while the intake was still running, and the
    // intake ended within the minute.
    return waitForIntake(window) && taken && ranDuringIntake;
}

// mask[i] selects row i across all columns; {1,0,1} selects rows 0 and 2. ClearAndSelect drops any
// earlier selection.
void selectRows(Form1& window, const std::vector<char>& mask)
{
    QItemSelection selection;
    for (std::size_t row = 0; row < mask.size(); ++row) {
        if (mask[row]) {
            const int r = static_cast<int>(row);
            selection.select(probe(window).listModel()->index(r, 0),
                             probe(window).listModel()->index(r, FileListModel::ColumnCount - 1));
        }
    }
    probe(window).Liste()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
}

QStringList rowNames(const Form1& window)
{
    QStringList names;
    for (int row = 0; row < probe(window).listModel()->rowCount(); ++row)
        names.append(QFileInfo(probe(window).listModel()->rowText(row)).fileName());
    return names;
}

QStringList rowTexts(const Form1& window, int row)
{
    QStringList texts;
    const FileListModel* model = probe(window).listModel();
    for (int column = 0; column < model->columnCount(); ++column)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

// Compares the row's full text exactly; -1 when no row matches.
int rowOf(const Form1& window, const QString& path)
{
    const FileListModel* model = probe(window).listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->rowText(row) == path)
            return row;
    }
    return -1;
}

FifoWatch::FifoWatch(const QString& path)
    : path_(QFile::encodeName(path))
{
    // If mkfifo fails, for example because the name exists, no watcher thread starts.
    created_ = ::mkfifo(path_.constData(), 0600) == 0;
    if (!created_)
        return;
    // Polls every 10 ms; opened_ is only ever set, so a reader that has already closed stays
    // noted.
    watcher_ = std::thread([this] {
        while (!stop_) {
            // Succeeds only while someone has the FIFO open for reading.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

FifoWatch::~FifoWatch()
{
    // The thread sees stop_ within one 10 ms sleep, so the join ends soon after.
    stop_ = true;
    if (watcher_.joinable())
        watcher_.join();
}
