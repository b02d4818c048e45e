// Saving the list from the window: a German file dialog, then the selected rows (all when none
// is selected) in the very bytes the report writes for the same rows and settings, written
// whole or not at all.

#include "test_support.h"

#include "report_support.h"

#include "core/rows/file_list_model.h"
#include "ui/main_window/liste_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(keine Datei)");
}

// A CSV document's records (no name of the fixture holds CR LF), or an HTML page's table rows
// from their first figure on.
QList<QByteArray> records(const QByteArray& document, const QString& format)
{
    QList<QByteArray> found;
    if (format == QLatin1String("csv")) {
        for (qsizetype at = 0; at < document.size();) {
            const qsizetype end = document.indexOf("\r\n", at);
            found.append(document.mid(at, end - at));
            at = end + 2;
        }
        return found;
    }
    for (const QByteArray& line : document.split('\n')) {
        if (line.startsWith("<tr><td>"))
            found.append(line.mid(line.indexOf("<td data-v")));
    }
    return found;
}

// Lets writes to files fail once they pass `bytes`, the way a full disk fails them, for the
// fixture's lifetime.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {bytes, previous_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    struct rlimit previous_ = {};
    void (*previousHandler_)(int) = nullptr;
};

// The folder the program is started in, one of its own for a test, and back afterwards.
class StartFolder
{
public:
    StartFolder()
        : previous_(QDir::currentPath())
    {
        QDir::setCurrent(folder_.path());
    }
    ~StartFolder() { QDir::setCurrent(previous_); }
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;

    QString path() const { return QFileInfo(folder_.path()).canonicalFilePath(); }

private:
    QTemporaryDir folder_;
    QString previous_;
};

} // namespace

class ExportTest : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsReport_data();
    void sameBytesAsReport();
    void failures_data();
    void failures();
    void dialogOpensBesideTheRows_data();
    void dialogOpensBesideTheRows();
    void aSaveWithoutRowsOpensWhereTheLastOneWent();
};

void ExportTest::sameBytesAsReport_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("availability");
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("CSV, nothing selected: every row") << "csv" << 4 << 90 << QList<int>{};
    QTest::newRow("CSV, every row selected") << "csv" << 7 << 35 << QList<int>{-1};
    QTest::newRow("CSV, three rows selected") << "csv" << 4 << 90 << QList<int>{1, 4, 6};
    QTest::newRow("HTML after both sliders moved") << "html" << 11 << 50 << QList<int>{};
    QTest::newRow("HTML, two rows selected") << "html" << 1 << 100 << QList<int>{0, 5};
}

// The file holds exactly what "ladeuhr --report" writes for the same rows: for all rows the
// report of the dropped folder itself, for some rows the report's lines of those rows.
void ExportTest::sameBytesAsReport()
{
    QFETCH(QString, format);
    QFETCH(int, profile);
    QFETCH(int, availability);
    QFETCH(QList<int>, selected);
    SettingsSandbox sandbox;
    MessageRecorder messages;
    HostileSite site;
    CheckedWindow window;
    Form1& form = window.form;
    QVERIFY(dropFiles(form, {QFile::decodeName(site.root)}));
    probe(form).Regler(0)->setValue(profile);
    probe(form).Regler(1)->setValue(availability);
    probe(form).Liste()->clearSelection();
    const int rowCount = probe(form).listModel()->rowCount();
    QCOMPARE(rowCount, site.files.size() + 2);
    for (int row : selected) {
        const QModelIndex index = probe(form).listModel()->index(row < 0 ? 0 : row, 0);
        probe(form).Liste()->selectionModel()->select(
            row < 0 ? QItemSelection(index, probe(form).listModel()->index(rowCount - 1, 0))
                    : QItemSelection(index, index),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    const QString target = site.base + QStringLiteral("/export.") + format;
    SaveDialogRecorder dialog(target);
    QAction* action =
        format == QLatin1String("csv") ? probe(form).saveCsvAction() : probe(form).saveHtmlAction();
    QCOMPARE(action->text(), format == QLatin1String("csv")
                                 ? QStringLiteral("Als CSV speichern …")
                                 : QStringLiteral("Als HTML-Bericht speichern …"));
    action->trigger();
    QCOMPARE(dialog.titles, QStringList{format == QLatin1String("csv")
                                            ? QStringLiteral("Als CSV speichern")
                                            : QStringLiteral("Als HTML-Bericht speichern")});
    QCOMPARE(messages.messages.size(), 0);
    const QByteArray saved = contents(target);

    const QStringList options{"--format",       format,
                              "--profile",      QString::number(profile),
                              "--availability", QString::number(availability)};
    if (selected.isEmpty() || selected == QList<int>{-1}) {
        QCOMPARE(saved, reportOutput(options, site.root));
        return;
    }
    // The report's lines of the selected rows, in the window's order. Only the HTML's paths
    // may differ: they count from the folder the saved rows have in common.
    const QList<QByteArray> all = records(reportOutput(options, site.root), format);
    const bool csv = format == QLatin1String("csv");
    QList<QByteArray> expected;
    if (csv)
        expected.append(all.first());
    for (int row : selected)
        expected.append(all[row + (csv ? 1 : 0)]);
    QCOMPARE(records(saved, format), expected);
}

void ExportTest::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("message");
    QTest::newRow("cancelled") << "cancel" << false;
    QTest::newRow("folder is a file") << "notfolder" << true;
    QTest::newRow("target is a folder") << "folder" << true;
    QTest::newRow("disk full halfway") << "full" << true;
}

// Nothing half-written: a cancelled dialog writes nothing, a failure says so in German and
// leaves the folder as it was, an older file at the target included.
void ExportTest::failures()
{
    QFETCH(QString, kind);
    QFETCH(bool, message);
    SettingsSandbox sandbox;
    MessageRecorder messages;
    HostileSite site;
    CheckedWindow window;
    QVERIFY(dropFiles(window.form, {QFile::decodeName(site.root)}));

    QTemporaryDir folder;
    const QString old = folder.filePath(QStringLiteral("alt.html"));
    QFile oldFile(old);
    QVERIFY(oldFile.open(QIODevice::WriteOnly));
    oldFile.write("der alte Bericht\n");
    oldFile.close();
    QString target = old;
    if (kind == QLatin1String("cancel"))
        target.clear();
    else if (kind == QLatin1String("notfolder"))
        target = old + QStringLiteral("/neu.html");
    else if (kind == QLatin1String("folder"))
        target = folder.path();

    SaveDialogRecorder dialog(target);
    {
        const FileSizeLimit limit(kind == QLatin1String("full") ? 4096 : RLIM_INFINITY);
        probe(window.form).saveHtmlAction()->trigger();
    }
    QCOMPARE(dialog.titles.size(), 1);
    QCOMPARE(messages.messages.size(), message ? 1 : 0);
    if (message) {
        QVERIFY2(
            messages.messages.first().text.startsWith(
                QStringLiteral("Die Datei '%1' konnte nicht gespeichert werden.\n").arg(target)),
            qPrintable(messages.messages.first().text));
        QCOMPARE(messages.messages.first().format, Qt::PlainText);
    }
    QCOMPARE(contents(old), QByteArray("der alte Bericht\n"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"alt.html"});
}

void ExportTest::dialogOpensBesideTheRows_data()
{
    // Files of the site below the temporary folder, the rows to select (none: every row is
    // saved), and the folder the dialog opens in: below the temporary folder, or "started" for
    // the folder the program was started in.
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one folder") << QStringList{"site/a/x.html", "site/a/y.gif"} << QList<int>{}
                                << "site/a";
    QTest::newRow("two sibling folders")
        << QStringList{"site/a/x.html", "site/b/y.gif"} << QList<int>{} << "site";
    QTest::newRow("the selected rows decide")
        << QStringList{"site/a/x.html", "site/b/y.gif"} << QList<int>{0} << "site/a";
    QTest::newRow("no rows") << QStringList{} << QList<int>{} << "started";
}

// The dialog opens where the saved rows have their folder, and proposes "ladezeiten" with the
// format's suffix; never in the home folder of whoever runs the program.
void ExportTest::dialogOpensBesideTheRows()
{
    QFETCH(QStringList, dropped);
    QFETCH(QList<int>, selected);
    QFETCH(QString, expected);
    SettingsSandbox sandbox;
    MessageRecorder messages;
    QTemporaryDir dir;
    const StartFolder started;
    makeTree(dir.path(), dropped);
    CheckedWindow window;
    Form1& form = window.form;
    QStringList paths;
    for (const QString& name : dropped)
        paths.append(dir.filePath(name));
    if (!paths.isEmpty())
        QVERIFY(dropFiles(form, paths));
    probe(form).Liste()->clearSelection();
    for (int row : selected) {
        const QModelIndex index = probe(form).listModel()->index(row, 0);
        probe(form).Liste()->selectionModel()->select(index, QItemSelectionModel::Select |
                                                                 QItemSelectionModel::Rows);
    }
    const QString folder = expected == QLatin1String("started")
                               ? started.path()
                               : QFileInfo(dir.filePath(expected)).canonicalFilePath();

    SaveDialogRecorder dialog(QString{});
    probe(form).saveCsvAction()->trigger();
    probe(form).saveHtmlAction()->trigger();
    QCOMPARE(dialog.names, (QStringList{"ladezeiten.csv", "ladezeiten.html"}));
    QCOMPARE(dialog.folders, (QStringList{folder, folder}));
    QVERIFY(!dialog.folders.contains(QDir::homePath()));
    QCOMPARE(messages.messages.size(), 0);
}

void ExportTest::aSaveWithoutRowsOpensWhereTheLastOneWent()
{
    SettingsSandbox sandbox;
    MessageRecorder messages;
    QTemporaryDir dir;
    const StartFolder started;
    makeTree(dir.path(), {QStringLiteral("site/a.html"), QStringLiteral("berichte/")});
    CheckedWindow window;
    Form1& form = window.form;
    QVERIFY(dropFiles(form, {dir.filePath(QStringLiteral("site/a.html"))}));

    // Saved into a folder of the user's choice, then the list is emptied: the next dialog
    // opens there. A cancelled dialog leaves that folder as it is.
    const QString reports = QFileInfo(dir.filePath(QStringLiteral("berichte"))).canonicalFilePath();
    SaveDialogRecorder dialog(reports + QStringLiteral("/woche.csv"));
    probe(form).saveCsvAction()->trigger();
    QVERIFY(QFile::exists(reports + QStringLiteral("/woche.csv")));
    QTest::mouseClick(probe(form).Btn(0), Qt::LeftButton);
    QCOMPARE(probe(form).listModel()->rowCount(), 0);
    dialog.answer.clear();
    probe(form).saveHtmlAction()->trigger();
    probe(form).saveCsvAction()->trigger();
    QCOMPARE(dialog.folders,
             (QStringList{QFileInfo(dir.filePath(QStringLiteral("site"))).canonicalFilePath(),
                          reports, reports}));
    QCOMPARE(messages.messages.size(), 0);
}

QTEST_MAIN(ExportTest)
#include "tst_export.moc"
