/*
 * Exercises the settings layer through Qt Test. It covers number parsing, the range rules of the
 * two sliders and stored window placement. It also covers a store file that must survive odd file
 * types, links, full or read-only disks, locks, refused renames and FIFOs swapped in. Each
 * data-driven slot pairs with a _data function whose rows QTest feeds in through QFETCH, and most
 * slots first open a SettingsSandbox whose filePath() is the file the store calls read and write.
 * The same binary doubles as a helper: main looks for two argument forms, performs a single store
 * or file write and exits, and the permission tests start it that way as a child process, often
 * under another user id.
 */
#include "core/settings/placement_rules.h"
#include "core/settings/settings_file.h"
#include "core/settings/settings_store.h"
#include "swap_on_open.h"
#include "test_support.h"
#include "tiny_file_system.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The argument that makes this program one slider step's write of the store and nothing else,
// for the tests that need it done by an ordinary user.
constexpr char StoreOnceArgument[] = "--store-once";
// The same write straight through the file layer, with its outcome as the exit code: 0 written,
// 1 reported as not written.
constexpr char WriteOnceArgument[] = "--write-once";

// A store with every key at a valid value: 9 is within the rate range and 55 within availability,
// so a test that reads 9 after a failed write knows the old file was read rather than a default.
const QByteArray FullStore = "[General]\nRegler0=9\nRegler1=55\n_Top=1200\n_Left=-300\n";

// Replaces the whole file; the size comparison catches a short write.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// Returns a marker instead of an empty array when the file cannot be opened, so a vanished store
// and an emptied one differ in a failed comparison.
QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Whether a file is still the very one it was: its inode, mode and content.
QString fileState(const QString& path)
{
    struct stat facts;
    const QByteArray native = QFile::encodeName(path);
    // lstat describes a link itself rather than its target, so replacing the store by a link also
    // changes the state.
    if (::lstat(native.constData(), &facts) != 0)
        return QStringLiteral("absent");
    // The mode is printed in octal; a changed inode shows the file was replaced, for instance by a
    // rename, even when the content matches.
    return QStringLiteral("inode %1 mode %2 ").arg(facts.st_ino).arg(facts.st_mode, 0, 8) +
           QString::fromUtf8(fileContent(path));
}

// Hidden and system entries are listed too, so a leftover temporary file or FIFO beside the store
// shows up in comparisons.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                  QDir::NoDotAndDotDot);
}

} // namespace

// Each slot with a _data twin runs once for every row that the twin adds.
class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumber_data();
    void leadingNumber();
    void sliderPositionReadingRules_data();
    void sliderPositionReadingRules();
    void storedCoordinates_data();
    void storedCoordinates();
    void valuesAreStoredAsDecimalText();
    void heldValueReachesTheFile_data();
    void heldValueReachesTheFile();
    void garbledStoreFileGivesDefaults();
    void storeLeavesWhatIsNotItsOwnFileAlone_data();
    void storeLeavesWhatIsNotItsOwnFileAlone();
    void linkToARegularFileIsWrittenThrough();
    void lockFileLeftoversDoNotBlock_data();
    void lockFileLeftoversDoNotBlock();
    void valuesAreOnlyEverText_data();
    void valuesAreOnlyEverText();
    void storedPositionFits_data();
    void storedPositionFits();
    void centeredTopLeft_data();
    void centeredTopLeft();
    void cornerInView_data();
    void cornerInView();
    void restoredOuterSize_data();
    void restoredOuterSize();
    void sizeKeysAreKept();
    void failedWritesLeaveTheStoreAsItWas_data();
    void failedWritesLeaveTheStoreAsItWas();
    void lockedStoreIsLeftAlone_data();
    void lockedStoreIsLeftAlone();
    void failedRenameLeavesTheStoreAsItWas_data();
    void failedRenameLeavesTheStoreAsItWas();
    void fifoSwappedInNeverBlocks_data();
    void fifoSwappedInNeverBlocks();
    void configFolder_data();
    void configFolder();
};

// The rows pin down how much of a text counts as a number. Only the leading part counts, with a
// dot as the decimal point and an exponent only when digits follow it. The result is 0 when
// nothing parses or the value overflows a double, as 1e999 does.
void SettingsTest::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("whole") << "12" << 12.0;
    QTest::newRow("leading blanks") << "  12" << 12.0;
    QTest::newRow("trailing text") << "12abc" << 12.0;
    QTest::newRow("decimal point") << "9.6" << 9.6;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("negative") << "-5" << -5.0;
    QTest::newRow("no digits") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("comma is no decimal point") << "9,6" << 9.0;
    QTest::newRow("exponent without digits is ignored") << "7e" << 7.0;
    QTest::newRow("beyond double range") << "1e999" << 0.0;
}

void SettingsTest::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    // The global function is called with :: because the slot of the same name would otherwise hide
    // it.
    QCOMPARE(::leadingNumber(text), expected);
}

void SettingsTest::sliderPositionReadingRules_data()
{
    // Slider 0 is the rate, valid from 1 to 12 with default 4; slider 1 is availability, valid
    // from 10 to 100 with default 90; anything out of range or unreadable falls back to the
    // default.
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("stored"); // a null text means "absent"
    QTest::addColumn<int>("expected");

    QTest::newRow("rate absent") << 0 << QString() << 4;
    QTest::newRow("rate 12") << 0 << "12" << 12;
    QTest::newRow("rate 13") << 0 << "13" << 4;
    QTest::newRow("rate 0") << 0 << "0" << 4;
    QTest::newRow("rate text") << 0 << "schnell" << 4;
    QTest::newRow("rate empty") << 0 << "" << 4;
    QTest::newRow("rate negative") << 0 << "-3" << 4;
    QTest::newRow("rate huge") << 0 << "99999999999999999999999" << 4;
    QTest::newRow("rate 9.6 rounds to 10") << 0 << "9.6" << 10;
    // Halves round to the even neighbour: 2.5 gives 2 and 12.5 gives 12, not 13, which would be
    // out of range.
    QTest::newRow("rate 2.5 rounds to even 2") << 0 << "2.5" << 2;
    QTest::newRow("rate 12.5 rounds to even 12") << 0 << "12.5" << 12;
    QTest::newRow("rate leading blank") << 0 << " 12" << 12;
    QTest::newRow("rate exponent out of range") << 0 << "1e3" << 4;
    // 0.5 rounds to 0, which is below the range, so the default 4 comes back.
    QTest::newRow("rate 0.5 rounds to 0") << 0 << "0.5" << 4;
    QTest::newRow("availability absent") << 1 << QString() << 90;
    QTest::newRow("availability 100") << 1 << "100" << 100;
    QTest::newRow("availability 10") << 1 << "10" << 10;
    QTest::newRow("availability 9") << 1 << "9" << 90;
    QTest::newRow("availability 101") << 1 << "101" << 90;
    // An exponent is allowed when the result lands in range: 1e2 is 100.
    QTest::newRow("availability 1e2") << 1 << "1e2" << 100;
}

void SettingsTest::sliderPositionReadingRules()
{
    QFETCH(int, slider);
    QFETCH(QString, stored);
    QFETCH(int, expected);

    SettingsSandbox sandbox;
    // The row's number picks the setting; any value other than 0 means availability.
    const SliderSetting& setting = slider == 0 ? TransferRateSetting : AvailabilitySetting;
    // A null text leaves the key out of the store entirely, which differs from the empty-text row
    // that stores an empty value.
    if (!stored.isNull())
        sandbox.store(QLatin1String(setting.key), stored);
    QCOMPARE(readSliderPosition(setting), expected);
}

void SettingsTest::storedCoordinates_data()
{
    // Coordinates in twips are read as whole texts: blanks around them are allowed, but trailing
    // text is not, unlike leadingNumber, and -1 marks anything absent, unreadable or out of range.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("absent") << QString() << qint64(-1);
    QTest::newRow("whole twips") << "1530" << qint64(1530);
    QTest::newRow("negative, as a minimised window leaves it") << "-480" << qint64(-480);
    QTest::newRow("fraction rounds to even") << "1530.5" << qint64(1530);
    QTest::newRow("blanks around") << " 1530 " << qint64(1530);
    QTest::newRow("not a number") << "links" << qint64(-1);
    QTest::newRow("number followed by text") << "15x" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("absurdly large") << "1e300" << qint64(-1);
}

void SettingsTest::storedCoordinates()
{
    QFETCH(QString, stored);
    QFETCH(qint64, expected);

    SettingsSandbox sandbox;
    if (!stored.isNull())
        sandbox.store(QLatin1String(TopKey), stored);
    QCOMPARE(readStoredCoordinate(TopKey), expected);
}

void SettingsTest::valuesAreStoredAsDecimalText()
{
    SettingsSandbox sandbox;
    // Integers go into the file as decimal text, negative ones with a leading minus.
    SetEinstellung(QStringLiteral("Regler0"), qint64(9));
    SetEinstellung(QLatin1String(TopKey), qint64(-120));

    QFile file(sandbox.filePath());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(sandbox.filePath()));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains("Regler0=9\n"), content.constData());
    QVERIFY2(content.contains("_Top=-120\n"), content.constData());
    // GetEinstellung returns text, and its second argument is the default that comes back as text
    // when the key is absent, as Regler1 shows with 90.
    QCOMPARE(GetEinstellung(QStringLiteral("Regler0"), qint64(4)), QStringLiteral("9"));
    QCOMPARE(GetEinstellung(QStringLiteral("Regler1"), qint64(90)), QStringLiteral("90"));
}

void SettingsTest::heldValueReachesTheFile_data()
{
    // Each row holds a value with storeSettingSoon and then names, in the then column, what should
    // push it into the file; expected is the whole file afterwards.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QByteArray>("expected");

    const QString rate = QLatin1String(TransferRateSetting.key);
    QTest::newRow("written on demand") << rate << "7"
                                       << "write held" << QByteArray("[General]\nRegler0=7\n");
    QTest::newRow("taken along by another key's write")
        << rate << "7"
        << "set Regler1" << QByteArray("[General]\nRegler0=7\nRegler1=55\n");
    QTest::newRow("replaced by a later write of the key")
        << rate << "7"
        << "set the key to 8" << QByteArray("[General]\nRegler0=8\n");
    QTest::newRow("written before a read") << rate << "7"
                                           << "read" << QByteArray("[General]\nRegler0=7\n");
    QTest::newRow("written once it rests") << rate << "7"
                                           << "rest" << QByteArray("[General]\nRegler0=7\n");
    // The window's choices are held the same way, as texts.
    QTest::newRow("a connection, written before a read")
        << QString::fromLatin1(ConnectionKey) << "Chrome Slow 4G"
        << "read" << QByteArray("[General]\nVerbindung=Chrome Slow 4G\n");
    QTest::newRow("a compression, taken along by another key's write")
        << QString::fromLatin1(CompressionKey) << "br"
        << "set Regler1" << QByteArray("[General]\nKompression=br\nRegler1=55\n");
    // An empty text is held as text, since toLongLong fails on it; the later numeric write of the
    // same key replaces it, so only 8 reaches the file.
    QTest::newRow("the slider's profile after a preset, replaced by a later write")
        << QString::fromLatin1(ConnectionKey) << ""
        << "set the key to 8" << QByteArray("[General]\nVerbindung=8\n");
    QTest::newRow("page mode, written once it rests")
        << QString::fromLatin1(PageModeKey) << "1"
        << "rest" << QByteArray("[General]\nAlsSeite=1\n");
}

void SettingsTest::heldValueReachesTheFile()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, then);
    QFETCH(QByteArray, expected);

    SettingsSandbox sandbox;
    bool number = false;
    // A value that parses as an integer is held as a number and anything else as text, so both
    // held forms are covered.
    const qint64 position = value.toLongLong(&number);
    if (number)
        storeSettingSoon(key, position);
    else
        storeSettingSoon(key, value);
    // Holding a value writes nothing yet; the store file must not exist before the trigger.
    QVERIFY(!QFile::exists(sandbox.filePath()));
    if (then == QLatin1String("write held")) {
        writeHeldSettings();
    } else if (then == QLatin1String("set Regler1")) {
        SetEinstellung(QLatin1String(AvailabilitySetting.key), qint64(55));
    } else if (then == QLatin1String("set the key to 8")) {
        SetEinstellung(key, qint64(8));
        // Nothing older is left to land on top of it.
        writeHeldSettings();
    } else if (then == QLatin1String("read")) {
        // Reading another key is enough to flush the held value into the file, as the expected
        // content of this row shows, while that other key is still absent and gives its default.
        QCOMPARE(readSliderPosition(AvailabilitySetting), AvailabilitySetting.defaultPosition);
        // The read of the held key itself sees what was set.
        QCOMPARE(GetEinstellung(key, QStringLiteral("(nichts)")), value);
    }
    // With no trigger the write comes later on its own, so QTRY_COMPARE polls the file until it
    // matches or the QTest timeout passes.
    if (then == QLatin1String("rest"))
        QTRY_COMPARE(fileContent(sandbox.filePath()), expected);
    else
        QCOMPARE(fileContent(sandbox.filePath()), expected);
}

void SettingsTest::garbledStoreFileGivesDefaults()
{
    SettingsSandbox sandbox;
    SetEinstellung(QStringLiteral("Regler0"), qint64(7)); // creates the folder
    QFile file(sandbox.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A broken section header and values that are not plain numbers, none of which may be taken as
    // a setting.
    file.write("\x00\xff[General\nRegler0=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)\nRegler1=1, 2, 3\n"
               "_Top=@Invalid()\n");
    file.close();

    // Every key falls back: 4 and 90 are the slider defaults, and -1 means no coordinate.
    QCOMPARE(readSliderPosition(TransferRateSetting), 4);
    QCOMPARE(readSliderPosition(AvailabilitySetting), 90);
    QCOMPARE(readStoredCoordinate(TopKey), qint64(-1));
}

void SettingsTest::storeLeavesWhatIsNotItsOwnFileAlone_data()
{
    // Each row puts something other than a regular file at the store's path, or a file where the
    // settings folder should be.
    QTest::addColumn<QString>("thing");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("link to a device node") << "link to device";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a folder") << "link to folder";
    QTest::newRow("dangling link") << "dangling link";
    QTest::newRow("link loop") << "link loop";
    QTest::newRow("settings folder is a file") << "folder is a file";
}

void SettingsTest::storeLeavesWhatIsNotItsOwnFileAlone()
{
    QFETCH(QString, thing);
    SettingsSandbox sandbox;
    const QString file = sandbox.filePath();
    const QString folder = QFileInfo(file).path();
    // Link targets live in a sibling folder, outside the settings folder that the store works in.
    const QString beside = folder + QStringLiteral("-other");
    QVERIFY(QDir().mkpath(beside));
    // For the last row the folder must not exist, because a plain file is created in its place.
    if (thing != QLatin1String("folder is a file"))
        QVERIFY(QDir().mkpath(folder));

    // Only the FIFO rows fill this; FifoWatch is then asked whether the FIFO was created and
    // whether anyone opened it.
    std::optional<FifoWatch> fifo;
    if (thing == QLatin1String("fifo")) {
        fifo.emplace(file);
    } else if (thing == QLatin1String("link to fifo")) {
        fifo.emplace(beside + QStringLiteral("/fifo"));
        QVERIFY(QFile::link(beside + QStringLiteral("/fifo"), file));
    } else if (thing == QLatin1String("link to device")) {
        // A copy of the null device's node, so that nothing real is ever at stake.
        const QByteArray node = QFile::encodeName(beside + QStringLiteral("/null"));
        if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        QVERIFY(QFile::link(beside + QStringLiteral("/null"), file));
    } else if (thing == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file));
    } else if (thing == QLatin1String("link to folder")) {
        QVERIFY(QFile::link(beside, file));
    } else if (thing == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(beside + QStringLiteral("/gone.conf"), file));
    } else if (thing == QLatin1String("link loop")) {
        // A link naming itself makes every resolution of the path fail with a loop.
        QVERIFY(QFile::link(file, file));
    } else {
        // A regular file at the folder's path means no store can be created inside it.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // Each FIFO row must have created its FIFO before the snapshot is taken.
    QVERIFY(!fifo || fifo->created());
    // Describes a path through lstat as mode, size, inode and, for a link, its target, so any
    // replacement, growth or retargeting changes the text.
    const auto describe = [](const QString& path) {
        struct stat facts;
        const QByteArray native = QFile::encodeName(path);
        if (::lstat(native.constData(), &facts) != 0)
            return QStringLiteral("absent");
        QString text = QString::number(facts.st_mode, 8) + QLatin1Char(' ') +
                       QString::number(facts.st_size) + QLatin1Char(' ') +
                       QString::number(facts.st_ino);
        if (S_ISLNK(facts.st_mode))
            text += QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget();
        return text;
    };
    const QString before = describe(file) + QLatin1Char('|') + describe(folder);
    // A snapshot of the sibling folder, to check that nothing is created next to the link targets
    // either.
    const QStringList besideBefore = QDir(beside).entryList(QDir::AllEntries | QDir::System);

    {
        // A whole start and close, as the user would run it.
        Form1 window;
        // Form_Load reads both sliders; getting the defaults 4 and 90 shows nothing was read from
        // the odd entry.
        window.Form_Load();
        QCOMPARE(probe(window).Regler(0)->value(), 4);
        QCOMPARE(probe(window).Regler(1)->value(), 90);
        // Moving the slider and closing give the window its chances to write, and the direct
        // SetEinstellung below adds one more.
        probe(window).Regler(0)->setValue(9);
        window.close();
    }
    SetEinstellung(QStringLiteral("Regler0"), qint64(7));
    // The write of 7 must not have landed anywhere readable, so the default still comes back.
    QCOMPARE(readSliderPosition(TransferRateSetting), 4);

    // The path and the folder must match their snapshots exactly, including inode and link target.
    QCOMPARE(describe(file) + QLatin1Char('|') + describe(folder), before);
    QCOMPARE(QDir(beside).entryList(QDir::AllEntries | QDir::System), besideBefore);
    // Even opening the FIFO counts as a failure, since an open for reading would block while no
    // writer exists.
    if (fifo)
        QVERIFY2(!fifo->wasOpened(), "the FIFO was opened");
}

void SettingsTest::linkToARegularFileIsWrittenThrough()
{
    SettingsSandbox sandbox;
    const QString file = sandbox.filePath();
    // The link target lives in a sibling folder, as a dotfiles checkout would.
    const QString dotfiles = QFileInfo(file).path() + QStringLiteral("-dotfiles");
    QVERIFY(QDir().mkpath(dotfiles));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    const QString target = dotfiles + QStringLiteral("/Ladeuhr.conf");
    makeFile(target, 0);
    QVERIFY(QFile::link(target, file));

    // The write must go through the link into its target rather than replace the link with a new
    // file.
    SetEinstellung(QStringLiteral("Regler0"), qint64(11));
    QCOMPARE(readSliderPosition(TransferRateSetting), 11);
    // The link must still be a link afterwards; replacing it would cut the target off from later
    // writes.
    QVERIFY(QFileInfo(file).isSymLink());
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("[General]\nRegler0=11\n"));
}

void SettingsTest::lockFileLeftoversDoNotBlock_data()
{
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("folder named like the lock") << true;
    QTest::newRow("unreadable lock file") << false;
}

void SettingsTest::lockFileLeftoversDoNotBlock()
{
    QFETCH(bool, asFolder);
    SettingsSandbox sandbox;
    // A leftover at the store's path with a .lock suffix, either a folder or a file nobody may
    // read.
    const QString lock = sandbox.filePath() + QStringLiteral(".lock");
    QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
    if (asFolder) {
        QVERIFY(QDir().mkpath(lock));
    } else {
        makeFile(lock, 10);
        // An empty permission set leaves the lock file with mode 0, so any attempt to open it
        // fails.
        QFile::setPermissions(lock, {});
    }
    // The write must still land and be read back, so neither leftover blocks the store.
    SetEinstellung(QStringLiteral("Regler1"), qint64(55));
    QCOMPARE(readSliderPosition(AvailabilitySetting), 55);
}

void SettingsTest::valuesAreOnlyEverText_data()
{
    // Rows of hand-written store files, each with the rate and availability that must be read from
    // it; 4 and 90 mean the value was refused.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("availability");

    // Serialized variants asking for gigabytes, as Qt's own reader would decode them.
    QTest::newRow("serialized variants")
        << QByteArray("[General]\nRegler0=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
                      "Regler1=@ByteArray(55)\n")
        << 4 << 90;
    // Quotes and blanks around a value are accepted, so 7 and 60 come through.
    QTest::newRow("quoted and padded")
        << QByteArray("[General]\nRegler0 = \"7\"\nRegler1=  60\n") << 7 << 60;
    // A key under another section is ignored, so the rate stays at its default 4.
    QTest::newRow("other sections do not count")
        << QByteArray("[Other]\nRegler0=7\n[General]\nRegler1=60\n") << 4 << 60;
    // Keys before any header count, and CRLF line ends are accepted.
    QTest::newRow("no section header") << QByteArray("Regler0=3\r\nRegler1=20\r\n") << 3 << 20;
    // A repeated key takes the value from its last line: 5, not 3.
    QTest::newRow("the last line of a key counts")
        << QByteArray("[General]\nRegler0=3\nRegler0=5\n") << 5 << 90;
    // Our own values stay where the program writes them: at the start.
    QTest::newRow("a megabyte of junk after the values")
        << QByteArray("[General]\nRegler0=6\n") + QByteArray(1 << 20, 'x') + "\nRegler1=20\n"
        << 6 << 90;
    // Bytes that are not valid text inside both values make them fall back to their defaults.
    static const char binary[] = "[General]\nRegler0=\xff\xfe\x00"
                                 "8\nRegler1=1\x00"
                                 "2\n";
    // sizeof binary - 1 keeps the embedded zero bytes and drops only the terminating one; building
    // the array from the literal alone would stop at the first zero.
    QTest::newRow("NUL bytes and broken UTF-8") << QByteArray(binary, sizeof binary - 1) << 4 << 90;
}

void SettingsTest::valuesAreOnlyEverText()
{
    QFETCH(QByteArray, content);
    QFETCH(int, rate);
    QFETCH(int, availability);
    SettingsSandbox sandbox;
    // The folder is made by hand, since no write through the store comes before this file.
    QVERIFY(QDir().mkpath(QFileInfo(sandbox.filePath()).path()));
    QFile file(sandbox.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QCOMPARE(readSliderPosition(TransferRateSetting), rate);
    QCOMPARE(readSliderPosition(AvailabilitySetting), availability);

    // The next write keeps the four values and nothing else.
    SetEinstellung(QLatin1String(TopKey), qint64(1500));
    // The same QFile is reopened after the close, now to read the rewritten file.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // A rewrite under 100 bytes shows that, among other things, the megabyte of junk in one row
    // was not carried over.
    QVERIFY2(written.size() < 100, written.left(200).constData());
    QCOMPARE(readSliderPosition(TransferRateSetting), rate);
    QCOMPARE(readStoredCoordinate(TopKey), qint64(1500));
}

void SettingsTest::storedPositionFits_data()
{
    // A position fits when both coordinates are strictly above 0 and strictly below the screen
    // size, left against the width and top against the height.
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<bool>("fits");

    // Screen: 12000 twips wide, 9000 high.
    QTest::newRow("inside") << qint64(1500) << qint64(1500) << true;
    QTest::newRow("top 0") << qint64(0) << qint64(1500) << false;
    QTest::newRow("left 0") << qint64(1500) << qint64(0) << false;
    QTest::newRow("one twip in") << qint64(1) << qint64(1) << true;
    QTest::newRow("left at screen width") << qint64(1500) << qint64(12000) << false;
    QTest::newRow("left one twip less") << qint64(1500) << qint64(11999) << true;
    QTest::newRow("top at screen height") << qint64(9000) << qint64(1500) << false;
    QTest::newRow("top one twip less") << qint64(8999) << qint64(1500) << true;
    // Negative values never fit, whether a minimised window left them or they mean nothing is
    // stored.
    QTest::newRow("minimised window") << qint64(-32000) << qint64(-32000) << false;
    QTest::newRow("nothing stored") << qint64(-1) << qint64(-1) << false;
}

void SettingsTest::storedPositionFits()
{
    QFETCH(qint64, top);
    QFETCH(qint64, left);
    QFETCH(bool, fits);
    // The height is passed before the width, matching top before left.
    QCOMPARE(::storedPositionFits(top, left, 9000, 12000), fits);
}

void SettingsTest::centeredTopLeft_data()
{
    // The corner is half the room left over, (screen minus window) / 2 on each axis: 12000 minus
    // 9000 is 3000, giving 1500.
    QTest::addColumn<double>("screenWidth");
    QTest::addColumn<double>("screenHeight");
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<double>("windowHeight");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("even room") << 12000.0 << 9000.0 << 9000.0 << 6000.0 << QPoint(1500, 1500);
    // A room of 15 twips halves to 7 because the division truncates.
    QTest::newRow("odd room truncates") << 12000.0 << 9000.0 << 11985.0 << 8985.0 << QPoint(7, 7);
    // A window 15 twips too wide gives a room of -15, and truncation toward zero gives -7, not -8.
    QTest::newRow("window wider than screen")
        << 12000.0 << 9000.0 << 12015.0 << 9015.0 << QPoint(-7, -7);
    // A room of 13.5 first rounds to the even 14 and then halves to 7; rounding it down to 13
    // would give 6 instead.
    QTest::newRow("room rounds to even first")
        << 12000.0 << 9000.0 << 11986.5 << 8986.5 << QPoint(7, 7);
}

void SettingsTest::centeredTopLeft()
{
    QFETCH(double, screenWidth);
    QFETCH(double, screenHeight);
    QFETCH(double, windowWidth);
    QFETCH(double, windowHeight);
    QFETCH(QPoint, expected);
    QCOMPARE(::centeredTopLeft(screenWidth, screenHeight, windowWidth, windowHeight), expected);
}

void SettingsTest::cornerInView_data()
{
    // A corner inside the available area stays put. Otherwise it moves by the least amount that
    // brings the whole outer size inside. No corner comes back when the size exceeds the area on
    // either axis.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<std::optional<QPoint>>("expected");

    const QRect xga(0, 0, 1024, 768);
    const QRect sxga(0, 0, 1280, 1024);
    // A panel along the top and a dock on the left take part of the screen.
    const QRect panels(48, 28, 1232, 996);
    const QSize layout(629, 430);

    QTest::newRow("inside stays") << xga << QPoint(100, 50) << layout
                                  << std::optional<QPoint>(QPoint(100, 50));
    // The farthest corner on a 1024 by 768 area is 1024 minus 629 and 768 minus 430, which is
    // (395, 338).
    QTest::newRow("corner from a larger screen")
        << xga << QPoint(900, 700) << layout << std::optional<QPoint>(QPoint(395, 338));
    // On 1280 by 1024 the limits are 651 and 594, so the same corner is pulled in less.
    QTest::newRow("same corner on the larger screen")
        << sxga << QPoint(900, 700) << layout << std::optional<QPoint>(QPoint(651, 594));
    QTest::newRow("only the right edge out")
        << xga << QPoint(500, 50) << layout << std::optional<QPoint>(QPoint(395, 50));
    QTest::newRow("exactly at the edges")
        << xga << QPoint(395, 338) << layout << std::optional<QPoint>(QPoint(395, 338));
    // The area starts at (48, 28), so a corner above or left of it is pushed to that start.
    QTest::newRow("under a panel and a dock")
        << panels << QPoint(10, 5) << layout << std::optional<QPoint>(QPoint(48, 28));
    QTest::newRow("as large as the area")
        << xga << QPoint(30, 30) << QSize(1024, 768) << std::optional<QPoint>(QPoint(0, 0));
    // An outer size one unit wider than the area gives no corner at all.
    QTest::newRow("wider than the area is centred")
        << xga << QPoint(30, 30) << QSize(1025, 400) << std::optional<QPoint>();
    QTest::newRow("taller than the area is centred")
        << panels << QPoint(100, 100) << QSize(629, 997) << std::optional<QPoint>();
}

void SettingsTest::cornerInView()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, corner);
    QFETCH(QSize, outer);
    QFETCH(std::optional<QPoint>, expected);
    const std::optional<QPoint> shown = ::cornerInView(corner, outer, available);
    // Presence is compared first, so an absent corner is never dereferenced.
    QCOMPARE(shown.has_value(), expected.has_value());
    if (shown) {
        QCOMPARE(*shown, *expected);
        // Any corner returned must also place the whole outer rectangle inside the area, beyond
        // matching the expected point.
        QVERIFY(available.contains(QRect(*shown, outer)));
    }
}

void SettingsTest::restoredOuterSize_data()
{
    // A stored size is kept only when both axes are positive. It is capped at the available size
    // but never goes below the 629 by 430 layout, which wins when the screen is smaller.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");

    const QSize layout(629, 430);
    const QSize xga(1024, 740);
    QTest::newRow("stored size") << 900 << 600 << xga << QSize(900, 600);
    QTest::newRow("nothing stored") << 0 << 0 << xga << layout;
    QTest::newRow("width missing") << 0 << 600 << xga << layout;
    QTest::newRow("negative") << -900 << 600 << xga << layout;
    QTest::newRow("smaller than the layout") << 300 << 200 << xga << layout;
    QTest::newRow("one axis below the layout") << 900 << 200 << xga << QSize(900, 430);
    QTest::newRow("larger than the screen") << 1600 << 1200 << xga << xga;
    QTest::newRow("screen smaller than the layout") << 900 << 600 << QSize(600, 400) << layout;
}

void SettingsTest::restoredOuterSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    // The layout size is fixed at 629 by 430 for every row.
    QCOMPARE(::restoredOuterSize(width, height, QSize(629, 430), available), expected);
}

void SettingsTest::sizeKeysAreKept()
{
    SettingsSandbox sandbox;
    SetEinstellung(QLatin1String(WidthKey), qint64(15000));
    SetEinstellung(QLatin1String(HeightKey), qint64(9000));
    // Writing another key keeps the size; the store drops only keys that are not its own.
    sandbox.store(QStringLiteral("Fremd"), QStringLiteral("1"));
    SetEinstellung(QLatin1String(TopKey), qint64(1500));
    // The size keys are read back as raw text under their stored names.
    QCOMPARE(sandbox.stored(QStringLiteral("_Width")), QStringLiteral("15000"));
    QCOMPARE(sandbox.stored(QStringLiteral("_Height")), QStringLiteral("9000"));
    // A null QString means the foreign key is gone from the file.
    QCOMPARE(sandbox.stored(QStringLiteral("Fremd")), QString());
    QCOMPARE(readStoredCoordinate(WidthKey), qint64(15000));
}

void SettingsTest::failedWritesLeaveTheStoreAsItWas_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("disk full") << "disk full";
    QTest::newRow("no inode left") << "no inode left";
    QTest::newRow("read-only file system") << "read-only";
}

void SettingsTest::failedWritesLeaveTheStoreAsItWas()
{
    QFETCH(QString, failure);
    SettingsSandbox sandbox;
    const QString file = sandbox.filePath();
    const QString folder = QFileInfo(file).path();
    QVERIFY(QDir().mkpath(folder));
    // A TinyFileSystem with size=64k and nr_inodes=32 is set up on the settings folder; when it is
    // not mounted, the test is skipped with its error.
    const TinyFileSystem disk(folder, "size=64k,nr_inodes=32,mode=0755");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.error()));
    // The store is written before filling, so the baseline file exists on the small disk.
    writeFile(file, FullStore);
    if (failure == QLatin1String("disk full"))
        QVERIFY(disk.fillBlocks(QStringLiteral("filler")));
    else if (failure == QLatin1String("no inode left"))
        QVERIFY(disk.fillInodes(QStringLiteral("filler")));
    else
        QVERIFY(disk.setReadOnly(true));
    // The snapshots are taken after the disk is filled, so the filler files belong to the expected
    // folder list.
    const QString before = fileState(file);
    const QStringList entries = folderEntries(folder);

    // Two writes, one to a slider key and one to a coordinate, must both fail without touching the
    // file or leaving a temporary file beside it.
    SetEinstellung(QLatin1String(TransferRateSetting.key), qint64(7));
    SetEinstellung(QLatin1String(TopKey), qint64(0));
    QCOMPARE(fileState(file), before);
    QCOMPARE(folderEntries(folder), entries);
    // The old file is still read: 9 from FullStore, not the 7 just attempted.
    QCOMPARE(readSliderPosition(TransferRateSetting), 9);

    // With room again, the next step is stored, and nothing else is lost on the way.
    if (failure == QLatin1String("read-only")) {
        QVERIFY(disk.setReadOnly(false));
    } else {
        // Every entry starting with the filler name is removed, which gives the blocks or inodes
        // back.
        for (const QString& name : folderEntries(folder)) {
            if (name.startsWith(QLatin1String("filler")))
                QVERIFY(QFile::remove(folder + QLatin1Char('/') + name));
        }
    }
    SetEinstellung(QLatin1String(TransferRateSetting.key), qint64(7));
    // Only Regler0 changes; the other keys and their order come through the rewrite unchanged.
    QCOMPARE(fileContent(file), QByteArray(FullStore).replace("Regler0=9", "Regler0=7"));
    // The store must be the only entry left, so no temporary file from the failed tries remains.
    QCOMPARE(folderEntries(folder), QStringList{QStringLiteral("Ladeuhr.conf")});
}

void SettingsTest::lockedStoreIsLeftAlone_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("write-only") << 0200;
    QTest::newRow("no permission at all") << 0;
    QTest::newRow("read-only") << 0444;
}

void SettingsTest::lockedStoreIsLeftAlone()
{
    QFETCH(int, mode);
    SettingsSandbox sandbox;
    const QString file = sandbox.filePath();
    const QString folder = QFileInfo(file).path();
    QVERIFY(QDir().mkpath(folder));
    writeFile(file, FullStore);
    // The mode is set after writing, so the file holds FullStore but its owner cannot both read
    // and write it.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);

    // Root reads and writes every file, so the step runs as an ordinary user who owns the store
    // and its folder, the way the user meets a store locked with chmod.
    QString program = QCoreApplication::applicationFilePath();
    QStringList arguments{QLatin1String(StoreOnceArgument), QLatin1String(TransferRateSetting.key),
                          QStringLiteral("7")};
    // As root, the grandparent folder is opened to traversal with 0711, and the folder and store
    // are given to user and group 65534. That user then runs the step through setpriv with its
    // supplementary groups cleared.
    if (::geteuid() == 0) {
        const QByteArray root = QFile::encodeName(QFileInfo(folder).path());
        QVERIFY(::chmod(root.constData(), 0711) == 0);
        for (const QString& path : {folder, file})
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), program} +
                    arguments;
        program = QStringLiteral("setpriv");
    }
    const QString before = fileState(file);
    const QStringList entries = folderEntries(folder);

    QProcess step;
    step.start(program, arguments);
    // A child that hangs for a minute fails here rather than stalling the run.
    QVERIFY(step.waitForFinished(60000));
    // The store step must end normally with 0, since the window carries on after a refused write;
    // stderr is shown on failure.
    QVERIFY2(step.exitStatus() == QProcess::NormalExit && step.exitCode() == 0,
             step.readAllStandardError().constData());
    // The inode, mode and content must be unchanged, with no new entry in the folder.
    QCOMPARE(fileState(file), before);
    QCOMPARE(folderEntries(folder), entries);
}

void SettingsTest::failedRenameLeavesTheStoreAsItWas_data()
{
    QTest::addColumn<QString>("place");
    // The new file is written and synced beside the store in both; only the rename over the
    // store is refused.
    QTest::newRow("another user's store in a sticky folder") << "sticky";
    QTest::newRow("store bind-mounted into place") << "bind mount";
}

void SettingsTest::failedRenameLeavesTheStoreAsItWas()
{
    QFETCH(QString, place);
    if (::geteuid() != 0)
        QSKIP("giving the store to another user or mounting onto it needs root, which CI has");
    SettingsSandbox sandbox;
    const QString file = sandbox.filePath();
    const QString folder = QFileInfo(file).path();
    QVERIFY(QDir().mkpath(folder));
    writeFile(file, FullStore);
    const QByteArray nativeFile = QFile::encodeName(file);

    QString program = QCoreApplication::applicationFilePath();
    QStringList prefix;
    // The outside folder holds the file that gets bind-mounted over the store.
    QTemporaryDir outside;
    QString mountedFrom;
    if (place == QLatin1String("sticky")) {
        // Anyone may create files in the folder, as in /tmp, but only the owner of the store
        // may replace it; the store itself is writable for everyone, so the write goes ahead.
        const QByteArray root = QFile::encodeName(QFileInfo(folder).path());
        QVERIFY(::chmod(root.constData(), 0711) == 0);
        // 01777 is the sticky bit plus full access for everyone.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        QVERIFY(::chmod(nativeFile.constData(), 0666) == 0);
        // User 65534 runs the child, so the store belongs to someone else and the sticky bit
        // refuses a rename over it.
        prefix = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups"), program};
        program = QStringLiteral("setpriv");
    } else {
        // As a container or a sandbox hands a single file in from outside.
        mountedFrom = outside.filePath(QStringLiteral("Ladeuhr.conf"));
        writeFile(mountedFrom, FullStore);
        // The bind mount turns the store path into a mount point: writing into it works, but
        // renaming another file over it fails.
        if (::mount(QFile::encodeName(mountedFrom).constData(), nativeFile.constData(), nullptr,
                    MS_BIND, nullptr) != 0)
            QSKIP(qPrintable(QStringLiteral("no bind mount here: %1").arg(strerror(errno))));
    }
    // Detaches the bind mount on every way out of the test, including failed comparisons, so the
    // mount never outlives the temporary folders.
    const auto unmount = qScopeGuard([&] {
        if (!mountedFrom.isEmpty())
            ::umount2(nativeFile.constData(), MNT_DETACH);
    });
    const QString before = fileState(file);
    const QStringList entries = folderEntries(folder);
    // Runs one child step and returns its exit code, or -1 when it times out or does not end
    // normally, so neither case can pass as 0 or 1.
    const auto run = [&](const char* argument) {
        QProcess step;
        step.start(program, prefix + QStringList{QLatin1String(argument),
                                                 QLatin1String(TransferRateSetting.key),
                                                 QStringLiteral("7")});
        if (!step.waitForFinished(60000) || step.exitStatus() != QProcess::NormalExit)
            return -1;
        return step.exitCode();
    };

    // The file layer says the store was not written; the store says nothing, as the window
    // goes on with the values it has.
    QCOMPARE(run(WriteOnceArgument), 1);
    QCOMPARE(fileState(file), before);
    QCOMPARE(folderEntries(folder), entries);
    // The store level swallows the same refusal and exits 0, still leaving file and folder
    // untouched.
    QCOMPARE(run(StoreOnceArgument), 0);
    QCOMPARE(fileState(file), before);
    QCOMPARE(folderEntries(folder), entries);
    // The parent still reads the old 9.
    QCOMPARE(readSliderPosition(TransferRateSetting), 9);
    // The bind-mounted source must keep its content too, since a write through the mount would
    // change it.
    if (!mountedFrom.isEmpty())
        QCOMPARE(fileContent(mountedFrom), FullStore);
}

void SettingsTest::fifoSwappedInNeverBlocks_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("reading the slider") << "read";
    QTest::newRow("moving the slider") << "write";
}

void SettingsTest::fifoSwappedInNeverBlocks()
{
    QFETCH(QString, step);
    SettingsSandbox sandbox;
    const QString file = sandbox.filePath();
    const QString folder = QFileInfo(file).path();
    QVERIFY(QDir().mkpath(folder));
    writeFile(file, FullStore);
    const QByteArray store = QFile::encodeName(file);
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/swap"));
    // The FIFO waits beside the store under the name swap.
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);

    // The FIFO takes the store's place just as the store is opened. A read that opened it the
    // blocking way would hang for good: the watchdog then opens the FIFO for writing, which
    // releases the reader, and notes that it had to.
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    // After the 10-second deadline, the watchdog tries every 20 ms to open the store path for
    // writing without blocking. On a FIFO that only succeeds while a reader holds it open, so
    // success means a read is stuck.
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < deadline)
                continue;
            const int fd = ::open(store.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released = true;
                ::close(fd);
            }
        }
    });
    // From here the next open of the store path finds the FIFO there, and the file itself ends up
    // under swap, as the checks below show.
    swapOnNextOpen(store, fifo);
    // For the write row, the comma operator runs SetEinstellung first and then reads, so both rows
    // end in a read of the rate.
    const int position = step == QLatin1String("read")
                             ? readSliderPosition(TransferRateSetting)
                             : (SetEinstellung(QLatin1String(AvailabilitySetting.key), qint64(20)),
                                readSliderPosition(TransferRateSetting));
    // Joining must come before any check: a failed QVERIFY returns early, and a std::thread
    // destroyed while still joinable ends the program.
    done = true;
    watchdog.join();
    QVERIFY2(swapHappened(), "the store was never opened");
    QVERIFY2(!released, "the store was opened in a way that blocks on a FIFO");
    // The FIFO holds no settings, and what the store holds was neither read from it nor lost.
    QCOMPARE(position, 4);
    QCOMPARE(fileContent(folder + QStringLiteral("/swap")), FullStore);
    struct stat facts;
    // The FIFO is still at the store path, so nothing moved the file back or replaced the FIFO.
    QVERIFY(::lstat(store.constData(), &facts) == 0 && S_ISFIFO(facts.st_mode));
}

void SettingsTest::configFolder_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("expectedFolder");
    // The fallback is the .config folder in the home directory.
    const QString home = QDir::homePath() + QStringLiteral("/.config");
    QTest::newRow("absolute") << QByteArray("/srv/conf") << QStringLiteral("/srv/conf");
    // Only absolute values are taken; relative ones, including those starting with a dot, and an
    // empty one fall back.
    QTest::newRow("relative is ignored") << QByteArray("conf") << home;
    QTest::newRow("dot is ignored") << QByteArray("./conf") << home;
    QTest::newRow("empty") << QByteArray() << home;
}

void SettingsTest::configFolder()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expectedFolder);
    // The old value is restored before the comparison, which returns early on failure and would
    // otherwise leave the variable changed for later tests.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome);
    const QString path =
        settingsFilePath(QStringLiteral("VELMORA Software"), QStringLiteral("Ladeuhr"));
    qputenv("XDG_CONFIG_HOME", previous);
    QCOMPARE(path, expectedFolder + QStringLiteral("/VELMORA Software/Ladeuhr.conf"));
}

int main(int argc, char* argv[])
{
    // A child step for the permission tests: one SetEinstellung with the key and value from the
    // arguments, done before any QApplication exists, exiting with 0 whatever the store did.
    if (argc == 4 && qstrcmp(argv[1], StoreOnceArgument) == 0) {
        SetEinstellung(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
        return 0;
    }
    // A child write straight to the program's own settings file path, with the result of
    // writeSettingsFile as the exit code.
    if (argc == 4 && qstrcmp(argv[1], WriteOnceArgument) == 0) {
        const QString path = settingsFilePath(QLatin1String(SettingsOrganisation),
                                              QLatin1String(SettingsApplication));
        return writeSettingsFile(path, {{QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3])}})
                   ? 0
                   : 1;
    }
    QApplication application(argc, argv);
    // Qt then assumes 96 DPI, so sizes do not depend on the screen of the machine that runs the
    // tests.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    SettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
