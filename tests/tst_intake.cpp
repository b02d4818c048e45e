// The intake of dropped files and folders: real drops of text/uri-list data on the list's
// viewport, real files, folders and links in temporary folders.

#include "core/rows/file_list_model.h"
#include "core/walk/file_system.h"
#include "test_support.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/message_box.h"
#include "walk_support.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <climits>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Hint texts the tests compare against: Finished ends every completed intake, Filling is followed
// by the path taken last, and OnlyFiles is the one message a drop with no local file gets.
const QString Finished = QStringLiteral("Eintragung beendet");
const QString Filling = QStringLiteral("Die Liste wird aufgefüllt: ");
const QString OnlyFiles =
    QStringLiteral("Bitte nur Datei- und Verzeichnisnamen in die Liste ziehen.");

// Paths of all rows in the model's current row order, which follows any sort the list has.
Paths rowPaths(const Form1& w)
{
    Paths paths;
    for (int row = 0; row < probe(w).listModel()->rowCount(); ++row)
        paths.append(probe(w).listModel()->fileRow(row).path);
    return paths;
}

// Row of a path in the current order, or -1 when no row has it.
int rowOf(const Form1& w, const QByteArray& path)
{
    return static_cast<int>(rowPaths(w).indexOf(path));
}

// Shown text of one cell. A path with no row gives a marker that no cell shows, so a comparison
// with an expected value fails instead of passing on an empty string.
QString cell(const Form1& w, const QByteArray& path, int column)
{
    const int row = rowOf(w, path);
    if (row < 0)
        return QStringLiteral("<no row>");
    return probe(w).listModel()->index(row, column).data().toString();
}

// Paths of the selected rows, sorted so tests can compare them without depending on row order.
Paths selectedPaths(const Form1& w)
{
    Paths paths;
    const std::vector<char> mask = probe(w).selectedRowMask();
    for (std::size_t row = 0; row < mask.size(); ++row) {
        if (mask[row])
            paths.append(probe(w).listModel()->fileRow(static_cast<int>(row)).path);
    }
    return sorted(paths);
}

// The status panel at index 2 carries the intake's hints.
QString hint(const Form1& w)
{
    return probe(w).statusPanel(2)->text();
}

// Installs its own answer to every message box for one test and puts the suite's recorder back
// afterwards.
class MessageProbe
{
public:
    // Every box is recorded first and then handed to probe, so the probe can read the window's
    // state while the box is up.
    MessageProbe(MessageRecorder& recorder, std::function<void(QMessageBox&)> probe)
        : recorder_(recorder)
    {
        // The answerer reaches the recorder through this, so the probe object must outlive every
        // box shown while it is installed.
        setMessageBoxAnswerer([this, probe = std::move(probe)](QMessageBox& box) {
            recorder_.messages.append(MessageRecorder::Message::of(box));
            probe(box);
        });
    }
    ~MessageProbe()
    {
        // The replacement captures the recorder itself, not this, so it stays valid after the
        // probe is gone.
        setMessageBoxAnswerer([&recorder = recorder_](QMessageBox& box) {
            recorder.messages.append(MessageRecorder::Message::of(box));
        });
    }
    MessageProbe(const MessageProbe&) = delete;
    MessageProbe& operator=(const MessageProbe&) = delete;

private:
    MessageRecorder& recorder_;
};

} // namespace

class IntakeTest : public QObject
{
    Q_OBJECT

    // Redirects the settings store before any window exists.
    SettingsSandbox settings_;
    MessageRecorder messages_;

    // Files f000 ... in `dir`, in drop order.
    static QStringList makeNumberedFiles(const QTemporaryDir& dir, int count, int first = 0)
    {
        QStringList names;
        QStringList paths;
        for (int i = first; i < first + count; ++i) {
            // Zero-padded names keep drop order and name order alike: first 40 and count 30 give
            // f040.html to f069.html.
            names.append(QStringLiteral("f%1.html").arg(i, 3, 10, QLatin1Char('0')));
            paths.append(dir.filePath(names.last()));
        }
        makeTree(dir.path(), names);
        return paths;
    }

private slots:
    void init() { messages_.messages.clear(); }
    // No test may leave an application-wide override cursor behind.
    void cleanup() { QCOMPARE(QGuiApplication::overrideCursor(), nullptr); }

    void droppedFolderAddsFilesBeforeFoldersAtTheTop();
    void droppedFolderRow_data();
    void droppedFolderRow();
    void dotNamesAreSkippedInsideAFolderOnly();
    void droppingAFileTwiceKeepsOneRowAndItsSelection();
    void pathWithQuestionMarkIsSkippedWithAMessage();
    void rawQuestionMarkAndHashInAUriListBelongToTheName();
    void dropWithoutLocalFilesChangesNothing_data();
    void dropWithoutLocalFilesChangesNothing();
    void linkLoopsEndAndNoFolderIsWalkedTwice();
    void unreadablePathsBecomeRowsWithoutValues_data();
    void unreadablePathsBecomeRowsWithoutValues();
    void nameThatIsNotUtf8IsTakenAndMeasured();
    void unreadableFolderDoesNotStopTheIntake();
    void folderThatVanishesDuringTheWalkIsSkipped();
    void theEndOfAnIntakeReadsOnlyTheRowsListedBefore();
    void treesDeeperThanAPathCanBeAreTakenWhole();
    void newRowsJoinTheSelection();
    void hourglassLastsUntilTheRecalculationIsDone();
    void theWindowTurnsDuringEveryDrop_data();
    void theWindowTurnsDuringEveryDrop();
    void addCounterRunsOnAcrossDrops();
    void namesThatLookLikeMarkupStayText();
    void entriesThatNameNoFileAreSkipped();
    void secondDropDuringAnIntakeIsRefusedQuietly();
    void clearingTheListDuringAnIntakeKeepsItConsistent();
    void removingRowsDuringAnIntakeStopsIt_data();
    void removingRowsDuringAnIntakeStopsIt();
    void inputDuringAnIntakeKeepsTheListConsistent_data();
    void inputDuringAnIntakeKeepsTheListConsistent();
    void closingDuringAnIntakeStopsTheIntake();
};

void IntakeTest::droppedFolderAddsFilesBeforeFoldersAtTheTop()
{
    QTemporaryDir dir;
    const QString root = makeSmallSite(dir.path());
    const Walked reference = walkOf({bytes(root)});

    CheckedWindow window;
    Form1& w = window.form;
    // The rows just before the intake sorts them: each went in at the top, so they read from
    // the top in the reverse of the order in which they were added.
    Paths beforeSort;
    // Keeps the first capture only, so later layout changes do not overwrite it.
    connect(probe(w).listModel(), &QAbstractItemModel::layoutAboutToBeChanged, &w, [&] {
        if (beforeSort.isEmpty())
            beforeSort = rowPaths(w);
    });
    QVERIFY(dropFiles(w, {root}));

    // Built in the order walkOf reports, files then folders, then reversed to match the top-first
    // insertion.
    Paths added = reference.files + reference.folders;
    std::reverse(added.begin(), added.end());
    QCOMPARE(beforeSort, added);
    QCOMPARE(sorted(rowPaths(w)), sorted(added));
    QCOMPARE(hint(w), Finished);
    // The progress bar is back at 0 once the intake ends.
    QCOMPARE(probe(w).Progress()->value(), 0);
    // The folder's contents are all selected after the drop: six rows, six selected.
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("6 Dateien, davon 6 ausgewählt"));
    QVERIFY(messages_.messages.isEmpty());
}

void IntakeTest::droppedFolderRow_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("trailingSeparator");
    QTest::addColumn<bool>("empty");

    QTest::newRow("local folder") << false << false << false;
    QTest::newRow("local folder with a final separator") << false << true << false;
    QTest::newRow("empty local folder") << false << false << true;
    QTest::newRow("network path") << true << false << false;
}

void IntakeTest::droppedFolderRow()
{
    QFETCH(bool, network);
    QFETCH(bool, trailingSeparator);
    QFETCH(bool, empty);

    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("W"));
    if (empty)
        makeTree(root, {QStringLiteral("./")});
    else
        makeTree(root, {QStringLiteral("a.htm"), QStringLiteral("S/b.htm")});

    QMimeData data;
    QByteArray folder = bytes(root);
    if (network) {
        // Linux reads "//tmp/..." as "/tmp/...", so the temporary folder doubles as a share:
        // file://tmp/... names host "tmp" and path "/...".
        const int hostEnd = root.indexOf(QLatin1Char('/'), 1);
        QUrl url;
        url.setScheme(QStringLiteral("file"));
        url.setHost(root.mid(1, hostEnd - 1));
        url.setPath(root.mid(hostEnd));
        if (url.host().isEmpty() || !url.isValid())
            QSKIP("The temporary folder's first component is no host name.");
        data.setUrls({url});
        folder = "/" + folder;
    } else {
        // A final separator must give the same rows as the plain folder path.
        data.setUrls(
            {QUrl::fromLocalFile(root + (trailingSeparator ? QStringLiteral("/") : QString()))});
    }

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropMimeData(w, data));

    Paths expected;
    // An empty local folder yields no rows at all. A non-empty one yields its file, its subfolder
    // and the subfolder's file, but not the dropped local folder itself.
    if (!empty)
        expected = {folder + "/a.htm", folder + "/S", folder + "/S/b.htm"};
    // Only the network folder becomes a row of its own besides its contents.
    if (network)
        expected.append(folder);
    QCOMPARE(sorted(rowPaths(w)), sorted(expected));
    QCOMPARE(hint(w), Finished);
    QVERIFY(messages_.messages.isEmpty());
}

void IntakeTest::dotNamesAreSkippedInsideAFolderOnly()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("W"));
    // Dot-named files and folders at different depths, a non-ASCII folder and a name with a space
    // sit beside ordinary names.
    makeTree(root, {QStringLiteral(".htaccess"), QStringLiteral(".git/config"),
                    QStringLiteral(".git/objects/ab"), QStringLiteral("index.html"),
                    QStringLiteral("sub/.hidden.gif"), QStringLiteral("sub/x.gif"),
                    QStringLiteral("Grüße/ä b.gif"),
                    // The walk makes no test for "?" on the names it finds.
                    QStringLiteral("was?.html")});
    // A link whose name starts with a dot also stays out, though the folder it points to is walked
    // anyway.
    makeLink(root + QStringLiteral("/sub"), root + QStringLiteral("/.link"));
    const QByteArray w = bytes(root);
    const QByteArray umlauts = bytes(root + QStringLiteral("/Grüße/ä b.gif"));

    CheckedWindow window;
    Form1& form = window.form;
    QVERIFY(dropFiles(form, {root}));
    QCOMPARE(sorted(rowPaths(form)),
             sorted({w + "/index.html", w + "/sub", w + "/sub/x.gif", w + "/was?.html",
                     bytes(root + QStringLiteral("/Grüße")), umlauts}));
    QVERIFY(messages_.messages.isEmpty());

    // Dropped directly, a dot-file is taken like any other; the file found by the walk is
    // known by the same bytes when it is dropped directly.
    QVERIFY(dropFiles(
        form, {root + QStringLiteral("/.htaccess"), root + QStringLiteral("/Grüße/ä b.gif")}));
    // Six rows from the walk plus .htaccess make 7; the umlaut file adds no row because it matches
    // its walked row byte for byte.
    QCOMPARE(rowPaths(form).size(), 7);
    QCOMPARE(cell(form, w + "/.htaccess", FileListModel::SizeColumn), QStringLiteral("1 Byte"));
    QCOMPARE(cell(form, umlauts, FileListModel::SizeColumn), QStringLiteral("1 Byte"));
}

void IntakeTest::droppingAFileTwiceKeepsOneRowAndItsSelection()
{
    QTemporaryDir dir;
    // Sizes of 10 and 20 bytes make a sort first by size until it grows.
    makeTree(dir.path(), {QStringLiteral("a.html")}, 10);
    makeTree(dir.path(), {QStringLiteral("b.html")}, 20);
    const QString a = dir.filePath(QStringLiteral("a.html"));
    const QString b = dir.filePath(QStringLiteral("b.html"));

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, {a, b}));
    probe(w).clickHeader(2); // by size, ascending
    QCOMPARE(rowPaths(w), Paths({bytes(a), bytes(b)}));
    // With the selection cleared and the values read, a second drop of a must leave it unselected.
    probe(w).Liste()->clearSelection();
    probe(w).recalculate();

    // a grows past b; dropping it again must not add, select or announce it, but the intake
    // still recalculates and sorts.
    QVERIFY(QFile::resize(a, 30));
    QString hintWhenAsked;
    MessageProbe answering(messages_, [&](QMessageBox&) { hintWhenAsked = hint(w); });
    // The second path has a "?", so the drop also shows exactly one message.
    QVERIFY(dropFiles(w, {a, dir.filePath(QStringLiteral("x?.html"))}));

    QCOMPARE(messages_.messages.size(), 1);
    // At the message the hint still reads Finished from the first drop, so the skipped duplicate
    // did not become the hint.
    QCOMPARE(hintWhenAsked, Finished);
    // b now sorts first because the intake re-read a's 30 bytes and sorted again.
    QCOMPARE(rowPaths(w), Paths({bytes(b), bytes(a)}));
    QCOMPARE(cell(w, bytes(a), FileListModel::SizeColumn), QStringLiteral("30 Byte"));
    QVERIFY(selectedPaths(w).isEmpty());
    QCOMPARE(hint(w), Finished);
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("2 Dateien, davon 0 ausgewählt"));
    // Only the first two rows counted; the duplicate added nothing.
    QCOMPARE(probe(w).addCounter(), 2);
}

void IntakeTest::pathWithQuestionMarkIsSkippedWithAMessage()
{
    QTemporaryDir dir;
    // The second one exists: the name alone keeps it out.
    makeTree(dir.path(), {QStringLiteral("first.html"), QStringLiteral("wh?t.html"),
                          QStringLiteral("third.html")});
    const QString first = dir.filePath(QStringLiteral("first.html"));
    const QString odd = dir.filePath(QStringLiteral("wh?t.html"));
    const QString third = dir.filePath(QStringLiteral("third.html"));

    CheckedWindow window;
    Form1& w = window.form;
    Paths rowsWhenAsked;
    QString hintWhenAsked;
    MessageProbe answering(messages_, [&](QMessageBox&) {
        rowsWhenAsked = rowPaths(w);
        hintWhenAsked = hint(w);
    });
    // The file with a "?" sits between two good ones, so the message shows in the middle of the
    // intake.
    QVERIFY(dropFiles(w, {first, odd, third}));

    QCOMPARE(messages_.messages.size(), 1);
    QCOMPARE(
        messages_.messages[0].text,
        QStringLiteral("Der Verzeichnisname '") + odd +
            QStringLiteral("'\nenthält ungültige Zeichen und wird daher nicht berücksichtigt."));
    QCOMPARE(messages_.messages[0].icon, QMessageBox::NoIcon);
    // The first path is a row before the message shows.
    QCOMPARE(rowsWhenAsked, Paths({bytes(first)}));
    // At the message, the hint already names the last row taken.
    QCOMPARE(hintWhenAsked, Filling + first);
    QCOMPARE(sorted(rowPaths(w)), sorted({bytes(first), bytes(third)}));
    QCOMPARE(selectedPaths(w), sorted({bytes(first), bytes(third)}));
    QCOMPARE(hint(w), Finished);
}

void IntakeTest::rawQuestionMarkAndHashInAUriListBelongToTheName()
{
    // A hand-written list need not escape "?" and "#"; they still belong to the file names.
    QTemporaryDir dir;
    makeTree(dir.path(), {QStringLiteral("a.html?x"), QStringLiteral("b#c.html")});
    CheckedWindow window;
    Form1& w = window.form;
    QMimeData data;
    const QByteArray root = QUrl::fromLocalFile(dir.path()).toEncoded();
    // Written by hand with raw "?x" and "#c", not through QUrl, which would escape them.
    data.setData(QStringLiteral("text/uri-list"), root + "/a.html?x\r\n" + root + "/b#c.html\r\n");
    QVERIFY(dropMimeData(w, data));

    // The "?" puts a.html?x under the question-mark rule and earns the one message, while a "#"
    // does not keep a file out.
    QCOMPARE(messages_.messages.size(), 1);
    QVERIFY(messages_.messages[0].text.contains(dir.filePath(QStringLiteral("a.html?x"))));
    QCOMPARE(rowPaths(w), Paths({bytes(dir.filePath(QStringLiteral("b#c.html")))}));
    QCOMPARE(cell(w, bytes(dir.filePath(QStringLiteral("b#c.html"))), 1), QStringLiteral("1 Byte"));
    // The hourglass is gone again.
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void IntakeTest::dropWithoutLocalFilesChangesNothing_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("plain text") << QStringLiteral("text/plain") << QByteArray("/tmp/a.html");
    QTest::newRow("file address as plain text")
        << QStringLiteral("text/plain") << QByteArray("file:///tmp/a.html");
    QTest::newRow("web addresses")
        << QStringLiteral("text/uri-list")
        << QByteArray("http://www.example/a.html\r\nhttps://www.example/b.gif\r\n");
    QTest::newRow("comments and a share")
        << QStringLiteral("text/uri-list")
        << QByteArray("# file:///tmp/a.html\r\nsmb://server/share/a.html\r\n");
    QTest::newRow("picture") << QStringLiteral("image/png") << QByteArray();
}

void IntakeTest::dropWithoutLocalFilesChangesNothing()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);

    QTemporaryDir dir;
    // Two 100-byte files set up a state that the refused drop must leave untouched.
    makeTree(dir.path(), {QStringLiteral("a.html"), QStringLiteral("b.html")}, 100);
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(
        w, {dir.filePath(QStringLiteral("a.html")), dir.filePath(QStringLiteral("b.html"))}));
    // Sorting by header 1 and deselecting row 0 set both order and selection by hand before the
    // drop.
    probe(w).clickHeader(1);
    probe(w).Liste()->selectionModel()->select(probe(w).listModel()->index(0, 0),
                                               QItemSelectionModel::Deselect |
                                                   QItemSelectionModel::Rows);
    probe(w).recalculate();
    probe(w).showHint(QStringLiteral("vorher"));
    // A recalculation would show the new size.
    QVERIFY(QFile::resize(dir.filePath(QStringLiteral("a.html")), 5000));

    // Snapshot of everything the drop might touch.
    const Paths rows = rowPaths(w);
    const std::vector<char> selection = probe(w).selectedRowMask();
    const QString statistic = probe(w).statusPanel(1)->text();
    const QString size =
        probe(w).listModel()->index(0, FileListModel::SizeColumn).data().toString();
    const int counter = probe(w).addCounter();

    QMimeData data;
    if (format == QLatin1String("image/png"))
        data.setImageData(QImage(4, 4, QImage::Format_RGB32));
    else
        data.setData(format, content);
    // Its result is not checked, since the drop may be refused; what counts is that nothing
    // changed.
    dropMimeData(w, data);

    // A drop without a local file gets one Information message and no other effect.
    QCOMPARE(messages_.messages.size(), 1);
    QCOMPARE(messages_.messages[0].text, OnlyFiles);
    QCOMPARE(messages_.messages[0].icon, QMessageBox::Information);
    QCOMPARE(rowPaths(w), rows);
    QCOMPARE(probe(w).selectedRowMask(), selection);
    // The hint set before the drop stays, so the drop never started an intake.
    QCOMPARE(hint(w), QStringLiteral("vorher"));
    QCOMPARE(probe(w).statusPanel(1)->text(), statistic);
    QCOMPARE(probe(w).listModel()->index(0, FileListModel::SizeColumn).data().toString(), size);
    QCOMPARE(probe(w).listModel()->sortingEnabled(), true);
    QCOMPARE(probe(w).addCounter(), counter);
    QCOMPARE(probe(w).Progress()->value(), 0);
    QVERIFY(!probe(w).intakeRunning());
}

void IntakeTest::linkLoopsEndAndNoFolderIsWalkedTwice()
{
    QTemporaryDir dir;
    const QString root = makeSiteWithLinkLoops(dir.path());
    const QByteArray w = bytes(root);

    CheckedWindow window;
    Form1& form = window.form;
    QVERIFY(dropFiles(form, {root}));
    const Paths rows = rowPaths(form);
    // a.htm, S, L, self, and through the one walked way into S: b.htm and up.
    QCOMPARE(rows.size(), 6);
    QVERIFY(rows.contains(w + "/a.htm"));
    QVERIFY(rows.contains(w + "/S"));
    QVERIFY(rows.contains(w + "/L"));
    QVERIFY(rows.contains(w + "/self"));
    const auto endsWith = [&rows](const char* tail) {
        return std::count_if(rows.begin(), rows.end(),
                             [tail](const QByteArray& path) { return path.endsWith(tail); });
    };
    // b.htm and up each appear once, so the way through the links is walked only once.
    QCOMPARE(endsWith("/b.htm"), 1);
    QCOMPARE(endsWith("/up"), 1);
    // The link to itself cannot be read and shows no values.
    QCOMPARE(cell(form, w + "/self", FileListModel::SizeColumn), QString());
    QCOMPARE(hint(form), Finished);
}

void IntakeTest::unreadablePathsBecomeRowsWithoutValues_data()
{
    QTest::addColumn<bool>("dropFolder");
    QTest::addColumn<QString>("name");

    QTest::newRow("dangling link in a folder") << true << QStringLiteral("dead.html");
    QTest::newRow("dangling link dropped") << false << QStringLiteral("dead.html");
    QTest::newRow("vanished path dropped") << false << QStringLiteral("gone.html");
}

void IntakeTest::unreadablePathsBecomeRowsWithoutValues()
{
    QFETCH(bool, dropFolder);
    QFETCH(QString, name);

    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("W"));
    makeTree(root, {QStringLiteral("ok.html")}, 2048);
    // dead.html links to a name that does not exist, so it is a dangling link.
    makeLink(root + QStringLiteral("/nowhere.html"), root + QStringLiteral("/dead.html"));
    const QString ok = root + QStringLiteral("/ok.html");
    const QString bad = root + QLatin1Char('/') + name;

    CheckedWindow window;
    Form1& w = window.form;
    // A folder drop finds the dangling link during the walk; a direct drop names the bad path
    // beside ok.
    QVERIFY(dropFiles(w, dropFolder ? QStringList{root} : QStringList{bad, ok}));

    QCOMPARE(sorted(rowPaths(w)), sorted({bytes(bad), bytes(ok)}));
    // Every value column of the unreadable row stays empty.
    for (int column = FileListModel::SizeColumn; column < FileListModel::ColumnCount; ++column)
        QCOMPARE(cell(w, bytes(bad), column), QString());
    // 2048 bytes show as 2 KB.
    QCOMPARE(cell(w, bytes(ok), FileListModel::SizeColumn), QStringLiteral("2 KB"));
    // The unreadable row is selected and counted, but adds nothing to the totals.
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("2 Dateien, davon 2 ausgewählt"));
    QVERIFY(probe(w).GesamtzeitLabel()->text().endsWith(QStringLiteral(" für 2 KB")));
    QCOMPARE(hint(w), Finished);
}

void IntakeTest::nameThatIsNotUtf8IsTakenAndMeasured()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("W"));
    makeTree(root, {QStringLiteral("./")});
    // Made through the raw system calls, with the bytes of the name as they are.
    const QByteArray path = bytes(root) + "/\xff\xfe.html";
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    // Five bytes, which the row must show as 5 Byte.
    QCOMPARE(::write(fd, "12345", 5), ssize_t(5));
    ::close(fd);
    // QDir cannot name it when it cleans up, so it goes here.
    const auto removeFile = qScopeGuard([&path] { ::unlink(path.constData()); });

    {
        CheckedWindow window;
        Form1& w = window.form;
        QVERIFY(dropFiles(w, {root}));
        QCOMPARE(rowPaths(w), Paths({path}));
        QCOMPARE(cell(w, path, FileListModel::SizeColumn), QStringLiteral("5 Byte"));
        // A date is read as well, not only the size.
        QVERIFY(!cell(w, path, FileListModel::DateColumn).isEmpty());
    }
    {
        // Dropped directly, the percent escapes carry the raw bytes.
        CheckedWindow window;
        Form1& w = window.form;
        QMimeData data;
        // Slashes stay as they are while the name's non-ASCII bytes are percent-encoded.
        data.setData(QStringLiteral("text/uri-list"),
                     "file://" + path.toPercentEncoding("/") + "\r\n");
        QVERIFY(dropMimeData(w, data));
        QCOMPARE(rowPaths(w), Paths({path}));
        QCOMPARE(cell(w, path, FileListModel::SizeColumn), QStringLiteral("5 Byte"));
        QVERIFY(messages_.messages.isEmpty());
    }
}

void IntakeTest::unreadableFolderDoesNotStopTheIntake()
{
    // Root lists a folder of mode 000 all the same: the case runs as an ordinary user.
    if (::geteuid() == 0) {
        // Running as root, the case is run again as an unprivileged user and its result is taken
        // from that run.
        QByteArray output;
        QVERIFY2(passesUnprivileged(QStringLiteral("unreadableFolderDoesNotStopTheIntake"), output),
                 output.constData());
        return;
    }
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("W"));
    makeTree(root, {QStringLiteral("a.html"), QStringLiteral("locked/secret.html"),
                    QStringLiteral("open/b.html")});
    const QByteArray locked = bytes(root + QStringLiteral("/locked"));
    // Mode 000 makes locked unreadable; the guard gives the mode back at the end of the test.
    QCOMPARE(::chmod(locked.constData(), 0), 0);
    const auto restore = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });

    CheckedWindow window;
    Form1& w = window.form;
    // open/b.html comes both through the walk and directly, yet the expected rows hold it once.
    QVERIFY(dropFiles(w, {root, dir.filePath(QStringLiteral("W/open/b.html"))}));
    const QByteArray wb = bytes(root);
    // locked itself is a row; secret.html inside it is not.
    QCOMPARE(sorted(rowPaths(w)),
             sorted({wb + "/a.html", wb + "/locked", wb + "/open", wb + "/open/b.html"}));
    QCOMPARE(hint(w), Finished);
}

void IntakeTest::folderThatVanishesDuringTheWalkIsSkipped()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("W"));
    makeTree(root, {QStringLiteral("a.html"), QStringLiteral("S1/x.html"),
                    QStringLiteral("S2/y.html"), QStringLiteral("S3/z.html")});
    const QByteArray wb = bytes(root);

    CheckedWindow window;
    Form1& w = window.form;
    // Held after W's listing: S1 goes, S2 turns into a file, before either is walked.
    QVERIFY(dropFilesActingDuringIntake(w, {root}, root, 1, [&] {
        QVERIFY(QDir(root + QStringLiteral("/S1")).removeRecursively());
        QVERIFY(QDir(root + QStringLiteral("/S2")).removeRecursively());
        makeTree(root, {QStringLiteral("S2")});
    }));

    QCOMPARE(sorted(rowPaths(w)),
             sorted({wb + "/a.html", wb + "/S1", wb + "/S2", wb + "/S3", wb + "/S3/z.html"}));
    QCOMPARE(hint(w), Finished);
    // The rows show what the walk read as it listed W; the next recalculation reads them anew.
    QCOMPARE(cell(w, wb + "/S1", FileListModel::SizeColumn), QStringLiteral("0 Byte"));
    probe(w).recalculate();
    // After the recalculation, S1, now gone, shows nothing, and S2, now a file, shows its 1 byte.
    QCOMPARE(cell(w, wb + "/S1", FileListModel::SizeColumn), QString());
    QCOMPARE(cell(w, wb + "/S2", FileListModel::SizeColumn), QStringLiteral("1 Byte"));
}

void IntakeTest::theEndOfAnIntakeReadsOnlyTheRowsListedBefore()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("W"));
    makeTree(root, {QStringLiteral("neu.html"), QStringLiteral("S/tief.html")});
    const QString old = dir.filePath(QStringLiteral("alt.html"));
    makeTree(dir.path(), {QStringLiteral("alt.html")});
    const QByteArray wb = bytes(root);

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, {old}));
    // Held after W's listing: its files are read already; the older row and S's file are not.
    QVERIFY(dropFilesActingDuringIntake(w, {root}, root, 1, [&] {
        for (const QString& grown :
             {old, root + QStringLiteral("/neu.html"), root + QStringLiteral("/S/tief.html")})
            QVERIFY(QFile::resize(grown, 5));
    }));

    // Worked out: alt.html was re-read at the end (5), neu.html keeps what the listing read (1),
    // and S's file was first read after the hold (5); the total is 5 + 1 + 5 = 11 Byte.
    QCOMPARE(cell(w, bytes(old), FileListModel::SizeColumn), QStringLiteral("5 Byte"));
    QCOMPARE(cell(w, wb + "/neu.html", FileListModel::SizeColumn), QStringLiteral("1 Byte"));
    QCOMPARE(cell(w, wb + "/S/tief.html", FileListModel::SizeColumn), QStringLiteral("5 Byte"));
    QVERIFY(probe(w).GesamtzeitLabel()->text().endsWith(QStringLiteral(" für 11 Byte")));
}

void IntakeTest::newRowsJoinTheSelection()
{
    QTemporaryDir dir;
    makeTree(dir.path(),
             {QStringLiteral("a.html"), QStringLiteral("b.html"), QStringLiteral("c.html"),
              QStringLiteral("d.html"), QStringLiteral("e.html")});
    const auto path = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, {path("a.html"), path("b.html"), path("c.html")}));
    QCOMPARE(selectedPaths(w),
             sorted({bytes(path("a.html")), bytes(path("b.html")), bytes(path("c.html"))}));
    const int b = rowOf(w, bytes(path("b.html")));
    // Only b is left selected before the second drop.
    probe(w).Liste()->selectionModel()->select(probe(w).listModel()->index(b, 0),
                                               QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);

    // The new rows join b in the selection instead of replacing it.
    QVERIFY(dropFiles(w, {path("e.html"), path("d.html")}));
    QCOMPARE(rowPaths(w).size(), 5);
    QCOMPARE(selectedPaths(w),
             sorted({bytes(path("b.html")), bytes(path("d.html")), bytes(path("e.html"))}));
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("5 Dateien, davon 3 ausgewählt"));
    QCOMPARE(hint(w), Finished);
}

void IntakeTest::hourglassLastsUntilTheRecalculationIsDone()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {QStringLiteral("b.html"), QStringLiteral("a.html")});
    CheckedWindow window;
    Form1& w = window.form;
    // The last steps of a drop: the sort, then the recalculation that gives rows their values.
    QList<Qt::CursorShape> pointers;
    // Samples the window's cursor at each sort and each value change.
    const auto note = [&w, &pointers] { pointers.append(w.cursor().shape()); };
    connect(probe(w).listModel(), &QAbstractItemModel::layoutChanged, &w, note);
    connect(probe(w).listModel(), &QAbstractItemModel::dataChanged, &w, note);

    QVERIFY(dropFiles(w, {dir.path()}));
    QCOMPARE(hint(w), Finished);
    QVERIFY(pointers.size() >= 2);
    // Every sample shows the wait cursor, so it is not lifted before the recalculation is done.
    QCOMPARE(pointers, QList<Qt::CursorShape>(pointers.size(), Qt::WaitCursor));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void IntakeTest::theWindowTurnsDuringEveryDrop_data()
{
    QTest::addColumn<int>("files");

    // 63 and 64 lie on either side of the point where the add counter wraps.
    QTest::newRow("63 rows") << 63;
    QTest::newRow("64 rows") << 64;
}

void IntakeTest::theWindowTurnsDuringEveryDrop()
{
    QFETCH(int, files);

    QTemporaryDir dir;
    const QStringList paths = makeNumberedFiles(dir, files);

    CheckedWindow window;
    Form1& w = window.form;
    // The drop event only starts the intake: whatever waits in the event loop comes before its
    // end, however small the drop, and the row taken last is shown for at least one turn.
    bool ranDuringIntake = false;
    QStringList hints;
    QTimer watcher;
    // A zero interval fires once per turn of the event loop, so each sample marks a turn taken
    // while dropFiles waits.
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, &w, [&] {
        ranDuringIntake = ranDuringIntake || probe(w).intakeRunning();
        hints.append(hint(w));
    });
    watcher.start();
    QVERIFY(dropFiles(w, paths));
    watcher.stop();

    QVERIFY(ranDuringIntake);
    QVERIFY(hints.contains(Filling + paths.last()));
    // The add counter runs modulo 64: 63 rows leave it at 63, and 64 rows bring it back to 0.
    QCOMPARE(probe(w).addCounter(), files % 64);
    QCOMPARE(probe(w).listModel()->rowCount(), files);
    QCOMPARE(hint(w), Finished);
}

void IntakeTest::addCounterRunsOnAcrossDrops()
{
    QTemporaryDir dir;
    // f000 to f039, then f040 to f069, so the second batch shares no name with the first.
    const QStringList first = makeNumberedFiles(dir, 40);
    const QStringList second = makeNumberedFiles(dir, 30, 40);

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, first));
    QCOMPARE(probe(w).addCounter(), 40);

    // A duplicate does not count: 40 + 30 rows are 6 past 64.
    QVERIFY(dropFiles(w, QStringList{first[0]} + second));
    QCOMPARE(probe(w).addCounter(), 6);

    // Clearing the list does not reset it either.
    probe(w).clickButton(0);
    QCOMPARE(probe(w).addCounter(), 6);
}

void IntakeTest::namesThatLookLikeMarkupStayText()
{
    QTemporaryDir dir;
    const QString canary = makeFile(dir.filePath(QStringLiteral("canary.txt")), 16);
    const QString fifoPath = dir.filePath(QStringLiteral("fifo"));
    // FifoWatch reports whether anything opens the FIFO; an opened FIFO would mean that markup in
    // a name was followed.
    FifoWatch fifo(fifoPath);
    QVERIFY(fifo.created());
    // A file name cannot hold "/", but markup can spell it as an entity.
    const auto spelled = [](QString path) {
        // The markup names the canary and the FIFO by path; a label that rendered it could open or
        // read the canary or open the FIFO.
        return path.replace(QLatin1Char('/'), QStringLiteral("&#47;"));
    };
    const QStringList names = {
        QStringLiteral("<img src=\"") + spelled(canary) + QStringLiteral("\">.html"),
        QStringLiteral("<img src=\"") + spelled(fifoPath) + QStringLiteral("\">.gif"),
        QStringLiteral("<a href=\"https:&#47;&#47;example.invalid\">Klick<&#47;a>.html"),
        QStringLiteral("<b>fett<&#47;b>.html"),
        QStringLiteral("&amp;&lt;.html"),
    };

    // A non-blocking inotify watch on the canary records any open or read of it.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(canary).constData(),
                                IN_OPEN | IN_ACCESS) >= 0);

    CheckedWindow window;
    Form1& w = window.form;
    QLabel* panel = probe(w).statusPanel(2);
    QStringList shown;
    QTimer painter;
    painter.setInterval(0);
    // Each event-loop turn records the hint and forces the panel's layout and painting.
    connect(&painter, &QTimer::timeout, &w, [&] {
        shown.append(panel->text());
        // Laying out and painting is where markup would load what it names.
        panel->grab();
        (void)panel->sizeHint();
    });
    painter.start();
    // The hint names the row taken last for at least one turn of the event loop; the names
    // need not exist, a drop of their paths is enough.
    for (const QString& name : names) {
        QStringList paths;
        // 63 filler paths, which need not exist, put the markup name 64th and last; the index
        // prefix keeps the fillers of different drops apart.
        for (int filler = 0; filler < 63; ++filler)
            paths.append(
                dir.filePath(QStringLiteral("f%1-%2").arg(names.indexOf(name)).arg(filler)));
        paths.append(dir.filePath(name));
        QVERIFY(dropFiles(w, paths));
    }
    painter.stop();

    // The panel shows plain text, so no name is read as markup.
    QCOMPARE(panel->textFormat(), Qt::PlainText);
    for (const QString& name : names) {
        QVERIFY2(shown.contains(Filling + dir.filePath(name)), qPrintable(name));
        QVERIFY2(rowOf(w, dir.filePath(name)) >= 0, qPrintable(name));
    }

    // The same names in the message about a "?" in the name.
    QString boxText;
    {
        MessageProbe answering(messages_, [&](QMessageBox& box) {
            box.grab();
            boxText = box.text();
        });
        // Both names get a "?" appended, and each earns a message that quotes its path.
        QVERIFY(dropUrls(w, {QUrl::fromLocalFile(dir.filePath(names[0] + QStringLiteral("?"))),
                             QUrl::fromLocalFile(dir.filePath(names[2] + QStringLiteral("?")))}));
    }
    QCOMPARE(messages_.messages.size(), 2);
    // The recorded message is plain text as well, and its text holds the quoted path.
    QCOMPARE(messages_.messages[0].format, Qt::PlainText);
    QVERIFY(messages_.messages[0].text.contains(dir.filePath(names[0] + QStringLiteral("?"))));
    QVERIFY(boxText.contains(names[2]));

    char events[4096];
    // The watch is non-blocking, so read returns -1 when no event was recorded: nothing opened or
    // read the canary.
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));
    QVERIFY2(!fifo.wasOpened(), "the FIFO named by the markup was opened");
}

void IntakeTest::entriesThatNameNoFileAreSkipped()
{
    QTemporaryDir dir;
    makeTree(dir.path(),
             {QStringLiteral("a.html"), QStringLiteral("b.html"), QStringLiteral("sub/c.html")});
    // Relative addresses would be looked up here, in the folder the program runs in.
    const QString previous = QDir::currentPath();
    // Run from sub, where c.html exists, a relative entry would find a real file if it were
    // resolved.
    QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("sub"))));
    const auto back = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    CheckedWindow window;
    Form1& w = window.form;
    QMimeData data;
    const QByteArray root = QUrl::fromLocalFile(dir.path()).toEncoded();
    // Entries with an escaped NUL and relative file addresses must all be skipped; only the
    // absolute b.html entry names a file.
    data.setData(QStringLiteral("text/uri-list"),
                 root + "/a.html%00.evil\r\n" + root + "/sub%00/whatever\r\n" +
                     "file:c.html\r\nfile:../a.html\r\n" + root + "/b.html\r\n");
    QVERIFY(dropMimeData(w, data));

    QCOMPARE(rowPaths(w), Paths({bytes(dir.filePath(QStringLiteral("b.html")))}));
    // They are skipped without a message.
    QVERIFY(messages_.messages.isEmpty());
}

void IntakeTest::treesDeeperThanAPathCanBeAreTakenWhole()
{
    // 2,000 levels of 10-character names: the deepest paths are about 22,000 bytes long, five
    // times what the kernel takes in one call. Built and removed one level at a time, relative
    // to the folder above, for the same reason.
    constexpr int Levels = 2000;
    const QByteArray name = "ebene-0001";
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const auto openFolder = [](int parent, const char* relative) {
        return ::openat(parent, relative, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    };
    int folder = openFolder(AT_FDCWD, root.constData());
    // Each level gets a 3-byte seite.html and one subfolder, opened relative to its parent so no
    // full path is ever built. The loop stops early if a folder fails to open, and the check after
    // it reports that.
    for (int level = 0; level < Levels && folder >= 0; ++level) {
        const int file = ::openat(folder, "seite.html", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(file >= 0 && ::write(file, "<p>", 3) == 3);
        ::close(file);
        QVERIFY(::mkdirat(folder, name.constData(), 0755) == 0);
        const int next = openFolder(folder, name.constData());
        ::close(folder);
        folder = next;
    }
    QVERIFY(folder >= 0);
    ::close(folder);
    const auto removeTree = qScopeGuard([&root, &name, &openFolder] {
        // Each level is moved up to the top before the one above it goes, so no path gets long.
        const int top = openFolder(AT_FDCWD, root.constData());
        QByteArray current = name;
        for (int level = 0; level < Levels; ++level) {
            const int folder = openFolder(top, current.constData());
            // Example: the first pass moves the subfolder of top/ebene-0001 up as top/oben-0,
            // removes its page and removes the folder; the next pass works on top/oben-0.
            const QByteArray moved = "oben-" + QByteArray::number(level);
            ::renameat(folder, name.constData(), top, moved.constData());
            ::unlinkat(folder, "seite.html", 0);
            ::close(folder);
            ::unlinkat(top, current.constData(), AT_REMOVEDIR);
            current = moved;
        }
        ::close(top);
    });

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, {dir.path()}));

    // One page and one subfolder per level: 2 × 2000 = 4000 rows.
    QCOMPARE(probe(w).listModel()->rowCount(), 2 * Levels);
    qsizetype longest = 0;
    for (int row = 0; row < probe(w).listModel()->rowCount(); ++row) {
        const FileRow& fileRow = probe(w).listModel()->fileRow(row);
        longest = std::max(longest, fileRow.path.size());
        const bool page = fileRow.path.endsWith("/seite.html");
        // Pages hold their 3 bytes and folder rows show length 0, so even the deepest rows got
        // their values.
        QCOMPARE(fileRow.length, qint64(page ? 3 : 0));
    }
    QVERIFY(longest > 4 * PATH_MAX);
    QCOMPARE(probe(w).statusPanel(1)->text(),
             QStringLiteral("4000 Dateien, davon 4000 ausgewählt"));
}

void IntakeTest::secondDropDuringAnIntakeIsRefusedQuietly()
{
    QTemporaryDir dir;
    const QStringList paths = makeNumberedFiles(dir, 100);
    const QStringList others = makeNumberedFiles(dir, 3, 100);

    CheckedWindow window;
    Form1& w = window.form;
    bool enterAccepted = true;
    bool dropAccepted = true;
    // Held at paths[63], a second drop of two other files arrives both through the viewport's
    // events and through the list's dropped signal.
    QVERIFY(dropFilesActingDuringIntake(w, paths, paths[63], 0, [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(others[0]), QUrl::fromLocalFile(others[1])});
        QWidget* viewport = probe(w).Liste()->viewport();
        const QPoint pos = viewport->rect().center();
        // The enter and drop events go straight to the viewport, as a drag would deliver them.
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        enterAccepted = enter.isAccepted();
        QDropEvent dropEvent(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropEvent);
        dropAccepted = dropEvent.isAccepted();
        // Even when the list reports the drop anyway, the window leaves the running intake alone.
        emit probe(w).Liste()->dropped(&data);
    }));

    // Both events are refused while the intake runs, and quietly: no message shows.
    QVERIFY(!enterAccepted);
    QVERIFY(!dropAccepted);
    QVERIFY(messages_.messages.isEmpty());
    Paths expected;
    for (const QString& path : paths)
        expected.append(bytes(path));
    QCOMPARE(sorted(rowPaths(w)), sorted(expected));
    QCOMPARE(hint(w), Finished);

    // Once the intake is over, drops are taken again.
    QVERIFY(dropFiles(w, {others[2]}));
    // 100 + 1 rows.
    QCOMPARE(probe(w).listModel()->rowCount(), 101);
}

void IntakeTest::clearingTheListDuringAnIntakeKeepsItConsistent()
{
    QTemporaryDir dir;
    const QStringList paths = makeNumberedFiles(dir, 100);

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, {paths[0]}));
    // paths[0] is listed already: the list is cleared with 64 rows in it, and the rest of the
    // drop never comes.
    QVERIFY(dropFilesActingDuringIntake(w, paths, paths[63], 64, [&] { probe(w).clickButton(0); }));

    QCOMPARE(probe(w).listModel()->rowCount(), 0);
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("0 Dateien, davon 0 ausgewählt"));
    // An empty list brings back the prompt to drop files, not Finished.
    QCOMPARE(hint(w), QStringLiteral("Ziehen Sie die zu prüfenden Dateien in die obige Liste ..."));

    // The cleared paths are no longer known as listed: all of them can come back.
    QVERIFY(dropFiles(w, paths));
    QCOMPARE(probe(w).listModel()->rowCount(), 100);
}

void IntakeTest::removingRowsDuringAnIntakeStopsIt_data()
{
    // How the rows are removed: a button, or the Del key on the list.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("emptiesTheList");
    QTest::addColumn<QString>("hintAfter");

    const QString emptyList =
        QStringLiteral("Ziehen Sie die zu prüfenden Dateien in die obige Liste ...");
    QTest::newRow("Liste löschen") << 0 << true << emptyList;
    QTest::newRow("Ausgew. löschen") << 4 << false << Finished;
    QTest::newRow("Entf") << -1 << false << Finished;
}

void IntakeTest::removingRowsDuringAnIntakeStopsIt()
{
    QFETCH(int, button);
    QFETCH(bool, emptiesTheList);
    QFETCH(QString, hintAfter);

    // A drop far larger than what has come in when the command is given: a folder whose own
    // files are handed out before the walk is held, ten subfolders it has not reached yet, and
    // more dropped files behind it.
    QTemporaryDir dir;
    // Ten old rows before big and 50 files after it: f000 to f009 and f100 to f149.
    const QStringList before = makeNumberedFiles(dir, 10);
    const QString big = dir.filePath(QStringLiteral("big"));
    QStringList names;
    for (int i = 0; i < 100; ++i)
        names.append(QStringLiteral("top%1.html").arg(i));
    for (int folder = 0; folder < 10; ++folder) {
        for (int i = 0; i < 100; ++i)
            names.append(QStringLiteral("s%1/f%2.gif").arg(folder).arg(i));
    }
    // big holds 100 files of its own and ten subfolders of 100 files each.
    makeTree(big, names);
    const QStringList after = makeNumberedFiles(dir, 50, 100);
    const Walked wholeDrop = walkOf({bytes(big)});

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, before));
    // Half of the old rows are selected, and the delete button is offered for them.
    selectRows(w, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0});
    // After the list is clicked, Btn(4) must be enabled for the selected rows.
    probe(w).clickList();
    QVERIFY(probe(w).Btn(4)->isEnabled());
    Paths kept;
    // Rows 5 to 9 are the unselected ones, which deleting the selection keeps.
    for (int row = 5; row < 10; ++row)
        kept.append(probe(w).listModel()->fileRow(row).path);

    int rowsArrivingLater = 0;
    QVERIFY(dropFilesActingDuringIntake(w, QStringList{big} + after, big, 1, [&] {
        if (button >= 0)
            QTest::mouseClick(probe(w).Btn(button), Qt::LeftButton);
        else
            QTest::keyClick(probe(w).Liste(), Qt::Key_Delete);
        // Connected after the command, so it counts only rows that would still arrive from the
        // stopped intake.
        connect(probe(w).listModel(), &QAbstractItemModel::rowsInserted, &w,
                [&](const QModelIndex&, int first, int last) {
                    rowsArrivingLater += last - first + 1;
                });
        // The command is over: the walk is gone and the intake at its end.
        QVERIFY(!probe(w).intakeRunning());
    }));

    // No row arrived after the command.
    QCOMPARE(rowsArrivingLater, 0);
    const Paths rows = rowPaths(w);
    QCOMPARE(sorted(rows), emptiesTheList ? Paths() : sorted(kept));
    QCOMPARE(selectedPaths(w), Paths());
    QCOMPARE(probe(w).statusPanel(1)->text(),
             QStringLiteral("%1 Dateien, davon 0 ausgewählt").arg(rows.size()));
    // With no selection, the total shows "( keine Auswahl )" and Btn(4) is disabled.
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("( keine Auswahl )"));
    QVERIFY(!probe(w).Btn(4)->isEnabled());
    QCOMPARE(hint(w), hintAfter);
    QCOMPARE(probe(w).Progress()->value(), 0);
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);

    // The stopped walk left nothing behind: the same drop comes in whole afterwards.
    QVERIFY(dropFiles(w, {big}));
    // The earlier rows plus every file and folder that walkOf finds in big, so the stopped walk
    // left no path marked as listed.
    QCOMPARE(probe(w).listModel()->rowCount(),
             rows.size() + wholeDrop.files.size() + wholeDrop.folders.size());
    QCOMPARE(hint(w), Finished);
}

void IntakeTest::inputDuringAnIntakeKeepsTheListConsistent_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("header");

    QTest::newRow("Keine Auswahl") << 2 << 0;
    QTest::newRow("Ausw. umkehren") << 3 << 0;
    QTest::newRow("Neuberechnung") << 8 << 0;
    QTest::newRow("header Größe") << 0 << 2;
    QTest::newRow("header Dateiname") << 0 << 1;
}

void IntakeTest::inputDuringAnIntakeKeepsTheListConsistent()
{
    QFETCH(int, button);
    QFETCH(int, header);

    QTemporaryDir dir;
    const QStringList before = makeNumberedFiles(dir, 10);
    // Ten old rows, then 120 files from f010 to f129.
    const QStringList paths = makeNumberedFiles(dir, 120, 10);

    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, before));
    // Held at paths[53], the input reaches the list in the middle of the intake; the rows from
    // paths[54] on come in after it.
    QVERIFY(dropFilesActingDuringIntake(w, paths, paths[53], 64, [&] {
        if (button != 0)
            probe(w).clickButton(button);
        else
            probe(w).clickHeader(header);
        // Moves the slider at index 0 to whichever of 1 and 2 it is not at, so its value changes
        // whatever it was.
        probe(w).Regler(0)->setValue(probe(w).Regler(0)->value() == 1 ? 2 : 1);
    }));

    // Whatever the input did to the rows there were, the rows after it all came in,
    // selected, and the totals describe the list as it is.
    const Paths rows = rowPaths(w);
    for (qsizetype i = 54; i < paths.size(); ++i)
        QVERIFY(rows.contains(bytes(paths[i])));
    // No path is listed twice.
    QCOMPARE(QSet<QByteArray>(rows.begin(), rows.end()).size(), rows.size());
    const std::vector<char> mask = probe(w).selectedRowMask();
    QCOMPARE(mask.size(), std::size_t(rows.size()));
    for (qsizetype i = 54; i < paths.size(); ++i)
        QVERIFY(mask[std::size_t(rows.indexOf(bytes(paths[i])))]);
    // The selection is counted from the mask, so the status text and selectedCount can be checked
    // against it.
    const auto selected = std::count(mask.begin(), mask.end(), 1);
    QCOMPARE(probe(w).statusPanel(1)->text(),
             QStringLiteral("%1 Dateien, davon %2 ausgewählt").arg(rows.size()).arg(selected));
    QCOMPARE(probe(w).selectedCount(), int(selected));
    QCOMPARE(hint(w), Finished);
    QCOMPARE(probe(w).Progress()->value(), 0);
    QVERIFY(!probe(w).intakeRunning());
    // A value in row 0's size cell shows that the recalculation after the intake ran.
    QVERIFY(!probe(w).listModel()->index(0, FileListModel::SizeColumn).data().toString().isEmpty());
}

void IntakeTest::closingDuringAnIntakeStopsTheIntake()
{
    QTemporaryDir dir;
    const QStringList paths = makeNumberedFiles(dir, 100);
    const QString root = dir.filePath(QStringLiteral("W"));
    makeTree(root, {QStringLiteral("a.html"), QStringLiteral("S/b.html")});

    CheckedWindow window;
    Form1& w = window.form;
    // The folder W comes after all 100 files and the intake is held at paths[63]; closing the
    // window then must keep W from being walked.
    QVERIFY(dropFilesActingDuringIntake(w, QStringList(paths) << root, paths[63], 64,
                                        [&] { w.close(); }));

    QVERIFY(!w.isVisible());
    QVERIFY(!probe(w).intakeRunning());
    // The rows taken before the window closed stay; nothing after it is taken.
    Paths expected;
    for (qsizetype i = 0; i < 64; ++i)
        expected.append(bytes(paths[i]));
    // The names are zero-padded, so the sorted rows equal f000 to f063 in drop order.
    QCOMPARE(sorted(rowPaths(w)), expected);
    QCOMPARE(probe(w).Progress()->value(), 0);
}

QTEST_MAIN(IntakeTest)
#include "tst_intake.moc"
