/*
 * Tests the program's help and link helpers against real files in temporary folders and against
 * the recorders from test_support.h. It covers the search for a help page among eight candidate
 * names, the file and separator helpers that search uses, and the help button, which either opens
 * the page it finds or shows one information message. It also covers how the shell opener turns
 * targets into URLs, and the banner choice that shows the magazine's picture in the maker's place
 * until the program file is more than 60 days old. Each slot that needs files creates its own
 * temporary folder, so no slot depends on another slot's files or on the order in which slots run.
 */
#include "test_support.h"

#include "core/program/banner_choice.h"
#include "core/program/help_file.h"
#include "core/program/version_text.h"
#include "release_version.h"
#include "ui/desktop/shell_open.h"
#include "ui/widgets/choose_banner.h"
#include "ui/widgets/clickable_picture.h"
#include "ui/widgets/online_help.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// The exact text the help button must show when no candidate exists. It is compared character for
// character, so any change to the program's message has to be made here as well.
const QString NoHelpMessage =
    QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ...");

// The eight help files in the order in which they are looked for.
const QStringList HelpNames = {
    QStringLiteral("index.htm"),       QStringLiteral("index.html"),
    QStringLiteral("hilfe.htm"),       QStringLiteral("hilfe.html"),
    QStringLiteral("hilfe/index.htm"), QStringLiteral("hilfe/index.html"),
    QStringLiteral("hilfe/hilfe.htm"), QStringLiteral("hilfe/hilfe.html"),
};

// Creates a small, non-empty HTML file at path. Returns false if the file cannot be opened for
// writing or if nothing was written, so callers can wrap it in QVERIFY.
bool writeFile(const QString& path)
{
    // Creates the parent folders first, so nested candidates such as hilfe/index.htm can be
    // written without a separate mkdir.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("<html></html>\n") > 0;
}

// Gives the folder with native separators and a trailing separator, which is the form
// findHelpFileIn receives in these tests.
QString programFolderOf(const QTemporaryDir& folder)
{
    return AddBackslash(QDir::toNativeSeparators(folder.path()));
}

} // namespace

// The test object run by QTEST_MAIN. Its settings_ member lives as long as the object, so it is
// built before the first slot runs and destroyed after the last one.
class HelpLinksTest : public QObject
{
    Q_OBJECT

    SettingsSandbox settings_;

private slots:

    // Each slot named with _data fills QTest's rows for the slot of the same name, and that slot
    // then runs once per row.
    void helpCandidateWinsOverLaterOnes_data();
    void helpCandidateWinsOverLaterOnes();
    void folderNamedLikeHelpIsSkipped();
    void noHelpFileGivesEmptyText();
    void fileExists_data();
    void fileExists();
    void addBackslash_data();
    void addBackslash();
    void programFolderEndsWithSeparator();
    void helpPageNamesTheVersionAsTheAboutDialog();

    void helpButtonWithoutHelpShowsOnlyTheMessage();
    void helpButtonOpensHelpFileAsLocalFile();

    void shellTargets_data();
    void shellTargets();
    void fixedWebLinks();

    void bannerChoiceByAge_data();
    void bannerChoiceByAge();
    void unreadableProgramDateKeepsMakerBanner();
    void freshProgramShowsMagazineBannerInMakersPlace();
    void bannerChoiceToleratesMissingPictures();
    void pictureReportsOnlyLeftClicksReleasedOnIt();
};

// Adds one row per candidate, named after its file name and holding its index in HelpNames, so a
// failure names the candidate that lost.
void HelpLinksTest::helpCandidateWinsOverLaterOnes_data()
{
    QTest::addColumn<int>("position");
    for (int position = 0; position < HelpNames.size(); ++position)
        QTest::newRow(qPrintable(HelpNames.at(position))) << position;
}

// For one candidate, checks both halves of the search order: it is found when it is the only
// candidate present, and it still wins when every candidate after it also exists.
void HelpLinksTest::helpCandidateWinsOverLaterOnes()
{
    QFETCH(int, position);
    // Each row gets a fresh, empty folder, so none of the candidates before this position exist in
    // it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString programFolder = programFolderOf(folder);
    // The expected path uses native separators, because that is the form the search is checked
    // against.
    const QString expected = QDir::toNativeSeparators(folder.filePath(HelpNames.at(position)));

    // Alone, after all the earlier candidates were tried in vain.
    QVERIFY(writeFile(folder.filePath(HelpNames.at(position))));
    // Example: at position 5 (hilfe/index.html) only that file exists, so the search must pass
    // over candidates 0 to 4 and return it.
    QCOMPARE(findHelpFileIn(programFolder), expected);

    // And still first when every later candidate exists too (index.htm beats hilfe/index.htm).
    for (int later = position + 1; later < HelpNames.size(); ++later)
        QVERIFY(writeFile(folder.filePath(HelpNames.at(later))));
    // Example: at position 0 the seven later files are added too, and the search must still return
    // index.htm.
    QCOMPARE(findHelpFileIn(programFolder), expected);
}

void HelpLinksTest::folderNamedLikeHelpIsSkipped()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A folder named index.htm sits at position 0 and must be passed over. Positions 1 to 3 do not
    // exist, so the search has to reach position 4, hilfe/index.htm.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("index.htm")));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("hilfe/index.htm"))));

    QCOMPARE(findHelpFileIn(programFolderOf(folder)),
             QDir::toNativeSeparators(folder.filePath(QStringLiteral("hilfe/index.htm"))));
}

void HelpLinksTest::noHelpFileGivesEmptyText()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Near misses only: a backup copy and a help folder without a help file.
    QVERIFY(writeFile(folder.filePath(QStringLiteral("index.htm.bak"))));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("hilfe/hilfe.css"))));

    // An empty string, not a path, is the result the help button treats as "no help".
    QVERIFY(findHelpFileIn(programFolderOf(folder)).isEmpty());
}

// Each row pairs a name inside the prepared folder with whether FileExists must report it. The
// rows expect a leading dot on the file's own name to count as missing, while a dot on its folder
// does not.
void HelpLinksTest::fileExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");

    // Each row's name is prepared in fileExists() below.
    QTest::newRow("regular file") << "index.htm" << true;
    QTest::newRow("file in a dot-folder") << ".versteckt/index.htm" << true;
    QTest::newRow("dot-name file") << ".index.htm" << false;
    QTest::newRow("link to a file") << "link-to-file.htm" << true;
    QTest::newRow("dangling link") << "dangling.htm" << false;
    QTest::newRow("folder") << "ordner.htm" << false;
    QTest::newRow("link to a folder") << "link-to-folder.htm" << false;
    QTest::newRow("missing") << "fehlt.htm" << false;
    QTest::newRow("empty path") << "" << false;
}

// Builds every kind of entry for each row, so that each row tests one name against the same
// complete folder.
void HelpLinksTest::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("index.htm"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral(".versteckt/index.htm"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral(".index.htm"))));
    QVERIFY(dir.mkpath(QStringLiteral("ordner.htm")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("index.htm")),
                        dir.filePath(QStringLiteral("link-to-file.htm"))));
    // The target weg.htm is never created, so this link points nowhere.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("weg.htm")),
                        dir.filePath(QStringLiteral("dangling.htm"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("ordner.htm")),
                        dir.filePath(QStringLiteral("link-to-folder.htm"))));

    // An empty name becomes a null QString rather than dir.filePath(""), which would name the
    // folder itself and test the folder case a second time.
    const QString path = name.isEmpty() ? QString() : QDir::toNativeSeparators(dir.filePath(name));
    QCOMPARE(FileExists(path), exists);
}

// The rows are written with "/" and converted in the test, so the same rows check the native
// separator on any platform. Example: "/a" gains one separator, "/a/" keeps its single one, and an
// empty text becomes a lone separator.
void HelpLinksTest::addBackslash_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("ends with separator") << "/a/"
                                         << "/a/";
    QTest::newRow("without separator") << "/a"
                                       << "/a/";
}

void HelpLinksTest::addBackslash()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(AddBackslash(QDir::toNativeSeparators(text)), QDir::toNativeSeparators(expected));
}

void HelpLinksTest::programFolderEndsWithSeparator()
{
    // The suites are built into the build tree's tests folder.
    QCOMPARE(ProgrammPfad(), QStringLiteral(LADEUHR_TEST_FOLDER "/"));
}

// Reads the built help page and checks that the version it shows in three places is the same name
// that AppVersionText gives.
void HelpLinksTest::helpPageNamesTheVersionAsTheAboutDialog()
{
    QFile page(QStringLiteral(LADEUHR_HELP_PAGE));
    QVERIFY2(page.open(QIODevice::ReadOnly), LADEUHR_HELP_PAGE);
    const QString html = QString::fromUtf8(page.readAll());
    const QString name = QStringLiteral(RELEASE_MAJOR_MINOR RELEASE_REVISION_LETTER);
    // The name is the release header's major and minor number followed by the revision letter.
    // AppVersionText must produce exactly this text for the argument used here.
    QCOMPARE(AppVersionText(257), name);
    // The introduction, the table of facts and the footer.
    QVERIFY(html.contains(QStringLiteral("Webseiten – Version ") + name + QStringLiteral("</p>")));
    QVERIFY(html.contains(QStringLiteral("<th scope=\"row\">Version</th><td>") + name +
                          QStringLiteral("</td>")));
    QVERIFY(html.contains(QStringLiteral("Ladeuhr ") + name + QStringLiteral(" · ")));
    // No text beginning with @LADEUHR may remain anywhere in the page.
    QVERIFY(!html.contains(QStringLiteral("@LADEUHR")));
}

void HelpLinksTest::helpButtonWithoutHelpShowsOnlyTheMessage()
{
    QTemporaryDir programFolder;
    OpenRecorder opened;
    MessageRecorder answered;

    // The parent is null and the program folder ends with a native separator. The temporary folder
    // is empty, so no candidate can be found.
    StartOnlineHilfe(nullptr, programFolder.path() + QDir::separator());

    QVERIFY(opened.urls.isEmpty());
    // Exactly one message, with the Information icon, and no URL opened.
    QCOMPARE(answered.messages.size(), 1);
    QCOMPARE(answered.messages.first().text, NoHelpMessage);
    QCOMPARE(answered.messages.first().icon, QMessageBox::Information);
}

void HelpLinksTest::helpButtonOpensHelpFileAsLocalFile()
{
    QTemporaryDir programFolder;
    const QString helpFile = programFolder.filePath(QStringLiteral("hilfe/hilfe.html"));
    QVERIFY(QDir(programFolder.path()).mkdir(QStringLiteral("hilfe")));
    QVERIFY(writeFile(helpFile));
    OpenRecorder opened;
    MessageRecorder answered;

    // Only the last candidate, hilfe/hilfe.html, exists, so the search has to run through the
    // whole list before it succeeds.
    StartOnlineHilfe(nullptr, programFolder.path() + QDir::separator());

    QVERIFY(answered.messages.isEmpty());
    QCOMPARE(opened.urls.size(), 1);
    QVERIFY(opened.urls.first().isLocalFile());
    // helpFile comes from QTemporaryDir::filePath with "/" separators, which is also the form
    // QUrl::toLocalFile returns, so the two compare directly.
    QCOMPARE(opened.urls.first().toLocalFile(), helpFile);
}

// Each row gives a target and the parts of the URL it must become. Empty host and query mean that
// part must be empty.
void HelpLinksTest::shellTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");

    // "#" and "?" in a folder name would cut a naively built file URL short.
    QTest::newRow("path") << "/tmp/Ladeuhr Hilfe #2?/index.htm"
                          << "file"
                          << ""
                          << "/tmp/Ladeuhr Hilfe #2?/index.htm"
                          << "";
    // A target with no scheme must become an https URL with the host split off and the query kept
    // whole.
    QTest::newRow("bare host with path and query")
        << "www.velmora.example/?find_update&app=ladeuhr&ver=1.5.111&win=6.1.0"
        << "https"
        << "www.velmora.example"
        << "/"
        << "find_update&app=ladeuhr&ver=1.5.111&win=6.1.0";
    // The subject, with its spaces and parentheses, must survive as query text that decodes back
    // to the original.
    QTest::newRow("mail link")
        << "mailto:support@velmora.example?subject=Ihre Software Ladeuhr (V1.5a) unter Linux 6.1.0"
        << "mailto"
        << ""
        << "support@velmora.example"
        << "subject=Ihre Software Ladeuhr (V1.5a) unter Linux 6.1.0";
    // An upper-case scheme must come out lower-case, as QUrl::scheme reports it.
    QTest::newRow("mail link in capitals") << "MAILTO:support@velmora.example"
                                           << "mailto"
                                           << ""
                                           << "support@velmora.example"
                                           << "";
}

// Opens the same target with the second argument set to 0 and then to 3, and expects two identical
// recorded URLs. The second argument must not change the URL.
void HelpLinksTest::shellTargets()
{
    QFETCH(QString, target);
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QString, query);
    OpenRecorder opened;

    ShellOpen(target, 0);
    ShellOpen(target, 3);

    QCOMPARE(opened.urls.size(), 2);
    QCOMPARE(opened.urls.at(1), opened.urls.at(0));
    const QUrl url = opened.urls.first();
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.scheme(), scheme);
    QCOMPARE(url.host(), host);
    // Path and query are compared fully decoded, so the percent-encoding of "#", "?" and spaces in
    // the URL does not affect the check.
    QCOMPARE(url.path(QUrl::FullyDecoded), path);
    QCOMPARE(url.query(QUrl::FullyDecoded), query);
}

// Both site openers must record their fixed https root URLs in call order, with nothing else
// recorded.
void HelpLinksTest::fixedWebLinks()
{
    OpenRecorder opened;

    OpenMakerSite();
    OpenMagazinSite();

    const QList<QUrl> expected = {QUrl(QStringLiteral("https://www.velmora.example")),
                                  QUrl(QStringLiteral("https://www.klickfalter-magazin.example"))};
    QCOMPARE(opened.urls, expected);
}

// Each row gives a program file time, the current time, the age in calendar days that
// bannerAgeInDays must return, and whether the maker's banner shows. Up to 60 days shows the
// magazine's banner, and from 61 days the maker's.
void HelpLinksTest::bannerChoiceByAge_data()
{
    QTest::addColumn<QDateTime>("fileTime");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("days");
    QTest::addColumn<bool>("makerBanner");

    const QDateTime noon(QDate(2024, 5, 15), QTime(12, 0));
    QTest::newRow("60 days") << noon.addDays(-60) << noon << qint64(60) << false;
    QTest::newRow("61 days") << noon.addDays(-61) << noon << qint64(61) << true;
    // Two minutes apart but on different dates, so the age is 1 day, not 0.
    QTest::newRow("late yesterday, just after midnight")
        << QDateTime(QDate(2024, 5, 14), QTime(23, 59))
        << QDateTime(QDate(2024, 5, 15), QTime(0, 1)) << qint64(1) << false;
    QTest::newRow("earlier today")
        << QDateTime(QDate(2024, 5, 15), QTime(0, 0, 1)) << noon << qint64(0) << false;
    // Fewer than 61 times 24 hours, but 61 calendar days (and a clock change in between).
    QTest::newRow("61 calendar days, fewer full days")
        << QDateTime(QDate(2024, 1, 30), QTime(23, 30))
        << QDateTime(QDate(2024, 3, 31), QTime(0, 10)) << qint64(61) << true;
    // A file time in the future gives a negative age, -30 here, which still counts as fresh.
    QTest::newRow("future") << noon.addDays(30) << noon << qint64(-30) << false;
}

// Checks the age and the banner choice separately, so a failure shows whether the day count or the
// threshold is wrong.
void HelpLinksTest::bannerChoiceByAge()
{
    QFETCH(QDateTime, fileTime);
    QFETCH(QDateTime, now);
    QFETCH(qint64, days);
    QFETCH(bool, makerBanner);

    QCOMPARE(bannerAgeInDays(fileTime, now), days);
    QCOMPARE(showsMakerBanner(fileTime, now), makerBanner);
}

// A missing date (nullopt) and an invalid QDateTime must both fall back to the maker's banner.
void HelpLinksTest::unreadableProgramDateKeepsMakerBanner()
{
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(showsMakerBanner(std::nullopt, now));
    QVERIFY(showsMakerBanner(QDateTime(), now));
}

// Uses the test program's own file time, so the result depends on when the program was built.
void HelpLinksTest::freshProgramShowsMagazineBannerInMakersPlace()
{
    const std::optional<QDateTime> built = programFileTime();
    QVERIFY(built.has_value());
    // An old build would rightly keep the maker's banner, so the swap below cannot be checked.
    if (showsMakerBanner(built, QDateTime::currentDateTime()))
        QSKIP("The test program was built more than 60 days ago.");

    QWidget window;
    window.resize(400, 200);
    auto* maker = new ClickablePicture(&window);
    maker->setGeometry(12, 34, 300, 60);
    auto* magazine = new ClickablePicture(&window);
    magazine->setGeometry(0, 0, 20, 10);

    // The magazine's picture must take the maker's geometry exactly (12, 34, 300 × 60) and replace
    // it, while the maker's picture is hidden.
    ChooseBanner(maker, magazine);

    QVERIFY(maker->isHidden());
    QVERIFY(!magazine->isHidden());
    QCOMPARE(magazine->geometry(), QRect(12, 34, 300, 60));
}

void HelpLinksTest::bannerChoiceToleratesMissingPictures()
{
    // Any null picture must be tolerated. With only the maker's picture present, nothing is
    // checked beyond the call returning.
    ChooseBanner(nullptr, nullptr);

    ClickablePicture maker;
    ChooseBanner(&maker, nullptr);

    ClickablePicture magazine;
    magazine.setGeometry(0, 0, 20, 10);
    ChooseBanner(nullptr, &magazine);
    // Without a maker picture there is no geometry to take over, so the magazine's picture keeps
    // its own.
    QCOMPARE(magazine.geometry(), QRect(0, 0, 20, 10));
}

void HelpLinksTest::pictureReportsOnlyLeftClicksReleasedOnIt()
{
    ClickablePicture picture;
    picture.resize(60, 40);
    QSignalSpy clicks(&picture, &ClickablePicture::clicked);

    // QTest::mouseClick with no position presses and releases at the widget's centre, which counts
    // as one click.
    QTest::mouseClick(&picture, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);

    QTest::mouseClick(&picture, Qt::RightButton);
    QTest::mouseClick(&picture, Qt::MiddleButton);
    QCOMPARE(clicks.size(), 1);

    // Pressed on the picture, released beside it: no click.
    QTest::mousePress(&picture, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 90 lies outside the 60-pixel-wide picture, so this press and release must not emit
    // clicked.
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(90, 10));
    QCOMPARE(clicks.size(), 1);
}

QTEST_MAIN(HelpLinksTest)
#include "tst_help_links.moc"
