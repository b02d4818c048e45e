// The intake of dropped files and folders.

#include "ui/main_window/form1.h"

#include "core/program/freed_memory.h"
#include "core/rows/file_list_model.h"
#include "core/walk/file_system.h"
#include "core/walk/intake_rules.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/message_box.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

namespace {

// How often, at most, the rows taken so far are shown during a long intake. Each insert makes
// the view lay out every row again, so they go in batches, not one by one.
constexpr qint64 FlushIntervalMs = 250;
// How often the window looks for what the walk has found.
constexpr int TakeIntervalMs = 5;
// The added rows are counted modulo this, across drops.
constexpr int RowsPerYield = 64;
constexpr qint64 HintIntervalMs = 100;

// The local files of a text/uri-list, in drop order, in the file system's own bytes. Decoding
// the percent escapes ourselves keeps names that are not valid UTF-8 intact.
QList<QByteArray> droppedPaths(const QMimeData* data)
{
    QList<QByteArray> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // A file URL with a host names a network share: //server/share/...
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
            path = "//" + url.host().toUtf8() + path;
        // A raw "?" or "#" in the list is read as a query or fragment, yet it belongs to the
        // name; put it back, so that the name check below sees it.
        if (url.hasQuery())
            path += '?' + QByteArray::fromPercentEncoding(url.query(QUrl::FullyEncoded).toLatin1());
        if (url.hasFragment())
            path +=
                '#' + QByteArray::fromPercentEncoding(url.fragment(QUrl::FullyEncoded).toLatin1());
        // Only absolute paths name files: "file:a.html" would otherwise be looked up in
        // whatever folder the program was started from. A NUL byte ends a name for the
        // system, so "a.html%00.evil" would be measured as a.html; it names no file at all.
        if (!path.startsWith('/') || path.contains('\0'))
            continue;
        paths.append(path);
    }
    return paths;
}

} // namespace

void Form1::Liste_Drop(const QMimeData* data)
{
    // A drop that arrives during an intake is refused quietly; the view normally refuses it
    // before it gets here.
    if (intakeRunning_ || closing_)
        return;

    const QList<QByteArray> paths = droppedPaths(data);
    if (paths.isEmpty()) {
        showMessage(this,
                    QStringLiteral("Bitte nur Datei- und Verzeichnisnamen in die Liste ziehen."),
                    QMessageBox::Information);
        return;
    }
    // The drop event ends here, before anything is read: the desktop's drag is over then, and
    // the window may even close while the tree is still being walked.
    takePaths(paths);
}

void Form1::takePaths(const QList<QByteArray>& paths)
{
    if (intakeRunning_ || closing_ || paths.isEmpty())
        return;
    if (pageMode_ && takePages(paths))
        return;
    intakeRunning_ = true;
    liste_->setRefusingDrops(true);
    // The hourglass stays through the sort and the recalculation that end the intake.
    intakeCursor_ = std::make_unique<WaitCursor>(this);
    model_->setSortingEnabled(false);
    intakePathCount_ = static_cast<int>(paths.size());
    progress_->setRange(0, intakePathCount_);
    progress_->setValue(0);
    lastFlushTime_ = QDateTime::currentMSecsSinceEpoch();
    lastHintTime_ = 0;
    if (!intakeTimer_) {
        intakeTimer_ = new QTimer(this);
        intakeTimer_->setInterval(TakeIntervalMs);
        connect(intakeTimer_, &QTimer::timeout, this, &Form1::takeWalkResults);
    }
    walk_ = std::make_unique<IntakeWalk>(paths);
    intakeTimer_->start();
}

void Form1::takeWalkResults()
{
    // A message box of the intake turns the event loop; the rows after it wait until it is
    // answered, so they come in their order.
    if (!walk_ || showingIntakeMessage_)
        return;
    std::vector<IntakeWalk::Item> items;
    const bool done = walk_->take(items);
    for (const IntakeWalk::Item& item : items) {
        // A recalculation meanwhile resets the range to percent; set it again.
        progress_->setRange(0, intakePathCount_);
        progress_->setValue(item.pathNumber);
        if (item.unreadableFolder) {
            Problem unreadable{ProblemKind::Unreadable, ProblemStep::Taking, item.path};
            unreadable.folder = true;
            intakeProblems_.push_back(std::move(unreadable));
            continue;
        }
        if (!item.invalidName) {
            AddToList(item.path, item.facts);
            continue;
        }
        intakeProblems_.push_back({ProblemKind::InvalidName, ProblemStep::Taking, item.path});
        // The rows taken so far are shown behind the message.
        flushNewRows();
        showIntakeHint(true);
        showingIntakeMessage_ = true;
        showMessage(this, invalidCharactersMessage(pathText(item.path)), QMessageBox::NoIcon);
        showingIntakeMessage_ = false;
        // The window may have closed meanwhile, which ended the intake.
        if (!intakeRunning_)
            return;
    }
    // The intake ends at the turn after the last rows came in, so that the row taken last is
    // shown for a moment, as during the walk.
    if (done && items.empty()) {
        finishIntake();
        return;
    }
    showIntakeHint(done);
    if (QDateTime::currentMSecsSinceEpoch() - lastFlushTime_ >= FlushIntervalMs)
        flushNewRows();
}

void Form1::finishIntake()
{
    intakeTimer_->stop();
    // Cancelled, the walk may still hold rows it found; only those taken already stay.
    walk_.reset();
    flushNewRows();
    showIntakeHint(true);
    liste_->setRefusingDrops(false);
    intakeRunning_ = false;
    progress_->setValue(0);
    model_->setSortingEnabled(true);
    // A sort by name can run now; a sort by size, date or time waits until the new rows have
    // their values, or they would all collect at one end.
    const bool sortsByValue = model_->sortKey() != FileListModel::PathColumn;
    if (!sortsByValue)
        sortKeepingSelection();
    UserInfo(QStringLiteral("Eintragung beendet"));
    ChkSituation();
    if (sortsByValue)
        sortKeepingSelection();
    // The walk's paths were made on its own thread and are gone now; the C library would keep
    // their memory for that thread, which walks no more.
    giveBackFreedMemory();
    intakeCursor_.reset();
}

void Form1::cancelIntake()
{
    if (!intakeRunning_)
        return;
    walk_->cancel();
    finishIntake();
}

bool Form1::stopIntakeForRemoval()
{
    if (!intakeRunning_)
        return false;
    // Whatever the walk still holds goes with it: a user who empties the list in the middle of
    // a drop does not want the rest of that drop back a moment later.
    walk_->cancel();
    walk_.reset();
    // The rows taken but not shown yet would have joined the list and its selection at the
    // next turn; they join now, so that the removal meets them as the user would have.
    flushNewRows();
    lastAddedPath_.clear();
    return true;
}

void Form1::AddToList(const QByteArray& path, const std::optional<FileFacts>& facts)
{
    if (!model_->addPending(path, facts, downloadBytesPerSecond()))
        return;
    // The hint names the row taken last. It can only be seen when the window gets a turn, so it
    // is written then, not for each of a hundred thousand rows.
    lastAddedPath_ = path;
    AddCounter = (AddCounter + 1) % RowsPerYield;
}

void Form1::flushNewRows()
{
    const int added = model_->flushPending();
    lastFlushTime_ = QDateTime::currentMSecsSinceEpoch();
    if (added == 0)
        return;
    // New rows join the selection; rows selected before stay selected. When that is every row,
    // as after the first drop onto an empty list, the selection is kept as one range, which the
    // sort that ends the intake then carries over for nothing.
    QItemSelectionModel* selection = liste_->selectionModel();
    const int lastColumn = FileListModel::ColumnCount - 1;
    const bool restSelected = added == model_->rowCount() || [&] {
        const QItemSelection before = selection->selection();
        return before.size() == 1 && before.first().top() == added &&
               before.first().bottom() == model_->rowCount() - 1;
    }();
    if (restSelected) {
        selection->select(
            QItemSelection(model_->index(0, 0), model_->index(model_->rowCount() - 1, lastColumn)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection->select(QItemSelection(model_->index(0, 0), model_->index(added - 1, lastColumn)),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void Form1::showIntakeHint(bool always)
{
    if (lastAddedPath_.isNull())
        return;
    // Nobody reads a path that stands for a millisecond; repainting it at every turn would
    // cost more than taking the rows.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!always && now - lastHintTime_ < HintIntervalMs)
        return;
    lastHintTime_ = now;
    UserInfo(QStringLiteral("Die Liste wird aufgefüllt: ") + pathText(lastAddedPath_));
    lastAddedPath_.clear();
}
