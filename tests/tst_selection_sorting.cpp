// Selection commands, deleting the selected rows, sorting by a header click and the
// recalculation after a click into the list, on the real window with real files.

#include "core/rows/file_list_model.h"
#include "test_support.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

using Mask = std::vector<char>;

// Describes one file for makeFiles to create: its name, its length in bytes and an optional
// modification time.
struct TestFile
{
    QString name;
    // One byte unless a length is given, so rows listed only by name still get a real, non-empty
    // file.
    qint64 size = 1;
    // Left invalid, makeFiles skips setFileTime, and the file keeps the time the file system gave
    // it on creation.
    QDateTime modified = {};
};

// Creates the files in `dir` (sparse where large) and returns their paths in the given order.
QStringList makeFiles(const QTemporaryDir& dir, const QList<TestFile>& files)
{
    QStringList paths;
    for (const TestFile& wanted : files) {
        const QString path = dir.filePath(wanted.name);
        QFile file(path);
        // Any failure (open, resize or setting the time) returns an empty list rather than the
        // paths made so far, so callers detect it by comparing the count with what they asked for.
        if (!file.open(QIODevice::ReadWrite) || !file.resize(wanted.size) ||
            (wanted.modified.isValid() &&
             !file.setFileTime(wanted.modified, QFileDevice::FileModificationTime))) {
            qWarning("cannot create %s", qPrintable(path));
            return {};
        }
        paths.append(path);
    }
    return paths;
}

// Creates `count` files with distinct lengths and returns their paths in creation order.
QStringList makeNumberedFiles(const QTemporaryDir& dir, int count)
{
    QList<TestFile> files;
    for (int i = 0; i < count; ++i)
        files.append({QStringLiteral("f%1.html").arg(i, 3, 10, QLatin1Char('0')), 1000 + i});
    return makeFiles(dir, files);
}

// Maps each set entry of the selected-row mask to the file name of that row, which lets a test
// name the selected files independently of where a sort has moved them.
QStringList selectedNames(const Form1& w)
{
    QStringList names;
    const Mask mask = probe(w).selectedRowMask();
    for (std::size_t row = 0; row < mask.size(); ++row) {
        if (mask[row])
            names.append(
                QFileInfo(probe(w).listModel()->rowText(static_cast<int>(row))).fileName());
    }
    // Sorted so that comparisons ignore row order; a sort by size or date still yields the same
    // list for the same selection.
    names.sort();
    return names;
}

// Takes the list by value and reverses that copy, so the caller's expected order is left unchanged
// for the next comparison.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// A real click on the header of column `column` (counted from 1).
void clickHeader(Form1& w, int column)
{
    // Clicks through the header's viewport, as a user would, so the view's own click handling (and
    // any sort it triggers) runs rather than a direct sort call.
    QHeaderView* header = probe(w).Liste()->header();
    // Header sections count from 0, so column 2 ("Größe" in the tests) is section 1.
    const int section = column - 1;
    // The list is narrower than its columns: bring the section into view first.
    if (probe(w).listModel()->rowCount() > 0)
        probe(w).Liste()->scrollTo(probe(w).listModel()->index(0, section));
    // Middle of the section in viewport coordinates; a section starting at 120 with width 80 gives
    // x = 160.
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    // On failure the macro returns from this helper only; the calling test has already been marked
    // failed by then.
    QVERIFY2(x >= 0 && x < header->viewport()->width(), "header section out of view");
    // Clicked at half the header's height, inside the section found above.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Status panel 1 holds the counts in the form "N Dateien, davon K ausgewählt", which most tests
// compare against.
QString statistic(const Form1& w)
{
    return probe(w).statusPanel(1)->text();
}

// Builds a local date and time; without an hour the time is noon.
QDateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

// Lets QTest::addColumn and QFETCH carry QList<TestFile> in the data rows of
// headerClickSortsByValue.
Q_DECLARE_METATYPE(TestFile)

class SelectionSortingTest : public QObject
{
    Q_OBJECT

    // Redirects the settings store before any window exists.
    SettingsSandbox settings_;
    // cleanup requires its message list to be empty after every test function, so any message
    // recorded during a test fails that test.
    MessageRecorder messages_;

private slots:
    // QtTest calls this after each test function and after each data row.
    void cleanup() { QVERIFY(messages_.messages.isEmpty()); }

    void selectionCommands_data();
    void selectionCommands();
    void selectionCommandsOnAnEmptyList();
    void deleteSelected_data();
    void deleteSelected();
    void headerClickSortsByValue_data();
    void headerClickSortsByValue();
    void anotherHeaderKeepsTheDirection();
    void lastSortColumnIsNeverReset();
    void lengthsBeyond32BitsSortBySize();
    void dropSortsOnceWithValues_data();
    void dropSortsOnceWithValues();
    void selectionIsKeptAcrossASort_data();
    void selectionIsKeptAcrossASort();
    void clicksAndKeysIntoTheListRecalculate();
    void heldKeyRecalculatesOnce();
    void listKeysMoveByRows();
};

// Each row clicks one of the selection buttons 1 to 3 on a list of four files and gives the mask
// before, the mask after and the expected end of the totals label.
void SelectionSortingTest::selectionCommands_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<Mask>("before");
    QTest::addColumn<Mask>("after");
    QTest::addColumn<QString>("totals");

    // Files of 1000, 2000, 3000 and 4000 bytes.
    QTest::newRow("select all") << 1 << Mask{1, 0, 1, 0} << Mask{1, 1, 1, 1}
                                << QStringLiteral(" für 9,8 KB");
    // With nothing selected, the totals label shows "( keine Auswahl )" instead of a size.
    QTest::newRow("select none") << 2 << Mask{1, 0, 1, 0} << Mask{0, 0, 0, 0}
                                 << QStringLiteral("( keine Auswahl )");
    // Inverting 1, 0, 1, 0 selects the files of 2000 and 4000 bytes: 6000 / 1024 = 5.86, shown
    // with a decimal comma as "5,9 KB" (all four give 10000 / 1024 = 9.77, "9,8 KB").
    QTest::newRow("invert rows 1 and 3")
        << 3 << Mask{1, 0, 1, 0} << Mask{0, 1, 0, 1} << QStringLiteral(" für 5,9 KB");
    QTest::newRow("invert none") << 3 << Mask{0, 0, 0, 0} << Mask{1, 1, 1, 1}
                                 << QStringLiteral(" für 9,8 KB");
    QTest::newRow("invert all") << 3 << Mask{1, 1, 1, 1} << Mask{0, 0, 0, 0}
                                << QStringLiteral("( keine Auswahl )");
}

void SelectionSortingTest::selectionCommands()
{
    QFETCH(int, button);
    QFETCH(Mask, before);
    QFETCH(Mask, after);
    QFETCH(QString, totals);

    QTemporaryDir dir;
    const QStringList paths = makeFiles(dir, {{QStringLiteral("a.html"), 1000},
                                              {QStringLiteral("b.gif"), 2000},
                                              {QStringLiteral("c.gif"), 3000},
                                              {QStringLiteral("d.gif"), 4000}});
    // makeFiles returns an empty list on any failure, so this guards every later step.
    QCOMPARE(paths.size(), 4);
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, paths));
    QCOMPARE(rowNames(w), QStringList({"a.html", "b.gif", "c.gif", "d.gif"}));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    selectRows(w, before);
    // Focus is placed on another control first, so the check after the click shows that the
    // command moves focus into the list.
    probe(w).ToolTipCheck()->setFocus();
    QCOMPARE(QApplication::focusWidget(), probe(w).ToolTipCheck());

    // A real mouse click, so the button's clicked signal runs the command exactly as in use.
    QTest::mouseClick(probe(w).Btn(button), Qt::LeftButton);

    QCOMPARE(probe(w).selectedRowMask(), after);
    QCOMPARE(QApplication::focusWidget(), probe(w).Liste());
    // The number of selected rows is the count of ones in the expected mask, e.g. 2 for 0, 1, 0,
    // 1.
    const int count = static_cast<int>(std::count(after.begin(), after.end(), 1));
    QCOMPARE(statistic(w), QStringLiteral("4 Dateien, davon %1 ausgewählt").arg(count));
    QVERIFY2(probe(w).GesamtzeitLabel()->text().endsWith(totals),
             qPrintable(probe(w).GesamtzeitLabel()->text()));
    // Buttons 4 and 8 are enabled exactly when at least one row is selected.
    QCOMPARE(probe(w).Btn(4)->isEnabled(), count > 0);
    QCOMPARE(probe(w).Btn(8)->isEnabled(), count > 0);
}

// Runs the first four buttons on a window with no rows; none of them may add rows, select anything
// or enable button 4.
void SelectionSortingTest::selectionCommandsOnAnEmptyList()
{
    CheckedWindow window;
    Form1& w = window.form;
    for (int button = 1; button <= 4; ++button) {
        probe(w).clickButton(button);
        QCOMPARE(probe(w).listModel()->rowCount(), 0);
        QCOMPARE(statistic(w), QStringLiteral("0 Dateien, davon 0 ausgewählt"));
        QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("( keine Auswahl )"));
        QVERIFY(!probe(w).Btn(4)->isEnabled());
    }
    // Commands other than the three selection commands leave the selection alone.
    QTemporaryDir dir;
    // A fresh drop leaves all three rows selected, which the mask check below depends on.
    QVERIFY(dropFiles(w, makeNumberedFiles(dir, 3)));
    probe(w).clickButton(8);
    QCOMPARE(probe(w).selectedRowMask(), Mask({1, 1, 1}));
}

// Each row gives a number of files and which of them are selected before button 4 deletes the
// selection.
void SelectionSortingTest::deleteSelected_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<Mask>("selected");

    QTest::newRow("rows 2 and 3 of five") << 5 << Mask{0, 1, 1, 0, 0};
    QTest::newRow("all selected") << 5 << Mask{1, 1, 1, 1, 1};
    QTest::newRow("none selected") << 5 << Mask{0, 0, 0, 0, 0};
    // Rows 0, 2, …, 38: twenty of the forty rows.
    Mask everyOther(40, 0);
    for (std::size_t row = 0; row < everyOther.size(); row += 2)
        everyOther[row] = 1;
    QTest::newRow("twenty scattered rows of forty") << 40 << everyOther;
    // Rows 0 to 2, rows 10 to 24 and row 39, which is 3 + 15 + 1 = 19 selected rows, touching both
    // ends of the list.
    Mask blocks(40, 0);
    std::fill(blocks.begin(), blocks.begin() + 3, 1);
    std::fill(blocks.begin() + 10, blocks.begin() + 25, 1);
    blocks.back() = 1;
    QTest::newRow("blocks at both ends") << 40 << blocks;
}

void SelectionSortingTest::deleteSelected()
{
    QFETCH(int, rows);
    QFETCH(Mask, selected);

    QTemporaryDir dir;
    const QStringList paths = makeNumberedFiles(dir, rows);
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, paths));
    const QStringList before = rowNames(w);
    QCOMPARE(before.size(), rows);
    selectRows(w, selected);
    probe(w).recalculate();

    probe(w).clickButton(4);

    // The survivors in their original order; for "rows 2 and 3 of five" that is f000, f003 and
    // f004.
    QStringList expected;
    for (int row = 0; row < rows; ++row) {
        if (!selected[static_cast<std::size_t>(row)])
            expected.append(before[row]);
    }
    QCOMPARE(rowNames(w), expected);
    QVERIFY(selectedNames(w).isEmpty());
    // Chooses the singular "Datei" only when exactly one file remains.
    QCOMPARE(statistic(w), QStringLiteral("%1 %2, davon 0 ausgewählt")
                               .arg(expected.size())
                               .arg(expected.size() == 1 ? "Datei" : "Dateien"));
    QVERIFY(!probe(w).Btn(4)->isEnabled());

    // The deleted paths are no longer listed, so they can be dropped again; the others are
    // still known and stay unselected.
    QVERIFY(dropFiles(w, paths));
    // The full list must come back in its first order, so the re-added rows take their old places;
    // together with the mask check, exactly the deleted rows are then the selected ones.
    QCOMPARE(rowNames(w), before);
    QCOMPARE(probe(w).selectedRowMask(), selected);
}

// Each row gives a header column (from 1), the files to create and the order expected after the
// first click.
void SelectionSortingTest::headerClickSortsByValue_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<TestFile>>("files");
    QTest::addColumn<QStringList>("ascending");

    // Plain text order would put both capitals first (A, C, b); here case is ignored.
    QTest::newRow("Dateiname, letter case ignored") << 1
                                                    << QList<TestFile>{{QStringLiteral("b.html")},
                                                                       {QStringLiteral("A.html")},
                                                                       {QStringLiteral("C.html")}}
                                                    << QStringList{"A.html", "b.html", "C.html"};
    // As text "10" would sort before "9"; by value the empty file comes first and 4096 last.
    QTest::newRow("Größe, 9 bytes before 10") << 2
                                              << QList<TestFile>{{QStringLiteral("a.bin"), 10},
                                                                 {QStringLiteral("b.bin"), 9},
                                                                 {QStringLiteral("c.bin"), 4096},
                                                                 {QStringLiteral("d.bin"), 0}}
                                              << QStringList{"d.bin", "b.bin", "a.bin", "c.bin"};
    // As text, "01.02.2019" < "02.01.2020" < "15.12.2019" would be the order.
    QTest::newRow("Datum, chronological")
        << 3
        << QList<TestFile>{{QStringLiteral("a.gif"), 1, at(2020, 1, 2)},
                           {QStringLiteral("b.gif"), 1, at(2019, 2, 1)},
                           {QStringLiteral("c.gif"), 1, at(2019, 12, 15, 9, 0, 0)},
                           {QStringLiteral("d.gif"), 1, at(2019, 12, 15, 8, 59, 59)}}
        << QStringList{"b.gif", "d.gif", "c.gif", "a.gif"};
    // Far enough apart to differ in tenths of a second even on the fastest line.
    QTest::newRow("Dauer h:mm:ss, by download time")
        << 4
        << QList<TestFile>{{QStringLiteral("a.jpg"), 500000},
                           {QStringLiteral("b.jpg"), 90000},
                           {QStringLiteral("c.jpg"), 1000000},
                           {QStringLiteral("d.jpg"), 10}}
        << QStringList{"d.jpg", "b.jpg", "a.jpg", "c.jpg"};
    // Equal keys: the exact value decides, then the path, and the reverse is exact.
    QTest::newRow("Dauer, 5 tenths each, by the seconds")
        << 4
        << QList<TestFile>{{QStringLiteral("a.jpg"), 2514},
                           {QStringLiteral("b.jpg"), 2200},
                           {QStringLiteral("c.jpg"), 2250}}
        << QStringList{"b.jpg", "c.jpg", "a.jpg"};
    // All three times fall in the same second, so only the milliseconds (200, 500, 700) decide the
    // order.
    QTest::newRow("Datum, one second, by its fraction")
        << 3
        << QList<TestFile>{{QStringLiteral("a.gif"), 1, at(2019, 6, 1).addMSecs(700)},
                           {QStringLiteral("b.gif"), 1, at(2019, 6, 1).addMSecs(200)},
                           {QStringLiteral("c.gif"), 1, at(2019, 6, 1).addMSecs(500)}}
        << QStringList{"b.gif", "c.gif", "a.gif"};
    // Three files of 10 bytes tie on size and fall back to the path, again ignoring case (a, B,
    // c); the 5-byte file leads.
    QTest::newRow("Größe, equal sizes by path") << 2
                                                << QList<TestFile>{{QStringLiteral("c.bin"), 10},
                                                                   {QStringLiteral("a.bin"), 10},
                                                                   {QStringLiteral("B.bin"), 10},
                                                                   {QStringLiteral("d.bin"), 5}}
                                                << QStringList{"d.bin", "a.bin", "B.bin", "c.bin"};
}

void SelectionSortingTest::headerClickSortsByValue()
{
    QFETCH(int, column);
    QFETCH(QList<TestFile>, files);
    QFETCH(QStringList, ascending);

    QTemporaryDir dir;
    // The count check catches a failed makeFiles before the drop.
    const QStringList paths = makeFiles(dir, files);
    QCOMPARE(paths.size(), files.size());
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, paths));

    // The first click after start keeps the direction, ascending; each further click on the
    // same header reverses it.
    clickHeader(w, column);
    // lastSortColumn reports the clicked column counted from 1, the same numbering clickHeader
    // takes.
    QCOMPARE(probe(w).lastSortColumn(), column);
    QCOMPARE(rowNames(w), ascending);
    clickHeader(w, column);
    QCOMPARE(rowNames(w), reversed(ascending));
    clickHeader(w, column);
    QCOMPARE(rowNames(w), ascending);
}

// Sizes are 30, 10 and 20 bytes, and the dates are 2019, 2021 and 2020, so size order and date
// order are reverses of each other.
void SelectionSortingTest::anotherHeaderKeepsTheDirection()
{
    QTemporaryDir dir;
    const QStringList paths = makeFiles(dir, {{QStringLiteral("a.html"), 30, at(2019, 6, 1)},
                                              {QStringLiteral("b.html"), 10, at(2021, 6, 1)},
                                              {QStringLiteral("c.html"), 20, at(2020, 6, 1)}});
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, paths));

    clickHeader(w, 2);
    QCOMPARE(rowNames(w), QStringList({"b.html", "c.html", "a.html"}));
    clickHeader(w, 2);
    QCOMPARE(rowNames(w), QStringList({"a.html", "c.html", "b.html"}));

    // The header click also recalculates: a new size and a changed selection show.
    {
        // The block closes the file before the header click, so the new length is on disk when the
        // list reads it.
        QFile grown(paths[0]);
        QVERIFY(grown.open(QIODevice::ReadWrite));
        QVERIFY(grown.resize(40));
        // Resizing updates the modification time, so it is set back to keep a as the oldest file
        // in the date sort.
        QVERIFY(grown.setFileTime(at(2019, 6, 1), QFileDevice::FileModificationTime));
    }
    // The selection is cleared before the click so that the status text can show that the click
    // recalculated it.
    selectRows(w, Mask{0, 0, 0});
    // The second size click left the direction descending; the date column keeps it, giving newest
    // first: b (2021), c (2020), a (2019).
    clickHeader(w, 3);
    QCOMPARE(rowNames(w), QStringList({"b.html", "c.html", "a.html"}));
    // Row 2 now holds a.html, whose shown size must be the new 40 bytes, not the 30 it was listed
    // with.
    QCOMPARE(probe(w).listModel()->index(2, FileListModel::SizeColumn).data().toString(),
             QStringLiteral("40 Byte"));
    QCOMPARE(statistic(w), QStringLiteral("3 Dateien, davon 0 ausgewählt"));
    QVERIFY(!probe(w).Btn(4)->isEnabled());

    clickHeader(w, 3);
    QCOMPARE(rowNames(w), QStringList({"a.html", "c.html", "b.html"}));
}

void SelectionSortingTest::lastSortColumnIsNeverReset()
{
    QTemporaryDir dir;
    const QStringList paths = makeFiles(dir, {{QStringLiteral("a.html"), 30},
                                              {QStringLiteral("b.html"), 10},
                                              {QStringLiteral("c.html"), 20}});
    CheckedWindow window;
    Form1& w = window.form;
    // No header has been clicked yet, so the last sort column reads 0.
    QCOMPARE(probe(w).lastSortColumn(), 0);
    QVERIFY(dropFiles(w, paths));
    clickHeader(w, 2);
    QCOMPARE(probe(w).lastSortColumn(), 2);

    // Button 0 empties the list (checked next), but the remembered sort column survives.
    probe(w).clickButton(0);
    QCOMPARE(probe(w).listModel()->rowCount(), 0);
    QCOMPARE(probe(w).lastSortColumn(), 2);

    // The drop sorts by the same key in the same direction, with the values of the new rows.
    QVERIFY(dropFiles(w, {paths[0], paths[1]}));
    QVERIFY(dropFiles(w, {paths[2]}));
    QCOMPARE(probe(w).lastSortColumn(), 2);
    QCOMPARE(rowNames(w), QStringList({"b.html", "c.html", "a.html"}));

    // So the next click on "Größe" is a second one and reverses.
    clickHeader(w, 2);
    QCOMPARE(rowNames(w), QStringList({"a.html", "c.html", "b.html"}));
    QCOMPARE(probe(w).lastSortColumn(), 2);
}

// Each row clicks one header after the first file and gives the order expected once two more files
// are dropped.
void SelectionSortingTest::dropSortsOnceWithValues_data()
{
    QTest::addColumn<int>("header");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("by name") << 1 << QStringList({"a.html", "b.html", "c.html"});
    QTest::newRow("by size") << 2 << QStringList({"b.html", "c.html", "a.html"});
}

// c.html (500 bytes) is dropped alone first, then a.html (900) and b.html (100), so the later drop
// must sort old and new rows together: by size that gives b, c, a.
void SelectionSortingTest::dropSortsOnceWithValues()
{
    QFETCH(int, header);
    QFETCH(QStringList, order);
    QTemporaryDir dir;
    const QStringList first = makeFiles(dir, {{QStringLiteral("c.html"), 500}});
    const QStringList more =
        makeFiles(dir, {{QStringLiteral("a.html"), 900}, {QStringLiteral("b.html"), 100}});
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, first));
    clickHeader(w, header);

    // New rows come in without values; a sort by size waits for them, so it runs once.
    QSignalSpy sorts(probe(w).listModel(), &QAbstractItemModel::layoutChanged);
    QVERIFY(dropFiles(w, more));
    QCOMPARE(sorts.size(), 1);
    QCOMPARE(rowNames(w), order);
    // After the drop all three rows, old and new, are selected.
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("3 Dateien, davon 3 ausgewählt"));
    // Every row selected stays one range through the flushes and the sort.
    QCOMPARE(probe(w).Liste()->selectionModel()->selection().size(), 1);
}

void SelectionSortingTest::lengthsBeyond32BitsSortBySize()
{
    // 2^30 = 1073741824 bytes; 3 GiB already exceeds the signed 32-bit maximum of 2147483647, and
    // 5 GiB exceeds even the unsigned 32-bit range.
    constexpr qint64 GiB = Q_INT64_C(1) << 30;
    QTemporaryDir dir;
    const QStringList paths = makeFiles(dir, {{QStringLiteral("a.iso"), 5 * GiB},
                                              {QStringLiteral("b.html"), 100},
                                              {QStringLiteral("c.iso"), 3 * GiB}});
    // makeFiles returns an empty list when the resize fails, which is how a file system without
    // room for such files is detected.
    if (paths.size() != 3)
        QSKIP("The temporary folder takes no sparse files of 5 GiB.");
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, paths));

    // Looks a row up by name, since the drop order need not match the order the rows are shown in.
    const auto sizeOf = [&w](const char* name) {
        const int row = static_cast<int>(rowNames(w).indexOf(QLatin1String(name)));
        return probe(w).listModel()->index(row, FileListModel::SizeColumn).data().toString();
    };
    QCOMPARE(sizeOf("a.iso"), QStringLiteral("5 GB"));
    QCOMPARE(sizeOf("b.html"), QStringLiteral("100 Byte"));
    QCOMPARE(sizeOf("c.iso"), QStringLiteral("3 GB"));
    // 5 + 3 GiB plus 100 bytes still rounds to "8 GB".
    QVERIFY2(probe(w).GesamtzeitLabel()->text().endsWith(QStringLiteral(" für 8 GB")),
             qPrintable(probe(w).GesamtzeitLabel()->text()));

    // Ascending by size: 100 bytes, then 3 GiB, then 5 GiB.
    clickHeader(w, 2);
    QCOMPARE(rowNames(w), QStringList({"b.html", "c.iso", "a.iso"}));
    clickHeader(w, 2);
    QCOMPARE(rowNames(w), QStringList({"a.iso", "c.iso", "b.html"}));
    // By download time, still descending.
    clickHeader(w, 4);
    QCOMPARE(rowNames(w), QStringList({"a.iso", "c.iso", "b.html"}));
    // A second click on the same column reverses it to ascending.
    clickHeader(w, 4);
    QCOMPARE(rowNames(w), QStringList({"b.html", "c.iso", "a.iso"}));
}

void SelectionSortingTest::selectionIsKeptAcrossASort_data()
{
    QTest::addColumn<Mask>("mask");
    QTest::addColumn<QStringList>("chosen");

    QTest::newRow("two rows") << Mask{0, 1, 0, 1, 0} << QStringList{"b.html", "d.html"};
    QTest::newRow("every row") << Mask{1, 1, 1, 1, 1}
                               << QStringList{"a.html", "b.html", "c.html", "d.html", "e.html"};
    QTest::newRow("no row") << Mask{0, 0, 0, 0, 0} << QStringList{};
}

// Sizes are 300, 500, 100, 400 and 200 thousand bytes, and the dates run a, c, e, d, b from oldest
// to newest, so each sort moves the rows differently.
void SelectionSortingTest::selectionIsKeptAcrossASort()
{
    QFETCH(Mask, mask);
    QFETCH(QStringList, chosen);
    QTemporaryDir dir;
    const QStringList paths = makeFiles(dir, {{QStringLiteral("a.html"), 300000, at(2020, 1, 1)},
                                              {QStringLiteral("b.html"), 500000, at(2020, 1, 5)},
                                              {QStringLiteral("c.html"), 100000, at(2020, 1, 2)},
                                              {QStringLiteral("d.html"), 400000, at(2020, 1, 4)},
                                              {QStringLiteral("e.html"), 200000, at(2020, 1, 3)}});
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, paths));
    selectRows(w, mask);

    // The first click on column 2 sorts ascending, the second descending; columns 3, 1 and 4 keep
    // descending.
    for (int column : {2, 2, 3, 1, 4}) {
        clickHeader(w, column);
        // Compared by file name, because the selected rows change position with every sort.
        QCOMPARE(selectedNames(w), chosen);
        QCOMPARE(statistic(w), QStringLiteral("5 Dateien, davon %1 ausgewählt").arg(chosen.size()));
    }
    // Last by download time, in the direction set by the second click: descending.
    QCOMPARE(rowNames(w), QStringList({"b.html", "d.html", "a.html", "e.html", "c.html"}));
}

void SelectionSortingTest::clicksAndKeysIntoTheListRecalculate()
{
    QTemporaryDir dir;
    const QStringList paths = makeNumberedFiles(dir, 3);
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, paths));
    // A drop leaves every row selected.
    QCOMPARE(statistic(w), QStringLiteral("3 Dateien, davon 3 ausgewählt"));
    QWidget* viewport = probe(w).Liste()->viewport();
    // The centre of a row's first cell, in viewport coordinates, which is where the mouse clicks
    // land.
    const auto rowCentre = [&w](int row) {
        return probe(w).Liste()->visualRect(probe(w).listModel()->index(row, 0)).center();
    };

    // A plain click replaces the selection with row 1 alone, and the status follows at once,
    // without waiting.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(1));
    QCOMPARE(selectedNames(w), QStringList({"f001.html"}));
    QCOMPARE(statistic(w), QStringLiteral("3 Dateien, davon 1 ausgewählt"));

    // Selection changes from the keyboard are followed too, once the keys rest.
    QTest::keyClick(probe(w).Liste(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(selectedNames(w), QStringList({"f001.html", "f002.html"}));
    // QTRY_COMPARE polls until the text matches or the time runs out, because keyboard changes are
    // recalculated only after a pause.
    QTRY_COMPARE(statistic(w), QStringLiteral("3 Dateien, davon 2 ausgewählt"));
    QVERIFY(probe(w).Btn(4)->isEnabled());
    // Ctrl+A selects every row.
    QTest::keyClick(probe(w).Liste(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedNames(w).size(), 3);
    QTRY_COMPARE(statistic(w), QStringLiteral("3 Dateien, davon 3 ausgewählt"));
    // Ctrl+Space takes the current row out of the selection.
    QTest::keyClick(probe(w).Liste(), Qt::Key_Space, Qt::ControlModifier);
    QTRY_COMPARE(statistic(w), QStringLiteral("3 Dateien, davon 2 ausgewählt"));

    // A click below the last row clears the selection, and the totals follow.
    const QPoint empty(
        rowCentre(0).x(),
        rowCentre(2).y() +
            3 * probe(w).Liste()->visualRect(probe(w).listModel()->index(2, 0)).height());
    // Three row heights below the last row's centre must still lie inside the viewport, or the
    // click would miss the list.
    QVERIFY(empty.y() < viewport->height());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
    QVERIFY(selectedNames(w).isEmpty());
    QCOMPARE(statistic(w), QStringLiteral("3 Dateien, davon 0 ausgewählt"));
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("( keine Auswahl )"));
    QVERIFY(!probe(w).Btn(4)->isEnabled());

    // A click with Ctrl adds a row; the totals follow again.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    QCOMPARE(selectedNames(w), QStringList({"f000.html", "f002.html"}));
    QCOMPARE(statistic(w), QStringLiteral("3 Dateien, davon 2 ausgewählt"));
}

void SelectionSortingTest::heldKeyRecalculatesOnce()
{
    QTemporaryDir dir;
    CheckedWindow window;
    Form1& w = window.form;
    // Forty rows are enough for thirty repeats of Down starting from row 0.
    QVERIFY(dropFiles(w, makeNumberedFiles(dir, 40)));
    QTest::mouseClick(probe(w).Liste()->viewport(), Qt::LeftButton, {},
                      probe(w).Liste()->visualRect(probe(w).listModel()->index(0, 0)).center());
    QCOMPARE(statistic(w), QStringLiteral("40 Dateien, davon 1 ausgewählt"));

    // A held Shift+Down: the repeats arrive faster than the totals settle.
    QSignalSpy recalculations(probe(w).listModel(), &QAbstractItemModel::dataChanged);
    for (int repeat = 0; repeat < 30; ++repeat) {
        // sendEvent delivers each press directly without running the event loop, so no timer can
        // fire between presses; the flag marks every press after the first as an auto-repeat.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier, QString(), repeat > 0);
        QCoreApplication::sendEvent(probe(w).Liste(), &press);
    }
    // Thirty steps from row 0 extend the selection to row 30, which is 31 selected rows.
    QTRY_COMPARE(statistic(w), QStringLiteral("40 Dateien, davon 31 ausgewählt"));
    // Exactly one recalculation for the whole burst, once the keys rest.
    QCOMPARE(recalculations.size(), 1);
}

void SelectionSortingTest::listKeysMoveByRows()
{
    // The list is a list of rows: Home and End go to the first and the last row, and Tab
    // leaves the list for the next control.
    QTemporaryDir dir;
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, makeNumberedFiles(dir, 5)));
    w.show();
    // Focus and key handling need the window shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    probe(w).Liste()->setFocus();
    probe(w).Liste()->setCurrentIndex(probe(w).listModel()->index(2, 0));

    // From row 2, End moves to the last row (4) and selects only that row.
    QTest::keyClick(probe(w).Liste(), Qt::Key_End);
    QCOMPARE(probe(w).Liste()->currentIndex().row(), 4);
    QCOMPARE(selectedNames(w), QStringList({"f004.html"}));
    // Shift+Home extends from row 4 back to row 0, covering all five rows.
    QTest::keyClick(probe(w).Liste(), Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(probe(w).Liste()->currentIndex().row(), 0);
    QCOMPARE(selectedNames(w).size(), 5);
    QTRY_COMPARE(statistic(w), QStringLiteral("5 Dateien, davon 5 ausgewählt"));

    // Tab must move focus out of the list to the next control.
    QTest::keyClick(probe(w).Liste(), Qt::Key_Tab);
    QVERIFY(!probe(w).Liste()->hasFocus());
}

// Creates the application object and runs every private slot as a test, with each _data slot
// feeding the test of the same name.
QTEST_MAIN(SelectionSortingTest)
#include "tst_selection_sorting.moc"
