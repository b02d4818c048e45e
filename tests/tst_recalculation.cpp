/*
 * Tests how the main form measures dropped files and derives each row's size, date, transfer time
 * and hex keys, plus the total label and the status count. Each test builds a fresh Form1 and
 * calls Form_Load. It then drops files made in a shared temporary folder, moves the two sliders or
 * clicks buttons, and reads the results back through the probe helpers. Some tests use long lists
 * and wait with QTRY_VERIFY until recalculationPending() clears. They then check that the deferred
 * reread ends in exactly what a direct recalculate() shows. A PaintRecorder event filter collects
 * the viewport's paint rectangles, so a test can check that a change repaints the whole list.
 */
#include "core/rows/file_list_model.h"
#include "test_support.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QSlider>
#include <QTest>

#include <limits>
#include <optional>

namespace {

// Notes the rectangles a widget is asked to paint.
class PaintRecorder : public QObject
{
public:
    // Installs itself on the widget at once, so every paint event from construction on is appended
    // to the caller's list, which must outlive the recorder.
    PaintRecorder(QWidget* widget, QList<QRect>& painted)
        : widget_(widget)
        , painted_(painted)
    {
        widget_->installEventFilter(this);
    }
    // Removes the filter so the widget stops calling into a destroyed recorder; the widget must
    // still exist when this runs.
    ~PaintRecorder() override { widget_->removeEventFilter(this); }

protected:
    // Records only paint events of the watched widget and never consumes them, so painting goes on
    // as normal.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint)
            painted_.append(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }

private:
    QWidget* widget_;
    // A reference to the test's own list, so the test reads the rectangles without going through
    // the recorder.
    QList<QRect>& painted_;
};

} // namespace

// Qt Test runs each private slot in turn, with init() before every one and each _data slot feeding
// its test one row at a time.
class RecalculationTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { settings_.emplace(); } // every test starts with nothing stored
    void oneSelectedFile_data();
    void oneSelectedFile();
    void dateColumns();
    void emptyList();
    void onlyZeroLengthFilesSelected();
    void unselectedRowsAreRefreshedButNotCounted();
    void folderRowMeasuresAsZero();
    void vanishedFileShowsNoValues();
    void filesBeyondFourGigabytes();
    void largestFilesNeitherOverflowNorWrap_data();
    void largestFilesNeitherOverflowNorWrap();
    void eachRunRereadsTheFiles();
    void sliderMoveRecalculates();
    void sliderStepsShowAtOnceAndEndExact_data();
    void sliderStepsShowAtOnceAndEndExact();
    void largeChangeRepaintsTheList();
    void listShowsRowsAgainAfterClearing();
    void commandsOnALongListAnswerAtOnce();
    void statusCounts_data();
    void statusCounts();
    void modelKeepsQtsRules();

private:
    // Held in an optional so that init() can destroy the previous sandbox and build a new one
    // before each test function.
    std::optional<SettingsSandbox> settings_;
    // Created once for the whole object, so files written by earlier tests stay; tests use
    // distinct file or subfolder names, and makeFile on an existing path rewrites it.
    QTemporaryDir folder_;
};

// Column 6 is the length as hex of at least eight digits and column 7 the time in tenths of a
// second as hex, e.g. 210 tenths is 0xD2 and shows as 0:00:21.
void RecalculationTest::oneSelectedFile_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("availability");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("lengthKey");
    QTest::addColumn<QString>("tenthsKey");
    QTest::addColumn<QString>("total");

    // 100000 bytes are 97,66 KB at 1024 bytes a KB, shown with a decimal comma and one place as
    // "97,7 KB".
    QTest::newRow("100000 bytes, Modem 56 kBit, 90 %") << qint64(100000) << 4 << 90 << "97,7 KB"
                                                       << "0:00:21"
                                                       << "000186A0"
                                                       << "000000D2"
                                                       << "0:00:21 für 97,7 KB";
    QTest::newRow("one MB, DSL 1.536 kBit") << qint64(1048576) << 12 << 100 << "1 MB"
                                            << "0:00:05"
                                            << "00100000"
                                            << "00000037"
                                            << "0:00:05 für 1 MB";
    // Profile 1 at 10 % moves 157,5 bytes a second, so 5000000 bytes take 31746 s, which is 8 h 49
    // min 6 s and 317460 tenths, 0x4D814.
    QTest::newRow("5000000 bytes at 10 %") << qint64(5000000) << 1 << 10 << "4,8 MB"
                                           << "8:49:06"
                                           << "004C4B40"
                                           << "0004D814"
                                           << "8:49:06 für 4,8 MB";
    QTest::newRow("hours are not padded or limited") << qint64(60000000) << 1 << 100 << "57,2 MB"
                                                     << "10:34:55"
                                                     << "03938700"
                                                     << "0005D018"
                                                     << "10:34:55 für 57,2 MB";
    // Profile 5 at 100 % gives 7000 bytes a second, so 17500 bytes take exactly 2.5 s and 24500
    // bytes 3.5 s; the whole seconds round half to even, giving 2 and 4.
    QTest::newRow("2.5 s goes to the even 2") << qint64(17500) << 5 << 100 << "17,1 KB"
                                              << "0:00:02"
                                              << "0000445C"
                                              << "00000019"
                                              << "0:00:02 für 17,1 KB";
    QTest::newRow("3.5 s goes to the even 4") << qint64(24500) << 5 << 100 << "23,9 KB"
                                              << "0:00:04"
                                              << "00005FB4"
                                              << "00000023"
                                              << "0:00:04 für 23,9 KB";
}

// The profile slider is set before the availability slider and both before the drop, so the row is
// measured once with the final rates.
void RecalculationTest::oneSelectedFile()
{
    QFETCH(qint64, length);
    QFETCH(int, profile);
    QFETCH(int, availability);
    QFETCH(QString, size);
    QFETCH(QString, duration);
    QFETCH(QString, lengthKey);
    QFETCH(QString, tenthsKey);
    QFETCH(QString, total);

    Form1 w;
    w.Form_Load();
    probe(w).Regler(0)->setValue(profile);
    probe(w).Regler(1)->setValue(availability);
    const QString path = makeFile(folder_.filePath(QStringLiteral("seite.htm")), length);
    dropFiles(w, {path});

    QCOMPARE(probe(w).listModel()->rowCount(), 1);
    const QStringList texts = rowTexts(w, 0);
    QCOMPARE(texts[0], path);
    QCOMPARE(texts[1], size);
    QCOMPARE(texts[3], duration);
    // Column 4 stays empty for a freshly dropped file.
    QCOMPARE(texts[4], QString());
    QCOMPARE(texts[6], lengthKey);
    QCOMPARE(texts[7], tenthsKey);
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), total);
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("1 Datei, davon 1 ausgewählt"));
    QVERIFY(probe(w).Btn(4)->isEnabled());
    QVERIFY(probe(w).Btn(8)->isEnabled());
    QCOMPARE(probe(w).Progress()->value(), 0);
}

// Both files are 10 bytes long, so only their modification times set by makeFile differ between
// the rows.
void RecalculationTest::dateColumns()
{
    Form1 w;
    w.Form_Load();
    const QDateTime afternoon(QDate(2003, 3, 5), QTime(14, 7, 9));
    const QDateTime winter(QDate(1999, 12, 31), QTime(23, 59, 59));
    dropFiles(w, {makeFile(folder_.filePath(QStringLiteral("a.htm")), 10, afternoon),
                  makeFile(folder_.filePath(QStringLiteral("b.htm")), 10, winter)});

    const QStringList a = rowTexts(w, rowOf(w, folder_.filePath(QStringLiteral("a.htm"))));
    QCOMPARE(a[2], QStringLiteral("05.03.2003 14:07:09"));
    // Column 5 carries the same time as a fixed-width yyyyMMddhhmmss string, so text order equals
    // time order.
    QCOMPARE(a[5], QStringLiteral("20030305140709"));
    const QStringList b = rowTexts(w, rowOf(w, folder_.filePath(QStringLiteral("b.htm"))));
    QCOMPARE(b[2], QStringLiteral("31.12.1999 23:59:59"));
    QCOMPARE(b[5], QStringLiteral("19991231235959"));
}

// With no rows, the recalculation button 8 still answers: the counts become zero, the total shows
// "( keine Auswahl )", and both buttons 4 and 8 turn off.
void RecalculationTest::emptyList()
{
    Form1 w;
    w.Form_Load();
    probe(w).clickButton(8);
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("0 Dateien, davon 0 ausgewählt"));
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("( keine Auswahl )"));
    QVERIFY(!probe(w).Btn(4)->isEnabled());
    QVERIFY(!probe(w).Btn(8)->isEnabled());
    QCOMPARE(probe(w).selectedCount(), 0);
}

// Zero-length files produce rows with zero size, time and keys, but a zero total time leads to the
// no-selection text instead of "0:00:00 für 0 Byte".
void RecalculationTest::onlyZeroLengthFilesSelected()
{
    Form1 w;
    w.Form_Load();
    dropFiles(w, {makeFile(folder_.filePath(QStringLiteral("leer1.txt")), 0),
                  makeFile(folder_.filePath(QStringLiteral("leer2.txt")), 0)});

    const QStringList texts = rowTexts(w, 0);
    QCOMPARE(texts[1], QStringLiteral("0 Byte"));
    QCOMPARE(texts[3], QStringLiteral("0:00:00"));
    QCOMPARE(texts[6], QStringLiteral("00000000"));
    QCOMPARE(texts[7], QStringLiteral("00000000"));
    // Counted and offered for deletion, but there is no time to show.
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("2 Dateien, davon 2 ausgewählt"));
    QVERIFY(probe(w).Btn(4)->isEnabled());
    QVERIFY(probe(w).Btn(8)->isEnabled());
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("( keine Auswahl )"));
}

// The deselected row is still reread on recalculation, but only the selected 1024-byte file goes
// into the total.
void RecalculationTest::unselectedRowsAreRefreshedButNotCounted()
{
    Form1 w;
    w.Form_Load();
    const QString big = makeFile(folder_.filePath(QStringLiteral("gross.jpg")), 100000);
    const QString small = makeFile(folder_.filePath(QStringLiteral("klein.gif")), 1024);
    dropFiles(w, {big, small});
    // Deselect with Rows clears the whole row, not just column 0, so the row counts as unselected.
    probe(w).Liste()->selectionModel()->select(probe(w).listModel()->index(rowOf(w, big), 0),
                                               QItemSelectionModel::Deselect |
                                                   QItemSelectionModel::Rows);
    makeFile(big, 2048); // changed by another program meanwhile
    probe(w).clickButton(8);

    // 2048 bytes show as "2 KB", with no ",0", so whole values drop the decimal.
    QCOMPARE(rowTexts(w, rowOf(w, big))[1], QStringLiteral("2 KB"));
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("2 Dateien, davon 1 ausgewählt"));
    // 1024 bytes at the default rate take under half a second, which rounds to 0:00:00.
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("0:00:00 für 1 KB"));
}

// Dropping the site folder adds two rows, one of them the subfolder, and the folder row keeps its
// real modification time but measures zero bytes.
void RecalculationTest::folderRowMeasuresAsZero()
{
    Form1 w;
    w.Form_Load();
    const QString site = folder_.filePath(QStringLiteral("site"));
    makeFile(site + QStringLiteral("/bilder/logo.gif"), 5000);
    dropFiles(w, {site});

    // rowOf gives a negative number when no row has the path, so this first checks that the
    // subfolder was listed at all.
    const int folderRow = rowOf(w, site + QStringLiteral("/bilder"));
    QVERIFY(folderRow >= 0);
    const QStringList texts = rowTexts(w, folderRow);
    QCOMPARE(texts[1], QStringLiteral("0 Byte"));
    QCOMPARE(texts[3], QStringLiteral("0:00:00"));
    QCOMPARE(texts[2], QFileInfo(site + QStringLiteral("/bilder"))
                           .lastModified()
                           .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("2 Dateien, davon 2 ausgewählt"));
}

// The file is removed after the drop, so the row exists but the recalculation can no longer stat
// it.
void RecalculationTest::vanishedFileShowsNoValues()
{
    Form1 w;
    w.Form_Load();
    const QString kept = makeFile(folder_.filePath(QStringLiteral("bleibt.htm")), 100000);
    const QString gone = makeFile(folder_.filePath(QStringLiteral("weg.htm")), 50000);
    dropFiles(w, {kept, gone});
    QVERIFY(QFile::remove(gone));
    probe(w).showHint(QStringLiteral("Eintragung beendet"));
    probe(w).clickButton(8);

    // Still listed, still selected and counted, but nothing stale and nothing added.
    const QStringList texts = rowTexts(w, rowOf(w, gone));
    QCOMPARE(texts[0], gone);
    // Columns 1 to 7 hold every measured value; none may keep the figures from before the file
    // vanished.
    for (int column = 1; column < 8; ++column)
        QVERIFY2(texts[column].isEmpty(), qPrintable(texts[column]));
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("2 Dateien, davon 2 ausgewählt"));
    // Only the kept 100000-byte file adds to the total, giving the same text as the first data row
    // of oneSelectedFile.
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("0:00:21 für 97,7 KB"));
    QVERIFY(probe(w).Btn(4)->isEnabled());

    // The row comes back to life when its file does.
    makeFile(gone, 1024);
    // A later recalculation stats the path again, so recreating the file refills the row.
    probe(w).clickButton(8);
    QCOMPARE(rowTexts(w, rowOf(w, gone))[1], QStringLiteral("1 KB"));
}

// Profile 12 at 100 % moves 192000 bytes a second: 3221225472 bytes take 16777.216 s and
// 5368709120 bytes take 27962.03 s.
void RecalculationTest::filesBeyondFourGigabytes()
{
    Form1 w;
    w.Form_Load();
    probe(w).Regler(0)->setValue(12);
    probe(w).Regler(1)->setValue(100);
    const QString three = makeFile(folder_.filePath(QStringLiteral("drei.iso")), 3221225472);
    const QString five = makeFile(folder_.filePath(QStringLiteral("fuenf.iso")), 5368709120);
    dropFiles(w, {three, five});

    const QStringList threeTexts = rowTexts(w, rowOf(w, three));
    QCOMPARE(threeTexts[1], QStringLiteral("3 GB"));
    QCOMPARE(threeTexts[3], QStringLiteral("4:39:37")); // 16777.216 s
    QCOMPARE(threeTexts[6], QStringLiteral("C0000000"));
    const QStringList fiveTexts = rowTexts(w, rowOf(w, five));
    QCOMPARE(fiveTexts[1], QStringLiteral("5 GB"));
    QCOMPARE(fiveTexts[3], QStringLiteral("7:46:02")); // 27962.03 s
    // Beyond 2^32 the length key grows to nine hex digits rather than being cut to eight.
    QCOMPARE(fiveTexts[6], QStringLiteral("140000000"));
    // The summed time is 44739.24 s, 12 h 25 min 39 s, and the summed size is 8 GB; neither is cut
    // at 32 bits.
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("12:25:39 für 8 GB"));
}

void RecalculationTest::largestFilesNeitherOverflowNorWrap_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<QString>("total");

    // Profile 1 at 10 %: 157,5 bytes a second. Each row takes 5.856e16 s in single precision.
    QTest::newRow("3 links: the size sum passes 2^63")
        << 3 << QStringLiteral("48800910918287:21:36 für 25165824 TB");
    QTest::newRow("200 links: the time sum passes 2^63 seconds")
        << 200 << QStringLiteral("3253394061219157:20:00 für 1677721600 TB");
}

// A single target file of the largest qint64 length is reached through several symbolic links, so
// each row measures 2^63 - 1 bytes without writing any data.
void RecalculationTest::largestFilesNeitherOverflowNorWrap()
{
    QFETCH(int, links);
    QFETCH(QString, total);

    // Only a file system that takes a sparse file of 2^63 - 1 bytes will do; tmpfs does, ext4
    // stops at 16 TiB. Nothing is written, the file has no blocks.
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    std::optional<QTemporaryDir> folder;
    QString big;
    // The candidates are tried in order: the system temp path, then XDG_RUNTIME_DIR if set, then
    // /dev/shm.
    QStringList places = {QDir::tempPath(), QStringLiteral("/dev/shm")};
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        places.insert(1, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    for (const QString& place : places) {
        // Emplacing again destroys the previous QTemporaryDir, which removes a folder where the
        // resize failed.
        folder.emplace(place + QStringLiteral("/ladeuhr-XXXXXX"));
        QFile file(folder->filePath(QStringLiteral("riesig.bin")));
        // resize extends the file without writing; on a file system that cannot hold that length
        // it fails and the next place is tried.
        if (folder->isValid() && file.open(QIODevice::WriteOnly) && file.resize(Largest)) {
            big = file.fileName();
            break;
        }
    }
    // Skipping rather than failing keeps the test from depending on which file systems the machine
    // has.
    if (big.isEmpty())
        QSKIP("no temporary folder here takes a sparse file of 2^63 - 1 bytes");

    QStringList paths;
    for (int link = 0; link < links; ++link) {
        paths.append(folder->filePath(QStringLiteral("link%1.bin").arg(link)));
        // Each link is a separate path, so the list shows one row per link, all measured through
        // the same target.
        QVERIFY(QFile::link(big, paths.last()));
    }
    Form1 w;
    w.Form_Load();
    probe(w).Regler(0)->setValue(1);
    probe(w).Regler(1)->setValue(10);
    QVERIFY(dropFiles(w, paths));

    const QStringList row = rowTexts(w, 0);
    // 2^63 - 1 bytes divided by 2^40 is about 8388608 TB; the size text is shown without a
    // decimal.
    QCOMPARE(row[1], QStringLiteral("8388608 TB"));
    QCOMPARE(row[3], QStringLiteral("16266970306095:47:12"));
    QCOMPARE(row[6], QStringLiteral("7FFFFFFFFFFFFFFF"));
    QCOMPARE(row[7], QStringLiteral("820820A00000000"));
    // With 3 links the exact total is 25165824 TB, three times one row, so the byte sum did not
    // wrap past the qint64 range.
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), total);
}

// The file is rewritten with a new length and date after the drop, so the second reading can only
// come from a fresh stat.
void RecalculationTest::eachRunRereadsTheFiles()
{
    Form1 w;
    w.Form_Load();
    const QString path = makeFile(folder_.filePath(QStringLiteral("waechst.log")), 1024);
    dropFiles(w, {path});
    QCOMPARE(rowTexts(w, 0)[1], QStringLiteral("1 KB"));
    makeFile(path, 1536, QDateTime(QDate(2020, 2, 29), QTime(12, 0)));
    // clickList starts a recalculation, which rereads the file on disk.
    probe(w).clickList();
    QCOMPARE(rowTexts(w, 0)[1], QStringLiteral("1,5 KB"));
    QCOMPARE(rowTexts(w, 0)[2], QStringLiteral("29.02.2020 12:00:00"));
}

// The default sliders give 21 s for 100000 bytes, as at profile 4 and 90 %.
void RecalculationTest::sliderMoveRecalculates()
{
    Form1 w;
    w.Form_Load();
    dropFiles(w, {makeFile(folder_.filePath(QStringLiteral("bild.png")), 100000)});
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("0:00:21 für 97,7 KB"));
    probe(w).Regler(1)->setValue(10); // a tenth of the availability: nine times as long as at 90 %
    QCOMPARE(rowTexts(w, 0)[3], QStringLiteral("0:03:09"));
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("0:03:09 für 97,7 KB"));
    probe(w).Regler(0)->setValue(12);
    // Profile 12 at 10 % is 1024 KB * 10 / 192000 B/s, about 0.55 s for this file, which rounds
    // down to 0:00:05... shown as in the 1 MB row at 100 %.
    QCOMPARE(rowTexts(w, 0)[3], QStringLiteral("0:00:05"));
}

void RecalculationTest::sliderStepsShowAtOnceAndEndExact_data()
{
    QTest::addColumn<QList<int>>("profiles");
    QTest::addColumn<bool>("changeFiles");

    QTest::newRow("one step, files as they were") << QList<int>{7} << false;
    QTest::newRow("a burst of steps, files as they were") << QList<int>{5, 6, 7, 8, 9} << false;
    QTest::newRow("a burst of steps, one file grown, one gone")
        << QList<int>{5, 6, 7, 8, 9} << true;
}

// A slider step must update the label and the times in every row at once from the lengths already
// stored; the rereading of the files is deferred and must end exactly where a full recalculation
// ends.
void RecalculationTest::sliderStepsShowAtOnceAndEndExact()
{
    QFETCH(QList<int>, profiles);
    QFETCH(bool, changeFiles);

    CheckedWindow window;
    Form1& w = window.form;
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths.append(makeFile(folder_.filePath(QStringLiteral("stufe/d%1.htm").arg(i)), 1000 * i));
    QVERIFY(dropFiles(w, {folder_.filePath(QStringLiteral("stufe"))}));
    // From a position of its own, whatever an earlier test stored.
    probe(w).Regler(0)->setValue(profiles.first() == 1 ? 2 : 1);
    // Waits until the deferred reread from the starting position has finished, so the loop below
    // starts with nothing pending.
    QTRY_VERIFY(!probe(w).recalculationPending());
    if (changeFiles) {
        makeFile(paths[3], 250000);
        QVERIFY(QFile::remove(paths[4]));
    }
    const QStringList before = rowTexts(w, rowOf(w, paths[3]));

    for (const int profile : profiles) {
        probe(w).Regler(0)->setValue(profile);
        // At once: the label and the times from the lengths known, in every row and the total.
        QCOMPARE(probe(w).ReglerLabel(0)->text(), probe(w).transferProfile(profile).Name);
        const FileRow& row = probe(w).listModel()->fileRow(rowOf(w, paths[3]));
        // The row's time is its stored 3000 bytes over both rate factors, in single precision, so
        // it is computed before any reread.
        QCOMPARE(row.seconds, float(3000.0 / (probe(w).rateFactor() * probe(w).availFactor())));
        // The size text is still the old one while changeFiles has already grown the file, which
        // shows the reread is still pending.
        QCOMPARE(rowTexts(w, rowOf(w, paths[3]))[1], before[1]);
    }
    // After the steps a reread is still pending, so the time updates did not wait for the disk.
    QVERIFY(probe(w).recalculationPending());
    QTRY_VERIFY(!probe(w).recalculationPending());

    // Once the files are read, everything is what a recalculation of its own gives.
    QList<QStringList> shown;
    for (int row = 0; row < probe(w).listModel()->rowCount(); ++row)
        shown.append(rowTexts(w, row));
    const QString total = probe(w).GesamtzeitLabel()->text();
    const QString statistic = probe(w).statusPanel(1)->text();
    // A direct recalculation must not change anything that the deferred reread showed.
    probe(w).recalculate();
    for (int row = 0; row < probe(w).listModel()->rowCount(); ++row)
        QCOMPARE(shown[row], rowTexts(w, row));
    QCOMPARE(total, probe(w).GesamtzeitLabel()->text());
    QCOMPARE(statistic, probe(w).statusPanel(1)->text());
    if (changeFiles) {
        QCOMPARE(rowTexts(w, rowOf(w, paths[3]))[1], QStringLiteral("244,1 KB"));
        QCOMPARE(rowTexts(w, rowOf(w, paths[4]))[1], QString());
    }
}

// 300 rows of 5000 bytes mean a profile change alters the time in every visible row.
void RecalculationTest::largeChangeRepaintsTheList()
{
    // Values that change in many rows at once are painted as a whole; nothing may stay stale.
    Form1 w;
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList paths;
    for (int i = 0; i < 300; ++i)
        paths.append(makeFile(folder_.filePath(QStringLiteral("viele/d%1.htm").arg(i)), 5000));
    QVERIFY(dropFiles(w, {folder_.filePath(QStringLiteral("viele"))}));
    QTRY_VERIFY(!probe(w).recalculationPending());
    // Any paints still queued from the drop are delivered before the recorder is installed, so
    // only paints caused by the slider are recorded.
    QCoreApplication::processEvents();

    QWidget* viewport = probe(w).Liste()->viewport();
    QList<QRect> painted;
    PaintRecorder recorder(viewport, painted);
    // Toggling between 1 and 2 always moves the slider, whatever value was stored before.
    probe(w).Regler(0)->setValue(probe(w).Regler(0)->value() == 1 ? 2 : 1);
    QTRY_VERIFY(!painted.isEmpty());
    QRegion region;
    for (const QRect& rect : std::as_const(painted))
        region += rect;
    // The union of all painted rectangles must cover the whole viewport, so no visible row keeps
    // an old value.
    QVERIFY(region.contains(viewport->rect()));
}

// Button 0 clears the list, and the view must then lose its header sections and lay out new rows
// from the top again.
void RecalculationTest::listShowsRowsAgainAfterClearing()
{
    // Clearing hands back what the view kept for the rows; rows dropped afterwards show as
    // before.
    Form1 w;
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths.append(makeFile(folder_.filePath(QStringLiteral("wieder/w%1.htm").arg(i)), 100));
    QVERIFY(dropFiles(w, paths));
    // The height of a row before clearing is the reference for the rows dropped again.
    const int height = probe(w).Liste()->rowHeight(0);
    QVERIFY(height > 0);

    probe(w).clickButton(0);
    QCoreApplication::processEvents();
    QCOMPARE(probe(w).Liste()->verticalHeader()->count(), 0);
    QVERIFY(dropFiles(w, paths));
    QCOMPARE(probe(w).Liste()->verticalHeader()->count(), 3);
    for (int row = 0; row < 3; ++row) {
        const QRect shown = probe(w).Liste()->visualRect(probe(w).listModel()->index(row, 0));
        QCOMPARE(shown.height(), height);
        // Rows must stack with no gap or leftover offset: row 2 starts at twice the height.
        QCOMPARE(shown.top(), row * height);
    }
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("3 Dateien, davon 3 ausgewählt"));
}

// 5000 files lie above the threshold for the off-thread reread, so every command leaves a read
// pending.
void RecalculationTest::commandsOnALongListAnswerAtOnce()
{
    // Above a few thousand rows the files are read again off the window's thread; the counts
    // follow the command at once, and the read ends exactly where a recalculation ends.
    CheckedWindow window;
    Form1& w = window.form;
    QStringList paths;
    for (int i = 0; i < 5000; ++i)
        paths.append(makeFile(folder_.filePath(QStringLiteral("lang/s%1.htm").arg(i)), i));
    QVERIFY(dropFiles(w, {folder_.filePath(QStringLiteral("lang"))}));
    QTRY_VERIFY(!probe(w).recalculationPending());
    makeFile(paths[7], 250000);
    QVERIFY(QFile::remove(paths[8]));

    // The status count changes at once, even though the files are reread in the background.
    probe(w).clickButton(2); // "Keine"
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("5000 Dateien, davon 0 ausgewählt"));
    QVERIFY(probe(w).recalculationPending());
    probe(w).clickButton(1); // "Alle", before the read of "Keine" is done: it supersedes it
    QCOMPARE(probe(w).statusPanel(1)->text(),
             QStringLiteral("5000 Dateien, davon 5000 ausgewählt"));
    QTRY_VERIFY(!probe(w).recalculationPending());

    // Once the last read is done, the grown file shows 250000 / 1024 = 244,1 KB and the removed
    // one shows no size.
    QCOMPARE(rowTexts(w, rowOf(w, paths[7]))[1], QStringLiteral("244,1 KB"));
    QCOMPARE(rowTexts(w, rowOf(w, paths[8]))[1], QString());
    const QString total = probe(w).GesamtzeitLabel()->text();
    // The total from the background read matches a direct recalculation.
    probe(w).recalculate();
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), total);
}

// Each row gives the number of files dropped, how many rows to select and the expected status
// text, singular for one file.
void RecalculationTest::statusCounts_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");

    QTest::newRow("one of one") << 1 << 1 << "1 Datei, davon 1 ausgewählt";
    QTest::newRow("none of one") << 1 << 0 << "1 Datei, davon 0 ausgewählt";
    QTest::newRow("three of twelve") << 12 << 3 << "12 Dateien, davon 3 ausgewählt";
}

void RecalculationTest::statusCounts()
{
    QFETCH(int, files);
    QFETCH(int, selected);
    QFETCH(QString, text);

    Form1 w;
    w.Form_Load();
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths.append(makeFile(folder_.filePath(QStringLiteral("zahl%1.txt").arg(i)), 100));
    dropFiles(w, paths);
    probe(w).Liste()->clearSelection();
    // Rows 0, 2, 4 and so on are selected, so with 12 files and 3 selected the rows picked are 0,
    // 2 and 4; row * 2 stays below the file count in every data row.
    for (int row = 0; row < selected; ++row) {
        probe(w).Liste()->selectionModel()->select(probe(w).listModel()->index(row * 2, 0),
                                                   QItemSelectionModel::Select |
                                                       QItemSelectionModel::Rows);
    }
    // clickList makes the form recount the selection; only then are the status text and button 4
    // expected to follow it.
    probe(w).clickList();
    QCOMPARE(probe(w).statusPanel(1)->text(), text);
    QCOMPARE(probe(w).selectedCount(), selected);
    QCOMPARE(probe(w).Btn(4)->isEnabled(), selected > 0);
}

// Runs a mix of drop, slider, sorting, selection, delete and clear under the model tester to catch
// any broken model signal along the way.
void RecalculationTest::modelKeepsQtsRules()
{
    Form1 w;
    w.Form_Load();
    // QtTest reporting makes any rule broken by the model fail this test at that call.
    QAbstractItemModelTester tester(probe(w).listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString site = folder_.filePath(QStringLiteral("regeln"));
    for (int i = 0; i < 5; ++i)
        makeFile(site + QStringLiteral("/teil%1/datei%1.htm").arg(i), 1000 * i);
    dropFiles(w, {site});
    QCOMPARE(probe(w).listModel()->rowCount(), 10);
    probe(w).Regler(0)->setValue(7);
    // Clicking the same header twice sorts by that column and then reverses the order.
    probe(w).clickHeader(2);
    probe(w).clickHeader(2);
    probe(w).Liste()->invertSelection();
    probe(w).clickButton(1);
    probe(w).clickButton(4);
    probe(w).clickButton(0);
}

// QTEST_MAIN builds a QApplication, since the tests show widgets and need event processing.
QTEST_MAIN(RecalculationTest)
#include "tst_recalculation.moc"
