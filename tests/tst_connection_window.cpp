// The window with today's connections: a preset instead of the slider's profile, compressed
// transfer sizes, page mode with its waterfall, and every column in view. Each figure is held
// against a hand-computed value or against what "ladeuhr --report" prints for the same files.

#include "test_support.h"

#include "file_tree_support.h"

#include "page_fixture.h"
#include "report_support.h"

#include "core/rows/file_list_model.h"
#include "ui/main_window/liste_view.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file. If it cannot be opened, the text "(keine Datei)" comes back instead of an
// empty array, so an export that was never written cannot pass as equal to an empty report.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(keine Datei)");
}

// Text a compressor makes much smaller, different for each seed.
QByteArray compressibleText(int seed, int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "<p class=\"zeile\">Zeile " + QByteArray::number(i * seed) + " der Seite</p>\n";
    return text;
}

// The CSV report's fields of each record by path: transfer bytes and the duration's text.
struct ReportRow
{
    // -1 is what QHash::value returns for a path the report lacks. A missing record then shows up
    // as a mismatch against any real size, never as a silent zero.
    qint64 transferBytes = -1;
    QString duration;
};
// The fields of one CSV record, quotes taken off (no field of these tests holds a line break).
QList<QByteArray> csvFields(const QByteArray& record)
{
    // The list starts with one empty field. A record without commas yields one field, and an empty
    // record yields one empty field, which the caller's size check then drops.
    QList<QByteArray> fields{QByteArray()};
    bool quoted = false;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const char c = record[i];
        // Inside quotes, a doubled quote stands for one literal quote. For example, "a""b" gives
        // a"b. The ++i skips the second quote so it does not toggle the state.
        if (c == '"' && quoted && i + 1 < record.size() && record[i + 1] == '"') {
            fields.last() += '"';
            ++i;
        } else if (c == '"') {
            // A lone quote only opens or closes a quoted stretch. The quote character itself is
            // never added to the field.
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            // Only a comma outside quotes starts a new field. A comma inside quotes stays part of
            // the field text.
            fields.append(QByteArray());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

// The report names its rows below the folder given (`root`); the window by their whole path.
QHash<QString, ReportRow> reportRows(const QByteArray& csv, const QString& root)
{
    QHash<QString, ReportRow> rows;
    // Records are split on '\n' alone. Any '\r' of a CRLF line end is removed by trimmed() below.
    const QList<QByteArray> records = csv.split('\n');
    // The loop starts at 1 to skip the CSV header line.
    for (int i = 1; i < records.size(); ++i) {
        const QList<QByteArray> fields = csvFields(records[i].trimmed());
        // Records with fewer than ten fields are skipped. This covers the empty piece after the
        // final newline.
        if (fields.size() < 10)
            continue;
        // Field 0 is the path relative to root, field 6 the duration text and field 7 the transfer
        // bytes. A non-numeric size becomes 0 via toLongLong. If a path appears twice, insert
        // keeps the later record.
        rows.insert(root + QLatin1Char('/') + QString::fromUtf8(fields[0]),
                    {fields[7].toLongLong(), QString::fromUtf8(fields[6])});
    }
    return rows;
}

bool waitForTransferSizes(Form1& window)
{
    // Polls the event loop until no transfer size is pending, for up to 60 s. It returns false on
    // timeout, so callers wrap it in QVERIFY.
    return QTest::qWaitFor([&window] { return !probe(window).transferSizesPending(); }, 60000);
}

void choose(QComboBox* box, const QString& text)
{
    // findText matches exactly and case-sensitively by default. A chooser word must therefore be
    // spelled as the combo shows it.
    const int index = box->findText(text);
    // On a missing entry, the failure message names the text that was sought. QVERIFY2 returns
    // only from this helper.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

} // namespace

// Qt Test runs the private slots in declaration order. Each slot with a matching _data slot runs
// once per row that _data adds, and QFETCH reads that row's columns.
class ConnectionWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void presetTimesAFile_data();
    void presetTimesAFile();
    void presetGreysTheSlidersAndGivesThemBack();
    void storedConnection_data();
    void storedConnection();
    void storedCompression_data();
    void storedCompression();
    void controlsAreNamedAndReachable();
    void everyPresetShowsWholeUnderTheSlider();
    void compressionColumnHoldsTheReportsSizes();
    void compressedSizesAreKeptPerFileIdentity();
    void sizesOfFilesNoLongerListedGo_data();
    void sizesOfFilesNoLongerListedGo();
    void anUnreadableFileCountsWithItsOwnSize();
    void pageModeBringsThePageInLoadOrder();
    void columnsInView_data();
    void columnsInView();
    void columnWidthsSurviveARestart();
    void precompressedFilesAreTheOriginalsTransferSize();
    void sizesOfAnEarlierChoiceAreNeverShown_data();
    void sizesOfAnEarlierChoiceAreNeverShown();
    void exportEqualsTheReport_data();
    void exportEqualsTheReport();
    void pageModeExportEqualsTheReport_data();
    void pageModeExportEqualsTheReport();
};

void ConnectionWindowTest::presetTimesAFile_data()
{
    // Each row pairs a chooser word with the duration text expected for one 100,000-byte file. The
    // text uses a comma as the decimal mark and shows milliseconds for presets.
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("time");
    // 100,000 bytes: a round trip, then the bytes at the preset's rate / 8 bytes per second.
    QTest::newRow("Chrome Slow 4G: 562.5 ms + 0.5556 s") << "Chrome Slow 4G"
                                                         << "0:00:01,118";
    // 2 s for 100,000 bytes means 50,000 bytes per second, i.e. 400,000 bit/s, plus a 2 s round
    // trip, giving exactly 4,000 ms.
    QTest::newRow("Chrome 3G: 2 s + 2 s") << "Chrome 3G"
                                          << "0:00:04,000";
    // 28 ms + 160 ms = 188 ms. 160 ms for 100,000 bytes means 625,000 bytes per second.
    QTest::newRow("WPT Cable: 28 ms + 160 ms") << "WPT Cable"
                                               << "0:00:00,188";
    // 150 ms + 476.8 ms = 626.8 ms, shown as 627. The millisecond text is rounded, not cut off.
    QTest::newRow("Lighthouse Mobil: 150 ms + 0.4768 s") << "Lighthouse Mobil"
                                                         << "0:00:00,627";
    // The slider's profile as ever: Modem 56 kBit (42,350 bit/s) at 90 %, whole seconds.
    QTest::newRow("Profil am Regler") << "Profil am Regler"
                                      << "0:00:21";
}

void ConnectionWindowTest::presetTimesAFile()
{
    QFETCH(QString, connection);
    QFETCH(QString, time);
    // SettingsSandbox keeps each test's stored choices apart from the next test's.
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    // makeFile returns the path it wrote, which is used both for the drop and as the report's key.
    const QString path = makeFile(dir.filePath(QStringLiteral("bild.png")), 100000);
    QVERIFY(dropFiles(w, {path}));
    // The connection is chosen after the drop, so the row's duration must be recalculated on the
    // change.
    choose(probe(w).VerbindungCombo(), connection);
    QCOMPARE(rowTexts(w, 0)[FileListModel::DurationColumn], time);
    // 100,000 / 1,024 = 97.66, shown as "97,7 KB". The total label appends the size to the same
    // time text as the row.
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), time + QStringLiteral(" für 97,7 KB"));

    // The report says the same of the same file.
    QStringList options{QStringLiteral("--format"), QStringLiteral("csv")};
    // The slider-profile row passes no --profile. The report's own default is thus held against
    // the window's starting slider position under a fresh sandbox.
    if (connection != QLatin1String("Profil am Regler"))
        options << QStringLiteral("--profile") << connection;
    // Rows are keyed by full path because the report's relative names are joined to dir.path(). A
    // path the report lacks gives an empty duration and fails.
    QCOMPARE(
        reportRows(reportOutput(options, QFile::encodeName(path)), dir.path()).value(path).duration,
        time);
}

void ConnectionWindowTest::presetGreysTheSlidersAndGivesThemBack()
{
    SettingsSandbox sandbox;
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    // Slider position 9 is named "DSL 256 kBit". That name is what must come back once the preset
    // is dropped.
    probe(w).Regler(0)->setValue(9);
    QCOMPARE(probe(w).ReglerLabel(0)->text(), QStringLiteral("DSL 256 kBit"));

    choose(probe(w).VerbindungCombo(), QStringLiteral("Chrome Slow 4G"));
    // A preset disables both sliders. Its value still stays at 9, as the next checks show.
    QVERIFY(!probe(w).Regler(0)->isEnabled());
    QVERIFY(!probe(w).Regler(1)->isEnabled());
    QCOMPARE(probe(w).Regler(0)->value(), 9);
    // While a preset is chosen, the first slider's label shows the preset name and its round trip
    // in place of the profile name.
    QCOMPARE(probe(w).ReglerLabel(0)->text(), QStringLiteral("Chrome Slow 4G · 562,5 ms"));
    // The accessible description follows the label, so a screen reader announces the preset, not
    // the hidden profile.
    QCOMPARE(probe(w).Regler(0)->accessibleDescription(), probe(w).ReglerLabel(0)->text());
    // Choosing a preset stores its name under "Verbindung" but leaves the slider's stored "9"
    // untouched.
    QCOMPARE(sandbox.stored(QStringLiteral("Regler0")), QStringLiteral("9"));
    QCOMPARE(sandbox.stored(QStringLiteral("Verbindung")), QStringLiteral("Chrome Slow 4G"));

    choose(probe(w).VerbindungCombo(), QStringLiteral("Profil am Regler"));
    QVERIFY(probe(w).Regler(0)->isEnabled());
    QVERIFY(probe(w).Regler(1)->isEnabled());
    QCOMPARE(probe(w).ReglerLabel(0)->text(), QStringLiteral("DSL 256 kBit"));
    // Back on the profile, the rate comes from the slider again: 256,000 / 8 * 0.9 = 28,800 bytes
    // per second.
    QCOMPARE(probe(w).downloadBytesPerSecond(), 256000.0f / 8 * 0.9f);
}

void ConnectionWindowTest::storedConnection_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The stored name is matched with blanks trimmed and case ignored. It is then shown in the
    // combo's own spelling.
    QTest::newRow("a preset") << "WPT LTE"
                              << "WPT LTE";
    QTest::newRow("in other case, with blanks") << "  chrome fast 4g "
                                                << "Chrome Fast 4G";
    // Anything that is not a preset name, including a slider profile's name or an index number,
    // falls back to "Profil am Regler".
    QTest::newRow("unknown name") << "Chrome 5G"
                                  << "Profil am Regler";
    QTest::newRow("a profile's name is no preset") << "ISDN 64 kBit"
                                                   << "Profil am Regler";
    // A value with control characters and settings-file syntax must fall back like any unknown
    // name.
    QTest::newRow("garbage") << "\x01\x7f;=[General]"
                             << "Profil am Regler";
    QTest::newRow("a number") << "3"
                              << "Profil am Regler";
    QTest::newRow("empty") << ""
                           << "Profil am Regler";
}

void ConnectionWindowTest::storedConnection()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    SettingsSandbox sandbox;
    // The value is stored before the window loads, so Form_Load is what reads it.
    sandbox.store(QStringLiteral("Verbindung"), stored);
    Form1 w;
    w.Form_Load();
    QCOMPARE(probe(w).VerbindungCombo()->currentText(), shown);
    // connectionPreset() is non-null exactly when a preset and not the slider profile is shown.
    QCOMPARE(probe(w).connectionPreset() != nullptr, shown != QLatin1String("Profil am Regler"));
    // The sliders are enabled exactly when no preset is in force.
    QCOMPARE(probe(w).Regler(0)->isEnabled(), probe(w).connectionPreset() == nullptr);
}

void ConnectionWindowTest::storedCompression_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Stored values are the encoding tokens br, gzip, zstd and none. The chooser shows "Brotli"
    // for br and "keine" for none.
    QTest::newRow("br") << "br"
                        << "Brotli";
    QTest::newRow("gzip") << "gzip"
                          << "gzip";
    QTest::newRow("zstd") << "zstd"
                          << "zstd";
    QTest::newRow("none") << "none"
                          << "keine";
    // The chooser's display word is not accepted as a stored value, so "Brotli" read back falls to
    // "keine".
    QTest::newRow("a word of the chooser is no stored name") << "Brotli"
                                                             << "keine";
    QTest::newRow("garbage") << "lzma:99"
                             << "keine";
}

void ConnectionWindowTest::storedCompression()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    SettingsSandbox sandbox;
    sandbox.store(QStringLiteral("Kompression"), stored);
    // "1" under "AlsSeite" starts the window with the page-mode box ticked.
    sandbox.store(QStringLiteral("AlsSeite"), QStringLiteral("1"));
    {
        // The window lives only in this block. The stored values are read after it is destroyed,
        // so both changes must have been written by then.
        Form1 w;
        w.Form_Load();
        QCOMPARE(probe(w).KompressionCombo()->currentText(), shown);
        QVERIFY(probe(w).SeiteCheck()->isChecked());
        choose(probe(w).KompressionCombo(), QStringLiteral("zstd"));
        // click() goes through the checkbox's signal path, as a user's click would, so the untick
        // is stored as "0".
        probe(w).SeiteCheck()->click();
    }
    QCOMPARE(sandbox.stored(QStringLiteral("Kompression")), QStringLiteral("zstd"));
    QCOMPARE(sandbox.stored(QStringLiteral("AlsSeite")), QStringLiteral("0"));
}

void ConnectionWindowTest::controlsAreNamedAndReachable()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    // A screen reader names each chooser by its label, and Alt with the label's letter reaches it.
    const QList<QPair<QWidget*, QString>> named = {
        {probe(w).VerbindungCombo(), QStringLiteral("&Verbindung:")},
        {probe(w).KompressionCombo(), QStringLiteral("Ko&mpression:")}};
    // Each chooser must have a label whose buddy is that chooser. If several qualify, the last one
    // found is compared.
    for (const auto& [box, caption] : named) {
        QLabel* label = nullptr;
        for (QLabel* candidate : w.findChildren<QLabel*>()) {
            if (candidate->buddy() == box)
                label = candidate;
        }
        QVERIFY(label);
        QCOMPARE(label->text(), caption);
    }
    QCOMPARE(probe(w).SeiteCheck()->text(), QStringLiteral("Als &Seite messen"));
    // No letter is taken twice among the window's mnemonics.
    QSet<QChar> letters;
    QStringList captions;
    // Every button's text counts, together with the text of each label that has a buddy. Plain
    // labels have no mnemonic to clash.
    for (QAbstractButton* button : w.findChildren<QAbstractButton*>())
        captions.append(button->text());
    for (QLabel* label : w.findChildren<QLabel*>()) {
        if (label->buddy())
            captions.append(label->text());
    }
    // "H&ilfe" and "&Info" share their letter of old; F1 opens the help.
    captions.removeAll(QStringLiteral("H&ilfe"));
    for (const QString& caption : captions) {
        // Only the first '&' marks the mnemonic. Captions without one, or ending in '&', carry no
        // letter and are skipped.
        const qsizetype at = caption.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= caption.size())
            continue;
        // Letters are compared in lower case, since Alt+S and Alt+s are the same key.
        const QChar letter = caption[at + 1].toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(caption));
        letters.insert(letter);
    }
}

void ConnectionWindowTest::everyPresetShowsWholeUnderTheSlider()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    QLabel* label = probe(w).ReglerLabel(0);
    // The loop starts at index 1, so the combo's first item is not checked here.
    for (int index = 1; index < probe(w).VerbindungCombo()->count(); ++index) {
        probe(w).VerbindungCombo()->setCurrentIndex(index);
        // The text is measured word-wrapped within the label's current width and a
        // 1,000-pixel-tall box. Both the width and the height it needs must fit the label's
        // contents.
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(0, 0, label->contentsRect().width(), 1000),
            int(label->alignment()) | Qt::TextWordWrap, label->text());
        QVERIFY2(needed.width() <= label->contentsRect().width() &&
                     needed.height() <= label->contentsRect().height(),
                 qPrintable(label->text()));
        // A preset's name is never broken inside a word.
        QVERIFY(label->text().startsWith(probe(w).VerbindungCombo()->itemText(index)));
    }
}

void ConnectionWindowTest::compressionColumnHoldsTheReportsSizes()
{
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    // The HTML has 400 repeated lines and the CSS 50. Both shrink under Brotli, while the JPEG
    // file is expected to go unchanged.
    writeBytes(dir.filePath(QStringLiteral("index.html")), compressibleText(3, 400));
    writeBytes(dir.filePath(QStringLiteral("style.css")), compressibleText(7, 50));
    makeFile(dir.filePath(QStringLiteral("foto.jpg")), 30000);
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    QVERIFY(dropFiles(w, {dir.path()}));
    QHeaderView* header = probe(w).Liste()->header();
    // With no compression chosen, the transfer column is hidden, since it would repeat the size
    // column.
    QVERIFY(header->isSectionHidden(FileListModel::TransferColumn));

    choose(probe(w).VerbindungCombo(), QStringLiteral("Chrome Slow 4G"));
    choose(probe(w).KompressionCombo(), QStringLiteral("Brotli"));
    QVERIFY(waitForTransferSizes(w));
    QVERIFY(!header->isSectionHidden(FileListModel::TransferColumn));
    // Once shown, the transfer column sits directly to the right of the size column in visual
    // order, whatever its logical index.
    QCOMPARE(header->visualIndex(FileListModel::TransferColumn),
             header->visualIndex(FileListModel::SizeColumn) + 1);
    QCOMPARE(
        probe(w).listModel()->headerData(FileListModel::TransferColumn, Qt::Horizontal).toString(),
        QStringLiteral("Übertragen"));

    const QHash<QString, ReportRow> report =
        reportRows(reportOutput({QStringLiteral("--format"), QStringLiteral("csv"),
                                 QStringLiteral("--profile"), QStringLiteral("Chrome Slow 4G"),
                                 QStringLiteral("--compression"), QStringLiteral("br")},
                                QFile::encodeName(dir.path())),
                   dir.path());
    // The folder yields exactly three report records, one per file. Each window row must find its
    // record below.
    QCOMPARE(report.size(), 3);
    const FileListModel* model = probe(w).listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString path = QString::fromUtf8(model->fileRow(row).path);
        QVERIFY2(report.contains(path), qPrintable(path));
        // Transfer bytes and duration text must equal the report's for every row, so both use the
        // same compressor and the same timing.
        QCOMPARE(model->transferBytes(row), report[path].transferBytes);
        QCOMPARE(rowTexts(w, row)[FileListModel::DurationColumn], report[path].duration);
    }
    // The HTML text shrank; the photo is sent as it is.
    const int page = rowOf(w, dir.filePath(QStringLiteral("index.html")));
    // The HTML's transfer size must be under a quarter of its length, showing the compressor
    // really ran.
    QVERIFY(model->transferBytes(page) < model->fileRow(page).length / 4);
    const int photo = rowOf(w, dir.filePath(QStringLiteral("foto.jpg")));
    QCOMPARE(model->transferBytes(photo), 30000);

    // Back to none: the column goes, the times count the files' own sizes again.
    choose(probe(w).KompressionCombo(), QStringLiteral("keine"));
    // Choosing "keine" hides the column at once, with no wait, and transfer bytes fall back to
    // each file's own length.
    QVERIFY(header->isSectionHidden(FileListModel::TransferColumn));
    QCOMPARE(model->transferBytes(page), model->fileRow(page).length);
}

void ConnectionWindowTest::compressedSizesAreKeptPerFileIdentity()
{
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.js"));
    writeBytes(path, compressibleText(5, 300));
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    QVERIFY(dropFiles(w, {path}));
    choose(probe(w).KompressionCombo(), QStringLiteral("gzip"));
    QVERIFY(waitForTransferSizes(w));
    // The first gzip size is recorded to compare with the cached value later.
    const qint64 first = probe(w).listModel()->transferBytes(0);
    QVERIFY(first < probe(w).listModel()->fileRow(0).length);

    // New content of the same length at the same modification time in the same inode: the
    // identity is unchanged, so the size kept for it comes back without a read.
    const QByteArray content = contents(path);
    // The original times are saved so they can be put back after the content is replaced.
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    // The replacement has the same length but random bytes from a fixed seed. It compresses
    // poorly, so a fresh read would give a larger size than the first.
    QByteArray noise(content.size(), '\0');
    QRandomGenerator random(42);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(random.bounded(256));
    writeBytes(path, noise);
    // utimensat restores access and modification time to the nanosecond. Length, inode and time
    // thus match the recorded identity.
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    // Switching away and back to gzip asks for the size again. The cached value must answer, so
    // the noise is never compressed.
    choose(probe(w).KompressionCombo(), QStringLiteral("keine"));
    choose(probe(w).KompressionCombo(), QStringLiteral("gzip"));
    QVERIFY(waitForTransferSizes(w));
    QCOMPARE(probe(w).listModel()->transferBytes(0), first);

    // A new modification time is a new identity: the file is read again.
    struct timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 10, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
    probe(w).recalculate();
    QVERIFY(waitForTransferSizes(w));
    // The size now comes from the random bytes, so it must exceed the size of the compressible
    // text.
    QVERIFY(probe(w).listModel()->transferBytes(0) > first);
}

void ConnectionWindowTest::sizesOfFilesNoLongerListedGo_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("button");
    // "kept" is how many cached transfer sizes remain after the button: file count times the two
    // encodings.
    QTest::addColumn<qsizetype>("kept");
    // Three files of the four are compressed, for gzip and for Brotli; deleting one row leaves
    // the other two files' sizes of both encodings.
    QTest::newRow("a row deleted, gzip chosen") << "gzip" << 4 << qsizetype(4);
    // Even with no compression chosen at the end, the sizes for gzip and Brotli of the remaining
    // rows stay cached.
    QTest::newRow("a row deleted, no compression chosen") << "keine" << 4 << qsizetype(4);
    QTest::newRow("the list cleared") << "Brotli" << 0 << qsizetype(0);
}

void ConnectionWindowTest::sizesOfFilesNoLongerListedGo()
{
    QFETCH(QString, chosen);
    QFETCH(int, button);
    QFETCH(qsizetype, kept);
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    for (const char* name : {"a.html", "b.css", "c.js"})
        writeBytes(dir.filePath(QLatin1String(name)), compressibleText(7, 100));
    makeFile(dir.filePath(QStringLiteral("d.png")), 5000);
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    QVERIFY(dropFiles(w, {dir.path()}));
    // Both encodings are computed first, then the row's own choice is made. When that choice is
    // gzip, it reuses sizes already held.
    for (const QString& encoding : {QStringLiteral("gzip"), QStringLiteral("Brotli"), chosen}) {
        choose(probe(w).KompressionCombo(), encoding);
        QVERIFY(waitForTransferSizes(w));
    }
    // Three compressible files × gzip and Brotli = 6 cached sizes. The PNG adds none.
    QCOMPARE(probe(w).keptTransferSizes(), qsizetype(6));

    // The mask marks rows by model index, one char per row, with only a.html selected.
    std::vector<char> mask(std::size_t(probe(w).listModel()->rowCount()), 0);
    mask[std::size_t(rowOf(w, dir.filePath(QStringLiteral("a.html"))))] = 1;
    selectRows(w, mask);
    probe(w).clickButton(button);
    // Deleting may leave workers still running. Their end is awaited so the count below is final.
    QVERIFY(QTest::qWaitFor([&w] { return !probe(w).transferWorkersRunning(); }, 60000));
    QCOMPARE(probe(w).keptTransferSizes(), kept);
    // A cleared list has no rows left to switch back to, so the test ends here.
    if (button == 0)
        return;
    // What is kept is what the rows left need: going back reads nothing and shows all.
    choose(probe(w).KompressionCombo(), QStringLiteral("Brotli"));
    QVERIFY(waitForTransferSizes(w));
    QCOMPARE(probe(w).keptTransferSizes(), kept);
    const int row = rowOf(w, dir.filePath(QStringLiteral("c.js")));
    QVERIFY(probe(w).listModel()->transferBytes(row) < probe(w).listModel()->fileRow(row).length);
}

void ConnectionWindowTest::anUnreadableFileCountsWithItsOwnSize()
{
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("rohr.css"));
    // The named pipe ends in .css, so it is offered to the compressor like any stylesheet.
    // FifoWatch reports whether anything opened it.
    FifoWatch watch(fifo);
    QVERIFY(watch.created());
    writeBytes(dir.filePath(QStringLiteral("gut.css")), compressibleText(2, 100));
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    QVERIFY(dropFiles(w, {dir.path()}));
    choose(probe(w).KompressionCombo(), QStringLiteral("zstd"));
    QVERIFY(waitForTransferSizes(w));
    const FileListModel* model = probe(w).listModel();
    const int row = rowOf(w, fifo);
    QVERIFY(row >= 0);
    // A file that cannot be read is counted with its listed length as its transfer size.
    QCOMPARE(model->transferBytes(row), model->fileRow(row).length);
    // Its path cell's tooltip says so by naming its own size. The readable file's tooltip must not
    // say this.
    QVERIFY(model->index(row, FileListModel::PathColumn)
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("eigenen Größe")));
    const int good = rowOf(w, dir.filePath(QStringLiteral("gut.css")));
    QVERIFY(!model->index(good, FileListModel::PathColumn)
                 .data(Qt::ToolTipRole)
                 .toString()
                 .contains(QStringLiteral("eigenen Größe")));
    // The pipe was never opened, so no read waited on a writer that never comes.
    QVERIFY(!watch.wasOpened());
}

void ConnectionWindowTest::pageModeBringsThePageInLoadOrder()
{
    SettingsSandbox sandbox;
    MessageRecorder messages;
    QTemporaryDir dir;
    const QString root = makePageFixture(dir.path());
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    choose(probe(w).VerbindungCombo(), QStringLiteral("Chrome Slow 4G"));
    // The connection is set before page mode is turned on, and the page is dropped last. The page
    // loads with both already in force.
    probe(w).SeiteCheck()->click();
    QVERIFY(probe(w).pageMode());
    const QString page = root + QStringLiteral("/index.html");
    QVERIFY(dropFiles(w, {page}));

    // The page's own files, in the order a browser meets them, the page on top.
    QStringList expected;
    for (const ExpectedFile& file : expectedIndexFiles()) {
        // External URLs and the missing picture do not become rows, so they are left out of the
        // expected list.
        if (!file.path.contains("://") && !file.path.endsWith("missing.png"))
            expected.append(root + QLatin1Char('/') + QString::fromUtf8(file.path));
    }
    QStringList shown;
    for (int row = 0; row < probe(w).listModel()->rowCount(); ++row)
        shown.append(QString::fromUtf8(probe(w).listModel()->fileRow(row).path));
    QCOMPARE(shown, expected);

    // One message for all the page's problems.
    QCOMPARE(messages.messages.size(), 1);
    QVERIFY(messages.messages.first().text.contains(QStringLiteral("missing.png")));

    // The milestones are the report's.
    const QJsonObject report =
        QJsonDocument::fromJson(
            reportOutput({QStringLiteral("--format"), QStringLiteral("json"),
                          QStringLiteral("--profile"), QStringLiteral("Chrome Slow 4G"),
                          QStringLiteral("--page")},
                         QFile::encodeName(page)))
            .object();
    const QJsonObject milestones = report[QStringLiteral("pages")]
                                       .toArray()
                                       .first()
                                       .toObject()[QStringLiteral("milestones")]
                                       .toObject();
    QVERIFY(!milestones.isEmpty());
    // Turns milliseconds into the window's time text. For example, 1,234.6 ms becomes "1.235",
    // padded to "01.235", then "0:00:01,235".
    const auto millis = [](double ms) {
        return QStringLiteral("0:00:%1")
            .arg(ms / 1000.0, 6, 'f', 3, QLatin1Char('0'))
            .replace(QLatin1Char('.'), QLatin1Char(','));
    };
    QCOMPARE(probe(w).GesamtzeitLabel()->text(),
             QStringLiteral("Darstellung möglich nach %1 · Seite geladen nach %2")
                 .arg(millis(milestones[QStringLiteral("first_render_ms")].toDouble()),
                      millis(milestones[QStringLiteral("load_ms")].toDouble())));

    // Each row's bar lies within the page's load but the icon's, which the browser asks for once
    // the page has loaded; all are drawn to one scale. Sorting by it sorts by start.
    QHeaderView* header = probe(w).Liste()->header();
    QVERIFY(!header->isSectionHidden(FileListModel::WaterfallColumn));
    const FileListModel* model = probe(w).listModel();
    // WaterfallBarRole hands the model's bar data to the delegate. The test reads it directly
    // instead of the drawn pixels.
    const auto bar = [model](int row) {
        return model->index(row, FileListModel::WaterfallColumn)
            .data(FileListModel::WaterfallBarRole)
            .value<FileListModel::WaterfallBar>();
    };
    QVERIFY(bar(0).present);
    // The page itself, on row 0, starts at time zero. Every other bar is measured from there.
    QCOMPARE(bar(0).startMs, 0.0);
    for (int row = 0; row < model->rowCount(); ++row) {
        QVERIFY(bar(row).present);
        const bool icon = model->index(row, FileListModel::PathColumn)
                              .data()
                              .toString()
                              .endsWith(QLatin1String("favicon.ico"));
        if (icon)
            QCOMPARE(bar(row).startMs, bar(row).pageLoadMs);
        else
            QVERIFY(bar(row).endMs <= bar(row).pageLoadMs + 1e-6);
        QVERIFY(bar(row).endMs <= bar(row).spanMs + 1e-6);
        // All rows share one span, so their bars are drawn to the same scale.
        QCOMPARE(bar(row).spanMs, bar(0).spanMs);
    }
    // The bar's tooltip starts with its begin time in the window's time format.
    QVERIFY(model->index(1, FileListModel::WaterfallColumn)
                .data(Qt::ToolTipRole)
                .toString()
                .startsWith(QStringLiteral("Beginn 0:00:")));
    // Two clicks on the header sort descending. Rows must then be ordered by falling start time.
    probe(w).clickHeader(FileListModel::WaterfallColumn + 1);
    probe(w).clickHeader(FileListModel::WaterfallColumn + 1);
    QCOMPARE(model->sortOrder(), Qt::DescendingOrder);
    for (int row = 1; row < model->rowCount(); ++row)
        QVERIFY(bar(row - 1).startMs >= bar(row).startMs);
}

void ConnectionWindowTest::columnsInView_data()
{
    QTest::addColumn<QSize>("size");
    // 625 × 406 is one size tried, and 900 pixels wide is the other. All columns must fit in both.
    QTest::newRow("designed") << QSize(625, 406);
    QTest::newRow("wider") << QSize(900, 406);
}

// Run once more by ctest with QT_SCALE_FACTOR=1.5.
void ConnectionWindowTest::columnsInView()
{
    QFETCH(QSize, size);
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    // A deep folder chain and a long file name make the path column want far more room than the
    // window has.
    const QString deep = dir.filePath(QStringLiteral(
        "ein/sehr/tief/verschachtelter/ordner/mit/langen/namen/ueberall/und/noch/mehr"));
    const QString path = makeFile(deep + QStringLiteral("/eine-datei-mit-langem-namen.html"), 5000);
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    w.resize(size);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    choose(probe(w).VerbindungCombo(), QStringLiteral("Chrome Slow 4G"));
    choose(probe(w).KompressionCombo(), QStringLiteral("Brotli"));
    // Transfer and waterfall columns are both turned on, so the most columns are in view at once.
    probe(w).SeiteCheck()->click();
    QVERIFY(dropFiles(w, {path}));
    QVERIFY(waitForTransferSizes(w));
    // Pending layout events are handled so the header's sizes are final before they are measured.
    QCoreApplication::processEvents();

    QHeaderView* header = probe(w).Liste()->header();
    QVERIFY(!header->isSectionHidden(FileListModel::TransferColumn));
    QVERIFY(!header->isSectionHidden(FileListModel::WaterfallColumn));
    const int room = probe(w).Liste()->viewport()->width();
    for (int column = 0; column < header->count(); ++column) {
        // Hidden or zero-width sections take no room and are skipped.
        if (header->isSectionHidden(column) || header->sectionSize(column) == 0)
            continue;
        // Each visible section must start inside the viewport and end within its width.
        QVERIFY2(header->sectionViewportPosition(column) >= 0, qPrintable(QString::number(column)));
        QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <= room,
                 qPrintable(QString::number(column)));
    }
    // A horizontal scroll bar with maximum 0 confirms nothing lies beyond the right edge.
    QCOMPARE(probe(w).Liste()->horizontalScrollBar()->maximum(), 0);
    // The name takes what is left; its full path is in its tooltip.
    QVERIFY(header->sectionSize(FileListModel::PathColumn) > 0);
    QCOMPARE(probe(w).Liste()->textElideMode(), Qt::ElideMiddle);
    // Column 0's tooltip gives the full path, so the middle cut off by eliding can be read there.
    QCOMPARE(probe(w).listModel()->index(0, 0).data(Qt::ToolTipRole).toString(), path);

    // The totals are whole in their label, on one line.
    QLabel* total = probe(w).GesamtzeitLabel();
    QVERIFY(!total->wordWrap());
    // The total label does not wrap, so its text's single-line advance must fit its contents
    // width.
    QVERIFY2(total->fontMetrics().horizontalAdvance(total->text()) <= total->contentsRect().width(),
             qPrintable(total->text()));
}

void ConnectionWindowTest::columnWidthsSurviveARestart()
{
    SettingsSandbox sandbox;
    {
        Form1 w;
        w.Form_Load();
        // Widths of 120 and 90 pixels are set by hand, then the window is closed and destroyed
        // before a second one loads.
        probe(w).Liste()->header()->resizeSection(FileListModel::DateColumn, 120);
        probe(w).Liste()->header()->resizeSection(FileListModel::SizeColumn, 90);
        w.close();
    }
    Form1 w;
    w.Form_Load();
    // The new window must restore both widths from the sandbox's stored settings.
    QCOMPARE(probe(w).Liste()->header()->sectionSize(FileListModel::DateColumn), 120);
    QCOMPARE(probe(w).Liste()->header()->sectionSize(FileListModel::SizeColumn), 90);
}

// "a.css.br" beside "a.css" is what a server sends for a.css: with Brotli chosen it is a.css's
// transfer size and no row of its own, as in the report; with another encoding, or none, it is
// a row again.
void ConnectionWindowTest::precompressedFilesAreTheOriginalsTransferSize()
{
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    writeBytes(site + QStringLiteral("/a.css"), compressibleText(11, 40));
    // A 77-byte a.css.br sits beside a.css. alone.js.br has no original, and sub/a.css lies in
    // another folder.
    makeFile(site + QStringLiteral("/a.css.br"), 77);
    makeFile(site + QStringLiteral("/alone.js.br"), 55);
    makeFile(site + QStringLiteral("/sub/a.css"), 300);
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, {site}));
    const QString packed = site + QStringLiteral("/a.css.br");
    // The four files and the folder "sub".
    QCOMPARE(probe(w).listModel()->rowCount(), 5);

    choose(probe(w).KompressionCombo(), QStringLiteral("Brotli"));
    QVERIFY(waitForTransferSizes(w));
    // With Brotli chosen, a.css.br leaves the list (five rows become four), and a.css takes its 77
    // bytes as transfer size.
    QCOMPARE(rowOf(w, packed), -1);
    QCOMPARE(probe(w).listModel()->rowCount(), 4);
    QCOMPARE(probe(w).listModel()->transferBytes(rowOf(w, site + QStringLiteral("/a.css"))), 77);
    // A packed file without its original, and an original in another folder, are rows as any.
    QVERIFY(rowOf(w, site + QStringLiteral("/alone.js.br")) >= 0);
    // sub/a.css is compressed by computation, since no .br file lies beside it in its own folder.
    QVERIFY(probe(w).listModel()->transferBytes(rowOf(w, site + QStringLiteral("/sub/a.css"))) <
            300);
    // The status bar counts the four remaining rows, all of them selected.
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("4 Dateien, davon 4 ausgewählt"));

    choose(probe(w).KompressionCombo(), QStringLiteral("gzip"));
    QVERIFY(waitForTransferSizes(w));
    QVERIFY(rowOf(w, packed) >= 0);
    // Under gzip, a.css gets a computed size instead of the .br file's 77 bytes, and the .br row
    // comes back.
    QVERIFY(probe(w).listModel()->transferBytes(rowOf(w, site + QStringLiteral("/a.css"))) != 77);
    QCOMPARE(probe(w).listModel()->rowCount(), 5);

    choose(probe(w).KompressionCombo(), QStringLiteral("Brotli"));
    QVERIFY(waitForTransferSizes(w));
    QCOMPARE(rowOf(w, packed), -1);
    choose(probe(w).KompressionCombo(), QStringLiteral("keine"));
    // "keine" needs no computed size, so the packed row returns at once, with no wait.
    QVERIFY(rowOf(w, packed) >= 0);
    QCOMPARE(probe(w).listModel()->rowCount(), 5);

    // Once the list is cleared, nothing taken out comes back.
    choose(probe(w).KompressionCombo(), QStringLiteral("Brotli"));
    QVERIFY(waitForTransferSizes(w));
    QCOMPARE(rowOf(w, packed), -1);
    // Clearing under Brotli empties the list. Choosing "keine" afterwards must not bring the
    // packed file back.
    probe(w).clickButton(0);
    QCOMPARE(probe(w).listModel()->rowCount(), 0);
    choose(probe(w).KompressionCombo(), QStringLiteral("keine"));
    QCOMPARE(rowNames(w), QStringList());
}

// A choice made while the sizes of another are worked out: the window does not wait for the
// worker's files in hand, and what that worker finishes afterwards never reaches the list.
void ConnectionWindowTest::sizesOfAnEarlierChoiceAreNeverShown_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("keine") << "keine";
    QTest::newRow("gzip") << "gzip";
    QTest::newRow("Liste löschen") << "";
}

void ConnectionWindowTest::sizesOfAnEarlierChoiceAreNeverShown()
{
    QFETCH(QString, then);
    SettingsSandbox sandbox;
    MessageRecorder messages;
    QTemporaryDir dir;
    // Large enough that Brotli is still at it when the next choice comes.
    const QString big = dir.filePath(QStringLiteral("gross.html"));
    // 40,000 lines keep Brotli busy long enough for the next choice to arrive while it still runs.
    writeBytes(big, compressibleText(13, 40000));
    writeBytes(dir.filePath(QStringLiteral("klein.css")), compressibleText(3, 40));
    CheckedWindow window;
    Form1& w = window.form;
    w.Form_Load();
    QVERIFY(dropFiles(w, {dir.path()}));
    choose(probe(w).KompressionCombo(), QStringLiteral("Brotli"));
    // An empty row value clears the list instead of choosing another encoding.
    if (then.isEmpty())
        probe(w).clickButton(0);
    else
        choose(probe(w).KompressionCombo(), then);
    QVERIFY(QTest::qWaitFor([&w] { return !probe(w).transferWorkersRunning(); }, 60000));
    // Queued signals of the finished worker are delivered here. A late Brotli result would reach
    // the model now if it were not dropped.
    QCoreApplication::processEvents();

    const FileListModel* model = probe(w).listModel();
    QHeaderView* header = probe(w).Liste()->header();
    // After "keine" or a clear, no transfer sizes may be held and the column stays hidden. Rows
    // are the two files, or none.
    if (then != QLatin1String("gzip")) {
        QVERIFY(!model->hasTransferSizes());
        QVERIFY(header->isSectionHidden(FileListModel::TransferColumn));
        QCOMPARE(model->rowCount(), then.isEmpty() ? 0 : 2);
        return;
    }
    const QHash<QString, ReportRow> report =
        reportRows(reportOutput({QStringLiteral("--format"), QStringLiteral("csv"),
                                 QStringLiteral("--compression"), QStringLiteral("gzip")},
                                QFile::encodeName(dir.path())),
                   dir.path());
    const int row = rowOf(w, big);
    QVERIFY(row >= 0);
    // Under gzip, the big file's size must be gzip's, matching the report, not Brotli's late
    // result.
    QCOMPARE(model->transferBytes(row), report[big].transferBytes);
    QVERIFY(!header->isSectionHidden(FileListModel::TransferColumn));
}

void ConnectionWindowTest::exportEqualsTheReport_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("compression");
    QTest::addColumn<QStringList>("options");
    // A folder inside the site that the user may not list: the report names it among its
    // problems, and so does the window's HTML.
    QTest::addColumn<bool>("unreadableFolder");

    // Each row gives the window's chooser words and the report flags that mean the same. "Brotli"
    // is --compression br, and "keine" passes no compression flag.
    QTest::newRow("WPT 3G, gzip") << "WPT 3G"
                                  << "gzip"
                                  << QStringList{"--profile", "WPT 3G", "--compression", "gzip"}
                                  << false;
    QTest::newRow("Chrome Slow 4G, Brotli beside a precompressed file")
        << "Chrome Slow 4G"
        << "Brotli" << QStringList{"--profile", "Chrome Slow 4G", "--compression", "br"} << false;
    QTest::newRow("the slider's profile, zstd")
        << "Profil am Regler"
        << "zstd" << QStringList{"--compression", "zstd"} << false;
    QTest::newRow("the slider's profile, no compression") << "Profil am Regler"
                                                          << "keine" << QStringList{} << false;
    QTest::newRow("an unreadable folder, gzip")
        << "Profil am Regler"
        << "gzip" << QStringList{"--compression", "gzip"} << true;
}

void ConnectionWindowTest::exportEqualsTheReport()
{
    QFETCH(QString, connection);
    QFETCH(QString, compression);
    QFETCH(QStringList, options);
    QFETCH(bool, unreadableFolder);
    // Root lists a folder of mode 000 all the same: that case runs as an ordinary user.
    if (unreadableFolder && ::geteuid() == 0) {
        QByteArray output;
        QVERIFY2(passesUnprivileged(QStringLiteral("exportEqualsTheReport:") +
                                        QString::fromUtf8(QTest::currentDataTag()),
                                    output),
                 output.constData());
        return;
    }
    SettingsSandbox sandbox;
    MessageRecorder messages;
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    writeBytes(site + QStringLiteral("/index.html"), compressibleText(3, 200));
    writeBytes(site + QStringLiteral("/a.css"), compressibleText(11, 40));
    makeFile(site + QStringLiteral("/a.css.br"), 77);
    makeFile(site + QStringLiteral("/b.png"), 12345);
    const QByteArray locked = QFile::encodeName(site + QStringLiteral("/zu"));
    if (unreadableFolder) {
        writeBytes(site + QStringLiteral("/zu/geheim.html"), compressibleText(5, 20));
        // Mode 0 makes the folder unreadable to its owner. The report must then name it among its
        // problems.
        QCOMPARE(::chmod(locked.constData(), 0), 0);
    }
    // The guard restores 0755 when the test leaves. It is declared after dir, so it runs before
    // QTemporaryDir removes the folder.
    const auto unlock = qScopeGuard([&] {
        if (unreadableFolder)
            ::chmod(locked.constData(), 0755);
    });
    CheckedWindow window;
    Form1& w = window.form;
    QVERIFY(dropFiles(w, {site}));
    choose(probe(w).VerbindungCombo(), connection);
    choose(probe(w).KompressionCombo(), compression);
    QVERIFY(waitForTransferSizes(w));

    for (const QString& format : {QStringLiteral("csv"), QStringLiteral("html")}) {
        const QString target = dir.filePath(QStringLiteral("export.") + format);
        // SaveDialogRecorder answers the save dialog with target. The export thus goes there with
        // no user input.
        SaveDialogRecorder dialog(target);
        (format == QLatin1String("csv") ? probe(w).saveCsvAction() : probe(w).saveHtmlAction())
            ->trigger();
        // No message may appear on export, even with an unreadable folder inside the site.
        QCOMPARE(messages.messages.size(), 0);
        const QByteArray report = reportOutput(
            QStringList{QStringLiteral("--format"), format} + options, QFile::encodeName(site));
        // The export must match the report byte for byte for the same folder and options.
        QCOMPARE(contents(target), report);
        if (format == QLatin1String("html") && !options.isEmpty())
            QVERIFY(report.contains(options[1].toUtf8()));
        if (format == QLatin1String("html") && unreadableFolder)
            QVERIFY2(report.contains("/site/zu&#39; konnte nicht gelesen werden") ||
                         report.contains("/site/zu' konnte nicht gelesen werden"),
                     report.constData());
    }
}

// In page mode each row is of the type its page loads it as ("site.php" as a stylesheet), as in
// the report of the same page; the HTML shows each page with its waterfall and milestones, and
// beside the totals the picture the page names and that is not there.
void ConnectionWindowTest::pageModeExportEqualsTheReport_data()
{
    // One row per export format. Both must match the report run with --page on the same page.
    QTest::addColumn<QString>("format");
    QTest::newRow("CSV") << "csv";
    QTest::newRow("HTML") << "html";
}

void ConnectionWindowTest::pageModeExportEqualsTheReport()
{
    QFETCH(QString, format);
    SettingsSandbox sandbox;
    MessageRecorder messages;
    QTemporaryDir dir;
    const QString root = makePageFixture(dir.path());
    CheckedWindow window;
    Form1& w = window.form;
    // No Form_Load is called before these choices; the window's starting state is used as it
    // comes.
    choose(probe(w).VerbindungCombo(), QStringLiteral("Chrome Slow 4G"));
    choose(probe(w).KompressionCombo(), QStringLiteral("Brotli"));
    probe(w).SeiteCheck()->click();
    const QString page = root + QStringLiteral("/index.html");
    QVERIFY(dropFiles(w, {page}));
    QVERIFY(waitForTransferSizes(w));

    const QString target = dir.filePath(QStringLiteral("export.") + format);
    SaveDialogRecorder dialog(target);
    (format == QLatin1String("csv") ? probe(w).saveCsvAction() : probe(w).saveHtmlAction())
        ->trigger();
    QCOMPARE(contents(target),
             reportOutput({QStringLiteral("--format"), format, QStringLiteral("--profile"),
                           QStringLiteral("Chrome Slow 4G"), QStringLiteral("--compression"),
                           QStringLiteral("br"), QStringLiteral("--page")},
                          QFile::encodeName(page)));
    if (format == QLatin1String("html"))
        QVERIFY(contents(target).contains("img/missing.png"));
}

// QTEST_MAIN creates the application object that the widgets need and runs every slot of the
// class.
QTEST_MAIN(ConnectionWindowTest)
#include "tst_connection_window.moc"
