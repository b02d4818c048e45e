#include "core/rows/file_list_model.h"
#include "core/rows/name_order.h"
#include "core/rows/value_order.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

QStringList paths(const FileListModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.rowText(row));
    return texts;
}

void addRows(FileListModel& model, const QStringList& texts)
{
    for (const QString& text : texts)
        model.addPending(text.toUtf8());
    model.flushPending();
}

// The facts of the rows in largeSortsMatchTheirKeys.
enum LargeSortValues { EverydayValues, UnreadableAmongThem, ValuesBeyondOneNumber };

QStringList sharedPathTexts(const FileListModel& model)
{
    const std::shared_ptr<const PathList> paths = model.sharedRowPaths();
    QStringList texts;
    QByteArray path;
    for (std::size_t i = 0; i < paths->size(); ++i) {
        paths->writePath(i, path);
        texts.append(QString::fromUtf8(path));
    }
    return texts;
}

} // namespace

class FileListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void newRowsGoOnTopLastFirst();
    void duplicatesAreRefusedAlsoWhileWaiting();
    void unmeasuredRowsShowOnlyTheirPath();
    void namesShowEscaped_data();
    void namesShowEscaped();
    void removingRanges_data();
    void removingRanges();
    void pathSortIgnoresLetterCase();
    void rowsSortLikeTheirWholePaths_data();
    void rowsSortLikeTheirWholePaths();
    void unmeasuredRowsSortFirst();
    void sortsStayRightAsRowsComeAndGo();
    void largeSortsMatchTheirKeys_data();
    void largeSortsMatchTheirKeys();
    void turningRoundFollowsChangedValues();
    void sharedPathsFollowTheRows_data();
    void sharedPathsFollowTheRows();
    void transferSizesFollowTheirRowsById();
    void measuringOnSeveralThreadsMatchesEveryRow();
};

void FileListModelTest::newRowsGoOnTopLastFirst()
{
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    addRows(model, {QStringLiteral("/w/a"), QStringLiteral("/w/b")});
    addRows(model, {QStringLiteral("/w/c"), QStringLiteral("/w/d")});
    QCOMPARE(paths(model), QStringList({QStringLiteral("/w/d"), QStringLiteral("/w/c"),
                                        QStringLiteral("/w/b"), QStringLiteral("/w/a")}));
}

void FileListModelTest::duplicatesAreRefusedAlsoWhileWaiting()
{
    FileListModel model;
    QVERIFY(model.addPending("/w/a"));
    QVERIFY(!model.addPending("/w/a"));
    QVERIFY(model.addPending("/w/A")); // Linux names differ by case
    model.flushPending();
    QVERIFY(!model.addPending("/w/a"));
    QCOMPARE(model.rowCount(), 2);
    model.clear();
    QVERIFY(model.addPending("/w/a"));
}

void FileListModelTest::unmeasuredRowsShowOnlyTheirPath()
{
    FileListModel model;
    addRows(model, {QStringLiteral("/nirgends/gibt/es/das.htm")});
    model.measureAll(5000.0f);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("/nirgends/gibt/es/das.htm"));
    for (int column = 1; column < FileListModel::ColumnCount; ++column)
        QVERIFY(model.index(0, column).data().toString().isEmpty());
}

void FileListModelTest::namesShowEscaped_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("/w/Größe.gif") << QStringLiteral("/w/Größe.gif");
    QTest::newRow("newline") << QByteArray("/w/zwei\nZeilen.html")
                             << QStringLiteral("/w/zwei\\x0AZeilen.html");
    QTest::newRow("not UTF-8") << QByteArray("/w/a\xff.html") << QStringLiteral("/w/a\\xFF.html");
    QTest::newRow("another byte, not UTF-8")
        << QByteArray("/w/a\xfe.html") << QStringLiteral("/w/a\\xFE.html");
    QTest::newRow("right-to-left override") << QByteArray("/w/lmth.\xe2\x80\xae"
                                                          "exe")
                                            << QStringLiteral("/w/lmth.\\xE2\\x80\\xAEexe");
}

void FileListModelTest::namesShowEscaped()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, shown);
    FileListModel model;
    model.addPending(path);
    model.flushPending();
    QCOMPARE(model.index(0, FileListModel::PathColumn).data().toString(), shown);
}

void FileListModelTest::removingRanges_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("step"); // every step-th row goes

    // Few ranges are removed one by one, many scattered ones in one reset; both must agree.
    QTest::newRow("a few ranges") << 10 << 3;
    QTest::newRow("many scattered ranges") << 200 << 2;
    // Half of many rows gone: the rows left are renumbered and their memory given back.
    QTest::newRow("so many that the rest is renumbered") << 30000 << 2;
}

void FileListModelTest::removingRanges()
{
    QFETCH(int, rows);
    QFETCH(int, step);

    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList texts;
    for (int i = 0; i < rows; ++i) {
        // In folders of their own now and then, as a walk delivers them.
        texts.prepend(QStringLiteral("/w/%1/%2").arg(i / 100).arg(i, 4, 10, QLatin1Char('0')));
        // Facts as a walk read them: they hold until the next measuring.
        QVERIFY(model.addPending(texts.front().toUtf8(), FileFacts{i, 0, 0}, 1000.0f));
    }
    model.flushPending();
    QCOMPARE(paths(model), texts);

    std::vector<std::pair<int, int>> ranges;
    QStringList expected;
    for (int row = 0; row < rows; ++row) {
        if (row % step == 0)
            ranges.emplace_back(row, row);
        else
            expected.append(texts[row]);
    }
    model.removeRowRanges(ranges);
    QCOMPARE(paths(model), expected);
    model.measureAll(2000.0f);
    for (int row = 0; row < model.rowCount(); ++row) {
        const qint64 number = model.rowText(row).section(QLatin1Char('/'), -1).toLongLong();
        QCOMPARE(model.fileRow(row).length, number);
        QCOMPARE(model.fileRow(row).seconds, float(number / 2000.0));
    }
    // Measured once, the rows are read from now on; these paths name no file.
    model.measureAll(2000.0f);
    QCOMPARE(model.rowValues(model.rowCount() - 1).length, NotMeasured);
    // A removed path can be added again; a kept one cannot.
    QVERIFY(model.addPending(texts[0].toUtf8()));
    QVERIFY(!model.addPending(expected[0].toUtf8()));
}

void FileListModelTest::pathSortIgnoresLetterCase()
{
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    addRows(model, {QStringLiteral("/w/C.html"), QStringLiteral("/w/b.html"),
                    QStringLiteral("/w/A.html"), QStringLiteral("/w/a.html")});
    model.setSortingEnabled(true);
    model.sortRows();
    QCOMPARE(paths(model), QStringList({QStringLiteral("/w/A.html"), QStringLiteral("/w/a.html"),
                                        QStringLiteral("/w/b.html"), QStringLiteral("/w/C.html")}));
    model.setSortOrder(Qt::DescendingOrder);
    model.sortRows();
    QCOMPARE(paths(model), QStringList({QStringLiteral("/w/C.html"), QStringLiteral("/w/b.html"),
                                        QStringLiteral("/w/a.html"), QStringLiteral("/w/A.html")}));
}

void FileListModelTest::rowsSortLikeTheirWholePaths_data()
{
    QTest::addColumn<QByteArrayList>("rows");

    // Rows are kept by folder; their order must still be that of the whole paths.
    QTest::newRow("names among subfolders")
        << QByteArrayList{"/w/a-b",   "/w/a/x",   "/w/a",  "/w/z", "/w/a/b/c", "/w/ab",
                          "/w/a/b-c", "/w/a.b/y", "/w/a0", "/w/",  "/w/a/b"};
    QTest::newRow("folders that differ in case")
        << QByteArrayList{"/w/A/x", "/w/a/x", "/w/a/X",  "/w/A/y", "/w/a/", "/w/A/",
                          "/w/B",   "/w/b/y", "/w/Ab/c", "/w/a",   "/W/a"};
    QTest::newRow("bytes beyond ASCII, no separator, separator only")
        << QByteArrayList{"/w/\xff", "/w/\xe4/x",     "/w/z/\x01", "ohne",   "Ohne",  "/",
                          "",        "/w/\xc3\x84/a", "/w/_/a",    "/w/[/a", "/w/Z/a"};
    const QByteArray longName(300, 'a');
    QTest::newRow("long names") << QByteArrayList{"/w/" + longName,
                                                  "/w/" + longName + "/x",
                                                  "/w/" + longName + "b",
                                                  "/w/" + QByteArray(254, 'a'),
                                                  "/w/" + QByteArray(255, 'a') + "/c",
                                                  "/w/" + QByteArray(1 << 20, 'q'),
                                                  "/w/r"};
}

void FileListModelTest::rowsSortLikeTheirWholePaths()
{
    QFETCH(QByteArrayList, rows);
    FileListModel model;
    for (const QByteArray& path : rows)
        QVERIFY(model.addPending(path));
    model.flushPending();
    QByteArrayList expected = rows;
    std::sort(expected.begin(), expected.end(),
              [](const QByteArray& a, const QByteArray& b) { return comparePaths(a, b) < 0; });
    QByteArrayList reversed(expected.rbegin(), expected.rend());

    // Rows without values all have the same key, so their paths decide a sort by value too.
    model.setSortingEnabled(true);
    for (int key : {int(FileListModel::PathColumn), int(FileListModel::LengthKeyColumn)}) {
        model.setSortKey(key);
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            model.setSortOrder(order);
            model.sortRows();
            QByteArrayList sorted;
            for (int row = 0; row < model.rowCount(); ++row)
                sorted.append(model.fileRow(row).path);
            QCOMPARE(sorted, order == Qt::AscendingOrder ? expected : reversed);
        }
    }
}

void FileListModelTest::unmeasuredRowsSortFirst()
{
    // An unreadable row has empty keys, which come before every value, as text keys would.
    FileListModel model;
    const QByteArray real = QCoreApplication::applicationFilePath().toUtf8();
    model.addPending(real);
    model.addPending("/nirgends/weg.htm");
    model.flushPending();
    model.measureAll(1000.0f);
    for (int key : {int(FileListModel::LengthKeyColumn), int(FileListModel::ChangeKeyColumn),
                    int(FileListModel::LoadTimeKeyColumn)}) {
        model.setSortingEnabled(false);
        model.setSortOrder(Qt::AscendingOrder);
        model.setSortKey(key);
        model.setSortingEnabled(true);
        model.sortRows();
        QCOMPARE(model.rowText(0), QStringLiteral("/nirgends/weg.htm"));
        model.setSortOrder(Qt::DescendingOrder);
        model.sortRows();
        QCOMPARE(model.rowText(1), QStringLiteral("/nirgends/weg.htm"));
    }
}

void FileListModelTest::sortsStayRightAsRowsComeAndGo()
{
    // The order by path is worked out once and reused; rows added, removed and renumbered
    // (past 10,000 removed) must never leave a sort with a stale order. Many rows share a
    // length and a date, so the path decides among them.
    FileListModel model;
    const auto rowPath = [](int i) {
        // Names in upper and lower case and folders beside files of the same beginning.
        return QStringLiteral("/w/%1/%2%3")
            .arg(i % 7 == 0 ? QStringLiteral("a") : QStringLiteral("a/b%1").arg(i % 5))
            .arg(i % 3 == 0 ? QStringLiteral("N") : QStringLiteral("n"))
            .arg(i, 5, 10, QLatin1Char('0'))
            .toUtf8();
    };
    const auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            QVERIFY(model.addPending(rowPath(i), FileFacts{i % 4, 1000 + i % 3, 0}, 1000.0f));
        model.flushPending();
    };
    const auto check = [&] {
        struct Expected
        {
            QByteArray path;
            qint64 length;
            qint64 modified;
        };
        std::vector<Expected> rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            const FileRow values = model.fileRow(row);
            rows.push_back({values.path, values.length, values.modified});
        }
        model.setSortingEnabled(true);
        for (const int key : {int(FileListModel::PathColumn), int(FileListModel::LengthKeyColumn),
                              int(FileListModel::ChangeKeyColumn)}) {
            std::vector<Expected> expected = rows;
            std::sort(expected.begin(), expected.end(),
                      [key](const Expected& a, const Expected& b) {
                          const qint64 va = key == FileListModel::LengthKeyColumn   ? a.length
                                            : key == FileListModel::ChangeKeyColumn ? a.modified
                                                                                    : 0;
                          const qint64 vb = key == FileListModel::LengthKeyColumn   ? b.length
                                            : key == FileListModel::ChangeKeyColumn ? b.modified
                                                                                    : 0;
                          return va != vb ? va < vb : comparePaths(a.path, b.path) < 0;
                      });
            model.setSortKey(key);
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                model.setSortOrder(order);
                model.sortRows();
                QCOMPARE(model.rowCount(), int(expected.size()));
                for (int row = 0; row < model.rowCount(); ++row) {
                    const std::size_t at = order == Qt::AscendingOrder
                                               ? std::size_t(row)
                                               : expected.size() - 1 - std::size_t(row);
                    QCOMPARE(model.fileRow(row).path, expected[at].path);
                }
            }
        }
    };
    add(0, 30000);
    check();
    // Every third row goes; the others keep their order.
    std::vector<std::pair<int, int>> ranges;
    for (int row = 0; row < model.rowCount(); row += 3)
        ranges.emplace_back(row, row);
    model.removeRowRanges(ranges);
    check();
    add(30000, 30500);
    check();
    // Most of the rest goes, so the rows left are renumbered.
    model.removeRowRanges({{0, 14999}});
    check();
}

void FileListModelTest::largeSortsMatchTheirKeys_data()
{
    QTest::addColumn<int>("values");
    QTest::newRow("everyday values, many alike") << int(EverydayValues);
    QTest::newRow("unreadable rows among them") << int(UnreadableAmongThem);
    // Lengths past 4 GiB, dates centuries before and after 1970 and load times of years: the
    // sorts cannot take them as one number each.
    QTest::newRow("values beyond one number") << int(ValuesBeyondOneNumber);
}

void FileListModelTest::largeSortsMatchTheirKeys()
{
    // Enough rows for a sort to share the work among threads. Names share long beginnings,
    // differ in case and stand beside folders of the same beginning, so that the path decides
    // many ties the hard way.
    QFETCH(int, values);
    const auto facts = [values](int i) -> std::optional<FileFacts> {
        switch (values) {
        case EverydayValues:
            return FileFacts{qint64(i % 97) * 1000, 1600000000 + i % 13, (i % 3) * 1000};
        case UnreadableAmongThem:
            if (i % 5 == 0)
                return std::nullopt;
            return FileFacts{qint64(i % 11), 1600000000 + i % 4, 0};
        default:
            return FileFacts{(qint64(1) << 42) + qint64(i % 9) * (qint64(1) << 33),
                             (i % 2 == 0 ? 1 : -1) * (qint64(1) << 40) + i % 7,
                             (i % 4) * 250000000};
        }
    };
    constexpr int Rows = 60000;
    constexpr float BytesPerSecond = 1000.0f;
    const auto rowPath = [](int i) {
        return QStringLiteral("/w/%1/%2_Kapitel_%3.html")
            .arg(i % 9 == 0 ? QStringLiteral("a") : QStringLiteral("a/b%1").arg(i % 50))
            .arg(i % 3 == 0 ? QStringLiteral("Seite") : QStringLiteral("seite"))
            .arg(i, 6, 10, QLatin1Char('0'))
            .toUtf8();
    };
    const auto fill = [&](FileListModel& model) {
        for (int i = 0; i < Rows; ++i)
            model.addPending(rowPath(i), facts(i), BytesPerSecond);
        model.flushPending();
    };
    FileListModel model;
    fill(model);
    std::vector<FileRow> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.push_back(model.fileRow(row));
    QCOMPARE(int(rows.size()), Rows);

    const std::pair<int, ValueSort> keys[] = {
        {FileListModel::PathColumn, ValueSort::Length},
        {FileListModel::LengthKeyColumn, ValueSort::Length},
        {FileListModel::ChangeKeyColumn, ValueSort::Modified},
        {FileListModel::LoadTimeKeyColumn, ValueSort::LoadTime}};
    model.setSortingEnabled(true);
    for (const auto& [key, sort] : keys) {
        std::vector<FileRow> expected = rows;
        std::sort(expected.begin(), expected.end(),
                  [key = key, sort = sort](const FileRow& a, const FileRow& b) {
                      if (key != FileListModel::PathColumn &&
                          valueKey(sort, a) != valueKey(sort, b))
                          return valueKey(sort, a) < valueKey(sort, b);
                      return comparePaths(a.path, b.path) < 0;
                  });
        const auto sortedPaths = [](const FileListModel& sorted) {
            QByteArrayList list;
            for (int row = 0; row < sorted.rowCount(); ++row)
                list.append(sorted.fileRow(row).path);
            return list;
        };
        QByteArrayList ascending;
        for (const FileRow& row : expected)
            ascending.append(row.path);
        const QByteArrayList descending(ascending.rbegin(), ascending.rend());

        model.setSortKey(key);
        model.setSortOrder(Qt::AscendingOrder);
        model.sortRows();
        QCOMPARE(sortedPaths(model), ascending);
        // The second click on a header turns the rows round: the same as a descending sort
        // made afresh, ties included.
        model.setSortOrder(Qt::DescendingOrder);
        const std::vector<int> moves = model.sortRows();
        QCOMPARE(int(moves.size()), Rows);
        QCOMPARE(moves.front(), Rows - 1);
        QCOMPARE(sortedPaths(model), descending);
        FileListModel fresh;
        fill(fresh);
        fresh.setSortingEnabled(true);
        fresh.setSortKey(key);
        fresh.setSortOrder(Qt::DescendingOrder);
        fresh.sortRows();
        QCOMPARE(sortedPaths(fresh), descending);
    }
}

void FileListModelTest::turningRoundFollowsChangedValues()
{
    // Rows in order by a value are only turned round while their values stay; new values
    // mean a real sort, and the path's order never depends on them.
    FileListModel model;
    constexpr int Rows = 1000;
    for (int i = 0; i < Rows; ++i) {
        model.addPending("/w/d" + QByteArray::number(i), FileFacts{i, 1000 + i, 0}, 1000.0f);
    }
    model.flushPending();
    model.setSortingEnabled(true);
    model.setSortKey(FileListModel::LengthKeyColumn);
    model.sortRows();
    QCOMPARE(model.fileRow(0).length, qint64(0));
    // Every length the other way round: the order by length is reversed as well.
    std::vector<std::optional<FileFacts>> facts;
    for (int row = 0; row < Rows; ++row)
        facts.push_back(FileFacts{Rows - 1 - row, 5000, 0});
    model.applyFacts(facts, 1000.0f);
    model.setSortOrder(Qt::DescendingOrder);
    model.sortRows();
    for (int row = 0; row < Rows; ++row)
        QCOMPARE(model.fileRow(row).length, qint64(Rows - 1 - row));
    // The same rows by date: all share one second, so the path decides, whichever order the
    // rows were in before.
    model.setSortKey(FileListModel::ChangeKeyColumn);
    model.sortRows();
    model.setSortKey(FileListModel::PathColumn);
    model.setSortOrder(Qt::AscendingOrder);
    model.sortRows();
    const QByteArray firstByPath = model.fileRow(0).path;
    model.setSortKey(FileListModel::ChangeKeyColumn);
    model.setSortOrder(Qt::DescendingOrder);
    model.sortRows();
    QCOMPARE(model.fileRow(Rows - 1).path, firstByPath);
}

void FileListModelTest::measuringOnSeveralThreadsMatchesEveryRow()
{
    // Enough rows for the measuring to be shared out among threads; every row must still get
    // exactly its own file's values, the missing ones none.
    QTemporaryDir folder;
    constexpr int Rows = 5000;
    FileListModel model;
    for (int i = 0; i < Rows; ++i) {
        const QString path = folder.filePath(QStringLiteral("f%1.dat").arg(i));
        if (i % 2 == 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(i));
        }
        model.addPending(path.toUtf8());
    }
    model.flushPending();
    model.measureAll(1000.0f);

    for (int row = 0; row < Rows; ++row) {
        const FileRow& entry = model.fileRow(row);
        const int number = QFileInfo(QString::fromUtf8(entry.path)).baseName().mid(1).toInt();
        if (number % 2 == 0) {
            QCOMPARE(entry.length, qint64(number));
            QCOMPARE(entry.seconds, float(number / 1000.0));
        } else {
            QCOMPARE(entry.length, NotMeasured);
        }
    }
}

// The sizes come by row id, worked out for the list as it was: they must land on their own rows
// in any order, leave rows added since at their own length, and stay with their rows when the
// ids are renumbered (past 10,000 rows removed), while the array the window keeps is unchanged.
void FileListModelTest::transferSizesFollowTheirRowsById()
{
    FileListModel model;
    constexpr int Rows = 12000;
    for (int i = 0; i < Rows; ++i) {
        QVERIFY(model.addPending(
            QStringLiteral("/w/%1.html").arg(Rows - i, 5, 10, QLatin1Char('0')).toUtf8(),
            FileFacts{1000 + i, 0, 0}, 1000.0f));
    }
    model.flushPending();
    model.setSortingEnabled(true);
    model.sortRows();
    // Each row is sent as a tenth of its length, known by its path's number.
    const auto tenth = [&model](int row) {
        return model.rowText(row).section(QLatin1Char('/'), -1).left(5).toLongLong();
    };
    const std::vector<quint32> ids = model.rowIds();
    std::vector<FileListModel::RowTransfer> byId(model.idCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        const qint64 length = model.rowValues(row).length;
        byId[ids[std::size_t(row)]] = {tenth(row), length, false};
    }
    const auto sizes = std::make_shared<const std::vector<FileListModel::RowTransfer>>(byId);
    // A row on its way into the list while the sizes were worked out.
    QVERIFY(model.addPending("/w/neu.html", FileFacts{777, 0, 0}, 1000.0f));
    model.setTransferSizes(sizes, 1000.0f);
    model.flushPending();
    QCOMPARE(model.rowText(0), QStringLiteral("/w/neu.html"));
    QCOMPARE(model.transferBytes(0), 777);
    for (int row = 1; row < model.rowCount(); ++row) {
        QCOMPARE(model.transferBytes(row), tenth(row));
        QCOMPARE(model.rowValues(row).seconds, float(double(tenth(row)) / 1000.0));
    }

    model.removeRowRanges({{1, Rows - 100}});
    QCOMPARE(model.rowCount(), 101);
    for (int row = 1; row < model.rowCount(); ++row)
        QCOMPARE(model.transferBytes(row), tenth(row));
    QVERIFY(std::equal(sizes->begin(), sizes->end(), byId.begin(), byId.end(),
                       [](const auto& a, const auto& b) {
                           return a.bytes == b.bytes && a.forLength == b.forLength;
                       }));
}

void FileListModelTest::sharedPathsFollowTheRows_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rows come") << "add";
    QTest::newRow("rows go") << "remove";
    QTest::newRow("rows move") << "sort";
    QTest::newRow("list emptied") << "clear";
}

void FileListModelTest::sharedPathsFollowTheRows()
{
    QFETCH(QString, change);

    FileListModel model;
    addRows(model, {QStringLiteral("/w/b.html"), QStringLiteral("/w/c.css"),
                    QStringLiteral("/w/sub/a.js")});
    const std::shared_ptr<const PathList> before = model.sharedRowPaths();
    // Unchanged rows share one list of paths.
    QCOMPARE(model.sharedRowPaths(), before);
    QCOMPARE(sharedPathTexts(model), paths(model));

    if (change == QLatin1String("add")) {
        addRows(model, {QStringLiteral("/w/d.png")});
    } else if (change == QLatin1String("remove")) {
        model.removeRowRanges({{1, 1}});
    } else if (change == QLatin1String("sort")) {
        model.setSortingEnabled(true);
        model.setSortKey(FileListModel::PathColumn);
        model.setSortOrder(Qt::DescendingOrder);
        QVERIFY(!model.sortRows().empty());
    } else {
        model.clear();
    }
    QCOMPARE(sharedPathTexts(model), paths(model));
    // The list taken before is still whole for a reader that holds it.
    QCOMPARE(before->size(), std::size_t(3));
}

QTEST_GUILESS_MAIN(FileListModelTest)
#include "tst_file_list_model.moc"
