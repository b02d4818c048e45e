// Ladeuhr started with arguments: the report agrees with the window on the same tree, paths
// given at start are taken like a drop, and the real program keeps its exit codes, needs no
// display and ends quietly on a closed pipe.

#include "report_support.h"
#include "test_support.h"

#include "core/format/name_escape.h"
#include "core/rows/file_list_model.h"
#include "release_version.h"
#include "report/command_line.h"
#include "report/given_path.h"
#include "report/report.h"
#include "tiny_file_system.h"
#include "ui/main_window/start_paths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QTest>

#include <cstdio>
#include <memory>

#include <fcntl.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the report in this process with JSON output, options as UTF-8 and roots in the local file
// name encoding; any bytes the callback is handed are logged as warnings. Output that is not a
// JSON object gives an empty object.
QJsonObject reportDocument(const QStringList& options, const QStringList& roots)
{
    QList<QByteArray> arguments{"--format", "json"};
    for (const QString& option : options)
        arguments.append(option.toUtf8());
    for (const QString& root : roots)
        arguments.append(QFile::encodeName(root));
    const QByteArray out =
        reportOutput(arguments, [](const QByteArray& bytes) { qWarning("%s", bytes.constData()); });
    return QJsonDocument::fromJson(out).object();
}

// A small web tree with files of different sizes and ages, so that every sort order differs.
void makeSite(const QString& root)
{
    // Dates are fixed offsets from one base so that the date texts the window and the report show
    // are known.
    const QDateTime base(QDate(2003, 3, 5), QTime(14, 7, 9));
    makeFile(root + "/index.html", 100000, base);
    makeFile(root + "/seite.htm", 17500, base.addDays(3));
    makeFile(root + "/leer.txt", 0, base.addSecs(-5));
    makeFile(root + "/bilder/logo.gif", 24500, base.addDays(-40));
    makeFile(root + "/bilder/Foto.jpg", 1048576, base.addSecs(61));
    makeFile(root + "/bilder/gross/panorama.png", 5000000, base.addDays(400));
    makeFile(root + "/skript.js", 17500, base.addDays(1));
}

// Trees whose order by name is easy to get wrong when a folder's rows are sorted on their own:
// names with characters that sort before the separator, names that differ only in case, links
// that lead into a folder a second time, and paths given inside one another. Returns the paths
// to drop.
QStringList makeTrickyTree(const QString& kind, const QString& root)
{
    const QDateTime base(QDate(2011, 7, 1), QTime(9, 0, 0));
    // Each new file is half again as large as the one before, 1000, 1500, 2250 and so on, and its
    // date moves on by its size in seconds, so no two files share a size or a date.
    qint64 size = 1000;
    const auto file = [&](const QString& name) {
        makeFile(root + '/' + name, size, base.addSecs(size));
        size = size * 3 / 2;
    };
    if (kind == QLatin1String("punctuation")) {
        // Folder names with characters that sort close to "/", each holding two files.
        for (const QString folder : {"a", "a-b", "a.b", "a b", "a!", "A0", "ab"}) {
            file(folder + "/x.html");
            file(folder + "/Y.gif");
        }
        for (const QString name : {"a.html", "A.HTML", "a-", "a-b/a", "b/c/d/e.png", "B.txt"})
            file(name);
        return {root};
    }
    if (kind == QLatin1String("case twins")) {
        // "BILDER" is a file beside the two folders whose names differ from it only in case.
        for (const QString name : {"Bilder/a.gif", "bilder/b.gif", "Bilder/C.gif", "bilder/a.gif",
                                   "bilder/z/a.gif", "Bilder/z/b.gif", "BILDER"})
            file(name);
        return {root};
    }
    if (kind == QLatin1String("links")) {
        for (const QString name : {"a/x.html", "a/b/y.html", "c/z.html"})
            file(name);
        // "zweit" and "c/a-auch" lead into "a" a second time, "hoch" leads from "a/b" back up to
        // "a", and "tot" points at nothing.
        makeLink(root + "/a", root + "/zweit");
        makeLink(root + "/a", root + "/c/a-auch");
        makeLink("..", root + "/a/b/hoch");
        makeLink(root + "/fehlt", root + "/tot");
        return {root};
    }
    if (kind == QLatin1String("ties")) {
        // At profile 4 and 90 % all take 5 tenths of a second, in different exact times; two
        // pairs are of one size, and the dates differ only within one second.
        const QList<std::pair<const char*, qint64>> files{
            {"c.html", 2514}, {"a.html", 2200}, {"B.html", 2250}, {"d.gif", 2250}, {"e.gif", 2200}};
        // The millisecond offsets run 700, 0, 300, 600, 900, so the dates differ only within one
        // second.
        int fraction = 700;
        for (const auto& [name, bytes] : files) {
            makeFile(root + '/' + QLatin1String(name), bytes, base.addMSecs(fraction));
            fraction = (fraction + 300) % 1000;
        }
        return {root};
    }
    // Several paths at once: a folder inside another one, a file inside it, a file twice.
    for (const QString name : {"a/x.html", "a/b/y.html", "c.html", "d/e.html"})
        file(name);
    // "c.html" is named twice, "a/b" lies inside "a", and root holds all of them.
    return {root + "/a",        root + "/c.html", root,
            root + "/d/e.html", root + "/c.html", root + "/a/b"};
}

QProcessEnvironment headlessEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display of any kind: the command line must get by without one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    // The settings store lands under home/config, so program() can check that this folder never
    // appears.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/config");
    return environment;
}

} // namespace

// Runs the report in process and beside a window, and the real program as a child process with a
// controlled environment, its exit code, standard output and standard error.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void reportAgreesWithWindow_data();
    void reportAgreesWithWindow();
    void startPathsAreOneDrop();
    void program_data();
    void program();
    void unreadableFileForCompression();
    void fewDescriptorsBlameNoFile();
    void closedPipe_data();
    void closedPipe();
    void failedOutputIsAnError_data();
    void failedOutputIsAnError();
    void workingFolderIsBytes();
};

void CommandLineTest::reportAgreesWithWindow_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("availability");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("header");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("tree");
    // Profile and availability go to the window's two sliders and to the report's options; the
    // sort name and the window header number stand for the same order.
    QTest::newRow("defaults") << 4 << 90 << "name" << 1 << false << "site";
    QTest::newRow("slowest, by size") << 1 << 10 << "size" << 2 << false << "site";
    QTest::newRow("fastest, by time, reversed") << 12 << 100 << "time" << 4 << true << "site";
    QTest::newRow("ISDN, by date, reversed") << 5 << 55 << "date" << 3 << true << "site";
    QTest::newRow("by name, reversed") << 9 << 100 << "name" << 1 << true << "site";
    for (const char* sort : {"time", "size", "date"}) {
        // The window's header columns for time, size and date are 4, 2 and 3.
        const int header = QByteArray(sort) == "time" ? 4 : QByteArray(sort) == "size" ? 2 : 3;
        QTest::addRow("ties, by %s", sort) << 4 << 90 << sort << header << false << "ties";
        QTest::addRow("ties, by %s, reversed", sort) << 4 << 90 << sort << header << true << "ties";
    }
    for (const char* tree : {"punctuation", "case twins", "links", "several paths"}) {
        QTest::addRow("%s, by name", tree) << 4 << 90 << "name" << 1 << false << tree;
        QTest::addRow("%s, by name, reversed", tree) << 4 << 90 << "name" << 1 << true << tree;
        QTest::addRow("%s, by size, reversed", tree) << 4 << 90 << "size" << 2 << true << tree;
    }
}

void CommandLineTest::reportAgreesWithWindow()
{
    QFETCH(int, profile);
    QFETCH(int, availability);
    QFETCH(QString, sort);
    QFETCH(int, header);
    QFETCH(bool, reverse);
    QFETCH(QString, tree);
    SettingsSandbox settings;
    QTemporaryDir dir;
    const QString root = dir.path() + "/site";
    QStringList paths{root};
    if (tree == QLatin1String("site"))
        makeSite(root);
    else
        paths = makeTrickyTree(tree, root);

    CheckedWindow window;
    probe(window.form).Regler(0)->setValue(profile);
    probe(window.form).Regler(1)->setValue(availability);
    // dropFiles returns only once the intake has ended, so the rows are complete before sorting.
    QVERIFY(dropFiles(window.form, paths));
    // A first click sorts by the column, a second one reverses the order.
    probe(window.form).clickHeader(header);
    if (reverse)
        probe(window.form).clickHeader(header);
    // Selecting every row and recalculating makes the total label and the status bar describe all
    // rows, as the report's totals do.
    probe(window.form).Liste()->selectAll();
    probe(window.form).recalculate();

    QStringList options{"--profile",      QString::number(profile),
                        "--availability", QString::number(availability),
                        "--sort",         sort};
    if (reverse)
        options.append("--reverse");
    const QJsonObject document = reportDocument(options, paths);
    const QJsonArray rows = document.value("rows").toArray();
    // The report must have exactly as many rows as the window, for every tree, links and repeated
    // paths included.
    QCOMPARE(rows.size(), probe(window.form).listModel()->rowCount());
    // The report names its rows below the root it states; the window shows whole paths.
    QString reportRoot = document.value("settings").toObject().value("root").toString();
    // With a trailing "/", the report root plus a row's relative path gives the whole path the
    // window shows.
    if (!reportRoot.endsWith(QLatin1Char('/')))
        reportRoot += QLatin1Char('/');
    for (int row = 0; row < rows.size(); ++row) {
        const QJsonObject reported = rows[row].toObject();
        const QStringList shown = rowTexts(window.form, row);
        QCOMPARE(reportRoot + reported.value("path").toString(), shown[0]);
        QCOMPARE(reported.value("size_text").toString(), shown[1]);
        QCOMPARE(reported.value("date_text").toString(), shown[2]);
        QCOMPARE(reported.value("duration_text").toString(), shown[3]);
        // Seconds are compared as float because the window's row holds them as float; the report's
        // double is cut down to match.
        QCOMPARE(float(reported.value("seconds").toDouble()),
                 probe(window.form).listModel()->fileRow(row).seconds);
    }
    const QJsonObject totals = document.value("totals").toObject();
    QCOMPARE(totals.value("text").toString(), probe(window.form).GesamtzeitLabel()->text());
    // The status bar shows the row count twice, since every row was selected.
    QCOMPARE(probe(window.form).statusPanel(1)->text(),
             QStringLiteral("%1 Dateien, davon %1 ausgewählt").arg(totals.value("rows").toInt()));
    QCOMPARE(document.value("settings").toObject().value("profile_name").toString(),
             probe(window.form).transferProfile(profile).Name);
}

void CommandLineTest::startPathsAreOneDrop()
{
    SettingsSandbox settings;
    QTemporaryDir dir;
    const QString root = dir.path() + "/site";
    makeSite(root);
    const QByteArray oddName = QFile::encodeName(dir.path()) + "/caf\xe9 #1.html";
    {
        // Written through the raw bytes: the name is not valid UTF-8.
        FILE* file = std::fopen(oddName.constData(), "w");
        QVERIFY(file);
        std::fclose(file);
    }
    // A name with a question mark, which the intake refuses with a message.
    const QString question = makeFile(dir.path() + "/wo?.html", 10);

    // The same paths, once dropped and once named at the start.
    CheckedWindow dropped;
    QVERIFY(dropFiles(dropped.form, {root, root + "/index.html"}));

    MessageRecorder messages;
    CheckedWindow started;
    // The two dropped paths again, mixed with a missing path, the non-UTF-8 file and the refused
    // name.
    takeStartPaths(started.form,
                   {QFile::encodeName(root), QFile::encodeName(dir.path()) + "/fehlt", oddName,
                    QFile::encodeName(question), QFile::encodeName(root + "/index.html")});
    // Start paths start an intake like a drop, so the test must wait for its end.
    QVERIFY(waitForIntake(started.form));

    // Only two messages: the missing path and the refused name; the non-UTF-8 name gives none and
    // becomes a row.
    QCOMPARE(messages.messages.size(), 2);
    QCOMPARE(messages.messages[0].text,
             QStringLiteral("Die Datei oder der Ordner '%1/fehlt' wurde nicht gefunden.")
                 .arg(dir.path()));
    QCOMPARE(messages.messages[0].icon, QMessageBox::Information);
    QVERIFY(messages.messages[1].text.startsWith(
        QStringLiteral("Der Verzeichnisname '%1'\nenthält ungültige Zeichen").arg(question)));

    const FileListModel* model = probe(started.form).listModel();
    // The started window has exactly one row more than the dropped one: the non-UTF-8 file.
    QCOMPARE(model->rowCount(), probe(dropped.form).listModel()->rowCount() + 1);
    QStringList startedRows;
    bool oddTaken = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The path is compared as bytes, since the name has no text form.
        if (model->fileRow(row).path == oddName)
            oddTaken = true;
        else
            startedRows.append(rowTexts(started.form, row).join(QLatin1Char('|')));
    }
    QVERIFY(oddTaken);
    // QTemporaryDir cannot name it to remove it.
    std::remove(oddName.constData());
    QStringList droppedRows;
    for (int row = 0; row < probe(dropped.form).listModel()->rowCount(); ++row)
        droppedRows.append(rowTexts(dropped.form, row).join(QLatin1Char('|')));
    // Apart from that file, the rows and their order must be the same as after the drop.
    QCOMPARE(startedRows, droppedRows);
    // Panel 2 of the status bar shows that the intake has ended.
    QCOMPARE(probe(started.form).statusPanel(2)->text(), QStringLiteral("Eintragung beendet"));
}

void CommandLineTest::program_data()
{
    // SITE in any column is replaced by the site's path; out must be contained in standard output,
    // and standard error must start with err or be empty when err is.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Rückgabewerte mit --report:"
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << "Ladeuhr " RELEASE_MAJOR_MINOR RELEASE_REVISION_LETTER
                                " (" RELEASE_VERSION ")\n"
                             << "";
    // A wrong option is a usage error: code 2, and no window is tried.
    QTest::newRow("unknown option, no window")
        << QStringList{"--fenster", "SITE"} << 2 << ""
        << "ladeuhr: Unbekannte Option: --fenster\nAufruf: ladeuhr [PFAD...]";
    // Without a display the window cannot open, and the program ends with code 1.
    QTest::newRow("window without a display") << QStringList{"SITE"} << 1 << ""
                                              << "ladeuhr: Kein Bildschirm gefunden";
    QTest::newRow("bad profile") << QStringList{"--report", "--profile", "13", "SITE"} << 2 << ""
                                 << "ladeuhr: Das Profil 13 gibt es nicht";
    QTest::newRow("report") << QStringList{"--report", "SITE"} << 0
                            << "Verbindung: Modem 56 kBit, Verfügbarkeit: 90 %"
                            << "";
    QTest::newRow("report at the largest rate")
        << QStringList{"--report", "--rate", "1000000G", "SITE"} << 0
        << "Verbindung: 1000000000000000 bit/s, Verfügbarkeit: 90 %"
        << "";
    QTest::newRow("report at a fractional rate")
        << QStringList{"--report", "--rate", "1,25", "SITE"} << 0
        << "Verbindung: 1,25 bit/s, Verfügbarkeit: 90 %"
        << "";
    // A relative path is resolved against the working folder, which program() sets to the folder
    // that holds "site".
    QTest::newRow("report, relative path")
        << QStringList{"--report", "--format", "csv", "site"} << 0 << "path,bytes,size_text"
        << "";
    // The site takes far longer than one second, so the report is printed in full and the budget
    // verdict makes the code 1.
    QTest::newRow("over budget") << QStringList{"--report", "--budget", "0:00:01", "SITE"} << 1
                                 << "Gesamt: 0:21:43 für 5,9 MiB in 9 Dateien"
                                 << "ladeuhr: Über dem Gesamtbudget (0:00:01)";
    QTest::newRow("profiles listed without a display")
        << QStringList{"--list-profiles"} << 0 << "Umlaufzeit (ms)\n"
        << "";
    QTest::newRow("unknown preset")
        << QStringList{"--report", "--profile", "WPT 6G", "SITE"} << 2 << ""
        << "ladeuhr: Ein Profil namens \"WPT 6G\" gibt es nicht";
    QTest::newRow("preset with compression")
        << QStringList{"--report", "--profile", "WPT LTE", "--compression", "br", "SITE"} << 0
        << "Verbindung: WPT LTE, Umlaufzeit 70 ms, Verfügbarkeit: 100 %"
        << "";
    QTest::newRow("help names every format")
        << QStringList{"--help"} << 0 << "text, csv, json, html, junit, github\n"
        << "";
    QTest::newRow("GitHub annotations and step summary")
        << QStringList{"--report", "--format", "github", "--budget", "0:00:01", "SITE"} << 1
        << "::error title=Ladeuhr::Über dem Gesamtbudget (0:00:01): Gesamt: 0:21:43"
        << "ladeuhr: Über dem Gesamtbudget (0:00:01)";
    // A missing settings file is a usage error with code 2 and nothing on standard output.
    QTest::newRow("config file missing")
        << QStringList{"--report", "--config", "SITE/fehlt.json", "SITE"} << 2 << ""
        << "ladeuhr: Die Einstellungsdatei 'SITE/fehlt.json' gibt es nicht.\n";
    // The file lands beside "site" in the temporary folder, where program() looks for it.
    QTest::newRow("only --output, standard output stays empty")
        << QStringList{"--report", "--output", "csv=SITE/../bericht.csv", "SITE"} << 0 << ""
        << "";
    QTest::newRow("--output into a folder")
        << QStringList{"--report", "--output", "csv=SITE", "SITE"} << 2 << ""
        << "ladeuhr: 'SITE' ist ein Ordner; --output braucht eine Datei.\n";
    // A missing path gives code 2, yet the rest of the report is still printed.
    QTest::newRow("missing path, rest reported")
        << QStringList{"--report", "SITE", "SITE/fehlt"} << 2 << "  index.html\n"
        << "ladeuhr: Die Datei oder der Ordner 'SITE/fehlt' wurde nicht gefunden.";
}

void CommandLineTest::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString root = dir.path() + "/site";
    makeSite(root);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("SITE"), root);

    // Only the GitHub format writes a step summary, where the runner names one; the runner
    // makes the file before the step starts.
    const QString summary = dir.path() + "/zusammenfassung.md";
    // The summary file starts empty, so a size above zero afterwards shows the run wrote into it.
    makeFile(summary, 0);
    // Home and configuration point into the temporary folder, so nothing of the user's settings is
    // touched.
    QProcessEnvironment environment = headlessEnvironment(dir.path());
    environment.insert(QStringLiteral("GITHUB_STEP_SUMMARY"), summary);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(LADEUHR_PROGRAM), arguments);
    // A minute for the whole program; a timeout fails the test.
    QVERIFY(program.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // The exit code is checked with standard error as the message, which usually says why.
    QVERIFY2(program.exitCode() == code, qPrintable(stdErr));
    QVERIFY2(stdOut.contains(out.replace(QStringLiteral("SITE"), root)), qPrintable(stdOut));
    // --output alone leaves standard output empty, and the file holds the document.
    if (arguments.contains(QStringLiteral("--output")) && code == 0) {
        QCOMPARE(stdOut, QString());
        // With --output alone the document goes to the file, so it must not be empty.
        QVERIFY(QFileInfo(dir.path() + QStringLiteral("/bericht.csv")).size() > 0);
    }
    if (err.isEmpty())
        QCOMPARE(stdErr, QString());
    else
        QVERIFY2(stdErr.startsWith(err.replace(QStringLiteral("SITE"), root)), qPrintable(stdErr));
    // Nothing of this reads or writes the settings store.
    QVERIFY(!QFileInfo::exists(dir.path() + "/config"));
    // The summary is written exactly for the rows that name the GitHub format.
    QCOMPARE(QFileInfo(summary).size() > 0, arguments.contains(QStringLiteral("github")));
}

void CommandLineTest::unreadableFileForCompression()
{
    // A file its user may not read is named and counted with its own size. Root reads every
    // file, so the program runs as nobody, as an ordinary user would.
    QTemporaryDir dir;
    // The temporary folder is opened to other users, so that an unprivileged child can reach the
    // site at all.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    const QString site = dir.path() + "/site";
    makeFile(site + "/geheim.js", 4000);
    makeFile(site + "/offen.css", 3000);
    // Write-only for its owner: the file can be listed but not read.
    QVERIFY(QFile::setPermissions(site + "/geheim.js", QFileDevice::WriteOwner));
    QStringList arguments{QStringLiteral("--report"), QStringLiteral("--compression"),
                          QStringLiteral("gzip"),     QStringLiteral("--format"),
                          QStringLiteral("csv"),      site};
    QString command = QStringLiteral(LADEUHR_PROGRAM);
    // As root the program is run through setpriv with another user and group and no extra groups,
    // as the comment above says.
    if (::geteuid() == 0) {
        arguments =
            QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", command} + arguments;
        command = QStringLiteral("setpriv");
    }
    QProcess program;
    program.setProcessEnvironment(headlessEnvironment(dir.path()));
    program.start(command, arguments);
    QVERIFY(program.waitForFinished(60000));
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    // Code 2 for the unreadable file, yet the CSV is still written.
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(stdErr,
             QStringLiteral("ladeuhr: Die Datei '%1/geheim.js' konnte zum Komprimieren nicht "
                            "gelesen werden.\n")
                 .arg(site));
    const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split("\r\n");
    // The unreadable file is counted with its full 4000 bytes and compression "none".
    QVERIFY2(lines[1].startsWith("geheim.js,4000,") && lines[1].endsWith(",4000,none,script"),
             qPrintable(lines[1]));
    // Zeros compress: the readable file is sent far smaller.
    QVERIFY2(lines[2].endsWith(",gzip,stylesheet"), qPrintable(lines[2]));
}

void CommandLineTest::fewDescriptorsBlameNoFile()
{
    // With as few descriptors as the program needs to start at all, the compressing threads take
    // turns for the one or two left; no readable file may be named as unreadable.
    QTemporaryDir dir;
    const QString site = dir.path() + "/site";
    for (const char* name : {"a/eins.js", "a/zwei.css", "b/c/drei.html", "b/vier.svg", "fuenf.js"})
        makeFile(site + QLatin1Char('/') + QLatin1String(name), 5000);
    const auto run = [&dir](rlim_t descriptors, const QStringList& arguments) {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(headlessEnvironment(dir.path()));
        // The limit is set in the child between fork and exec, so only the program runs with it
        // and the test process keeps its own.
        program->setChildProcessModifier([descriptors] {
            const struct rlimit limit
            {
                descriptors, descriptors
            };
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        program->start(QStringLiteral(LADEUHR_PROGRAM), arguments);
        // The process is returned whole so its exit code and output can still be read.
        program->waitForFinished(60000);
        return program;
    };
    // A build with sanitizers needs a few more descriptors to load its libraries.
    rlim_t descriptors = 4;
    // Starting at 4, the limit is raised until --version succeeds, at most to 16; that smallest
    // count is then used for the report.
    while (descriptors < 16 && run(descriptors, {QStringLiteral("--version")})->exitCode() != 0)
        ++descriptors;
#ifdef LADEUHR_SANITIZED
    // The sanitizers test whether memory is readable through pipes of their own, one per check
    // and thread; without descriptors for those they report objects that are there as broken.
    descriptors += 8;
#endif
    const auto program =
        run(descriptors,
            {QStringLiteral("--report"), QStringLiteral("--compression"), QStringLiteral("gzip"),
             QStringLiteral("--format"), QStringLiteral("csv"), site});
    QCOMPARE(QString::fromUtf8(program->readAllStandardError()), QString());
    QCOMPARE(program->exitCode(), 0);
    const QString csv = QString::fromUtf8(program->readAllStandardOutput());
    // All five files are sent with gzip, so no thread gave up on a file for want of a descriptor.
    QCOMPARE(csv.count(QStringLiteral(",gzip,")), 5);
}

void CommandLineTest::closedPipe_data()
{
    QTest::addColumn<bool>("ignoreSigpipe");
    QTest::newRow("the signal ends it") << false;
    QTest::newRow("the write fails") << true;
}

void CommandLineTest::closedPipe()
{
    QFETCH(bool, ignoreSigpipe);
    QTemporaryDir dir;
    // Far more than a pipe holds, so the program is still writing when the reader has gone.
    for (int i = 0; i < 1500; ++i)
        makeFile(dir.path() + QStringLiteral("/site/seite-mit-einem-langen-namen-%1.html").arg(i),
                 i);

    QProcess program;
    QProcess reader;
    program.setProcessEnvironment(headlessEnvironment(dir.path()));
    program.setStandardOutputProcess(&reader);
    // head reads ten bytes and exits, which closes the pipe while the program is still writing.
    reader.start(QStringLiteral("head"), {QStringLiteral("-c"), QStringLiteral("10")});
    // QProcess gives its children the default for SIGPIPE; a shell can pass on an ignored one
    // through exec, as some CI runners do, and then the write fails with EPIPE instead.
    const QString trap = ignoreSigpipe ? QStringLiteral("trap '' PIPE; ") : QString();
    // The shell runs "exec \"$0\" \"$@\"" with the program as $0 and the rest as its arguments, so
    // it replaces itself and the program inherits any ignored SIGPIPE.
    program.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), trap + QStringLiteral("exec \"$0\" \"$@\""),
                   QStringLiteral(LADEUHR_PROGRAM), QStringLiteral("--report"),
                   QStringLiteral("--format"), QStringLiteral("csv"), dir.path() + "/site"});
    QVERIFY(reader.waitForFinished(60000));
    QVERIFY(program.waitForFinished(60000));
    // The reader got the first ten bytes of the CSV header.
    QCOMPARE(reader.readAllStandardOutput(), QByteArray("path,bytes"));
    // In both cases the program ends without a message.
    QCOMPARE(program.readAllStandardError(), QByteArray());
    // A program ended by SIGPIPE has no normal exit, so the code is checked only when the signal
    // is ignored.
    if (ignoreSigpipe) {
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
}

void CommandLineTest::failedOutputIsAnError_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    // The one-second budget is exceeded in every run, so a run whose output succeeds still ends
    // with code 1.
    const QStringList csv{"--report", "--format", "csv", "--budget", "0:00:01", "SITE"};
    const QString full = QStringLiteral("kein Platz mehr auf dem Datenträger");
    const QString closed = QStringLiteral("die Standardausgabe ist geschlossen");
    QTest::newRow("report onto a full disk") << "full" << csv << 2 << full;
    QTest::newRow("report to a closed output") << "closed" << csv << 2 << closed;
    QTest::newRow("text report to a closed output")
        << "closed" << QStringList{"--report", "SITE"} << 2 << closed;
    QTest::newRow("help to a closed output") << "closed" << QStringList{"--help"} << 2 << closed;
    QTest::newRow("version to a closed output")
        << "closed" << QStringList{"--version"} << 2 << closed;
    // "room" writes to the same folder with nothing mounted on it: code 1 from the budget alone
    // and no output error.
    QTest::newRow("report with room") << "room" << csv << 1 << QString();
}

void CommandLineTest::failedOutputIsAnError()
{
    QFETCH(QString, output);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Far more than the small disk holds, so the document is cut in the middle of a row.
    for (int i = 0; i < 1500; ++i)
        makeFile(dir.path() + QStringLiteral("/site/seite-mit-einem-langen-namen-%1.html").arg(i),
                 i * 100);
    arguments.replaceInStrings(QStringLiteral("SITE"), dir.path() + "/site");
    const QString disk = dir.path() + "/disk";
    QVERIFY(QDir().mkpath(disk));
    std::optional<TinyFileSystem> tiny;
    // Only the full-disk rows mount a 64 KiB tmpfs, and they are skipped where mounting is not
    // allowed.
    if (output == QLatin1String("full")) {
        tiny.emplace(disk, "size=64k");
        if (!tiny->mounted())
            QSKIP(qPrintable(tiny->error()));
    }

    QProcess program;
    program.setProcessEnvironment(headlessEnvironment(dir.path()));
    if (output == QLatin1String("closed")) {
        // ">&-" closes standard output before exec, so the program starts with no output at all.
        program.start(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"),
                                  QStringLiteral(LADEUHR_PROGRAM)} +
                          arguments);
    } else {
        // Full and room both write into the folder; only for full is it the small tmpfs.
        program.setStandardOutputFile(disk + "/out.csv");
        program.start(QStringLiteral(LADEUHR_PROGRAM), arguments);
    }
    QVERIFY(program.waitForFinished(60000));
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == code, qPrintable(stdErr));
    if (reason.isEmpty()) {
        // Without an output error no message about the output may appear.
        QVERIFY2(!stdErr.contains(QStringLiteral("Ausgabe")), qPrintable(stdErr));
    } else {
        const QString message =
            QStringLiteral("ladeuhr: Die Ausgabe konnte nicht vollständig geschrieben werden: ") +
            reason + QStringLiteral(".\n");
        QVERIFY2(stdErr.contains(message), qPrintable(stdErr));
    }
    // The budget is judged all the same, on what was measured.
    if (arguments.contains(QStringLiteral("--budget")))
        QVERIFY2(stdErr.contains(QStringLiteral("Über dem Gesamtbudget")), qPrintable(stdErr));
}

void CommandLineTest::workingFolderIsBytes()
{
    // A folder whose name is not UTF-8, beside the folder its name would become as text.
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray folder = root + "/x\xff";
    const QByteArray sibling = root + "/x\xef\xbf\xbd";
    for (const QByteArray& path : {folder, sibling})
        QVERIFY(::mkdir(path.constData(), 0755) == 0);
    // Made with the bytes themselves: Qt's text form of such a name is the sibling's.
    const auto makeNamed = [](const QByteArray& path, qint64 size) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        // The two a.html files differ in size, 111 and 222 bytes, which shows later which folder
        // was read.
        QVERIFY(::ftruncate(fd, size) == 0);
        ::close(fd);
    };
    makeNamed(folder + "/a.html", 111);
    makeNamed(sibling + "/a.html", 222);

    // The current folder is kept as bytes, so that returning to it works for any name.
    const QByteArray previous = currentFolderBytes();
    QVERIFY(::chdir(folder.constData()) == 0);
    // In window mode both "a.html" and "./a.html" become the same absolute path, built from the
    // working folder's bytes.
    const CommandLine window = parseCommandLine({"ladeuhr", "a.html", "./a.html"});
    const QJsonObject document = reportDocument({}, {QStringLiteral("a.html")});
    // The old folder is restored before any check, since a failing check returns early and would
    // leave the process in the temporary folder.
    QVERIFY(::chdir(previous.constData()) == 0);

    QCOMPARE(window.mode, CommandLine::Mode::Window);
    QCOMPARE(window.paths, (QList<QByteArray>{folder + "/a.html", folder + "/a.html"}));
    const QJsonArray rows = document.value("rows").toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(unescapeName(rows[0].toObject().value("path").toString()), QByteArray("a.html"));
    // The report's root must be the folder's exact bytes once unescaped, not the text form.
    QCOMPARE(unescapeName(document.value("settings").toObject().value("root").toString()), folder);
    // 111 bytes shows the report read the file in the non-UTF-8 folder and not the one in its
    // sibling.
    QCOMPARE(rows[0].toObject().value("bytes").toInteger(), 111);
}

QTEST_MAIN(CommandLineTest)
#include "tst_command_line.moc"
