// The intake of dropped files and folders.

#include "ui/main_window/form1.h"

#include "core/rows/file_list_model.h"
#include "core/walk/file_system.h"
#include "core/walk/intake_rules.h"
#include "ui/main_window/liste_view.h"
#include "ui/main_window/wait_cursor.h"
#include "ui/widgets/message_box.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>

namespace {

// How often, at most, the rows taken so far are shown during a long intake. Each insert makes
// the view lay out every row again, so they go in batches, not one by one.
constexpr qint64 FlushIntervalMs = 250;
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

class IntakeScope
{
public:
    IntakeScope(bool& running, ListeView* view)
        : running_(running)
        , view_(view)
    {
        running_ = true;
        view_->setRefusingDrops(true);
    }
    ~IntakeScope()
    {
        view_->setRefusingDrops(false);
        running_ = false;
    }
    IntakeScope(const IntakeScope&) = delete;
    IntakeScope& operator=(const IntakeScope&) = delete;

private:
    bool& running_;
    ListeView* view_;
};

} // namespace

void Form1::Liste_Drop(const QMimeData* data)
{
    // A drop that arrives while an intake is yielding is refused quietly; the view normally
    // refuses it before it gets here.
    if (intakeRunning_ || closing_)
        return;

    const QList<QByteArray> paths = droppedPaths(data);
    if (paths.isEmpty()) {
        showMessage(this,
                    QStringLiteral("Bitte nur Datei- und Verzeichnisnamen in die Liste ziehen."),
                    QMessageBox::Information);
        return;
    }

    // The hourglass stays through the sort and the recalculation that end the drop.
    WaitCursor untilRecalculated(this);
    model_->setSortingEnabled(false);
    progress_->setMinimum(0);
    progress_->setValue(0);
    progress_->setMaximum(static_cast<int>(paths.size()));
    {
        IntakeScope scope(intakeRunning_, liste_);
        WaitCursor waitCursor(this);
        lastFlushTime_ = QDateTime::currentMSecsSinceEpoch();
        lastHintTime_ = 0;
        AAI.forgetWalkedFolders();
        AAI.setYield([this] { return yieldToEventLoop(); });
        for (qsizetype i = 0; i < paths.size() && !closing_; ++i) {
            // A recalculation during a yield resets the range to percent; set it again.
            progress_->setRange(0, static_cast<int>(paths.size()));
            progress_->setValue(static_cast<int>(i + 1));
            takeDroppedPath(paths[i]);
        }
        flushNewRows();
        showIntakeHint(true);
        AAI.setYield({});
        AAI.forgetWalkedFolders();
    }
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
}

void Form1::takeDroppedPath(const QByteArray& path)
{
    if (hasInvalidCharacters(path)) {
        // The rows taken so far are shown behind the message.
        flushNewRows();
        showIntakeHint(true);
        showMessage(this, invalidCharactersMessage(pathText(path)), QMessageBox::NoIcon);
        return;
    }
    if (!isFolder(path)) {
        AddToList(path);
        return;
    }
    if (!isLocalAbsolutePath(path))
        AddToList(path);
    AAI.ScanVerzeichnis(path, true);
    model_->reserveDuplicateIndex(AAI.GefundeneDateien.size() + AAI.GefundeneVerzeichnisse.size());
    // All files found come before all folders found.
    for (const QList<QByteArray>* found : {&AAI.GefundeneDateien, &AAI.GefundeneVerzeichnisse}) {
        for (const QByteArray& entry : *found) {
            if (closing_)
                break;
            AddToList(entry);
        }
    }
    AAI.releaseResults();
}

void Form1::AddToList(const QByteArray& path)
{
    if (!model_->addPending(path))
        return;
    // The hint names the row taken last. It can only be seen when the window gets a turn, so it
    // is written then, not for each of a hundred thousand rows.
    lastAddedPath_ = path;
    AddCounter = (AddCounter + 1) % RowsPerYield;
    if (AddCounter == 0)
        yieldToEventLoop();
}

void Form1::flushNewRows()
{
    const int added = model_->flushPending();
    lastFlushTime_ = QDateTime::currentMSecsSinceEpoch();
    if (added == 0)
        return;
    // New rows join the selection; rows selected before stay selected.
    liste_->selectionModel()->select(
        QItemSelection(model_->index(0, 0),
                       model_->index(added - 1, FileListModel::ColumnCount - 1)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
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

bool Form1::yieldToEventLoop()
{
    showIntakeHint(false);
    if (QDateTime::currentMSecsSinceEpoch() - lastFlushTime_ >= FlushIntervalMs)
        flushNewRows();
    QCoreApplication::processEvents();
    return !closing_;
}
