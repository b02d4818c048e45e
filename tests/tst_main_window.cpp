/*
 * Tests the main window Form1 through the `probe` accessor, with a SettingsSandbox standing in for
 * the stored settings. Most slots create a sandbox, construct a Form1 and call Form_Load, then
 * drive sliders, buttons, keys, file drops and closing, and compare widget texts, geometry and
 * stored keys. Data-driven slots take their rows from the `_data` slot of the same name. Positions
 * and sizes are stored in twips and converted at 15 per pixel, which holds only at the 96 dpi that
 * initTestCase checks. Tests of persistence build a second Form1 against the same sandbox, so it
 * reads what the first one wrote.
 */
#include "core/program/banner_choice.h"
#include "core/rows/file_list_model.h"
#include "test_support.h"
#include "ui/desktop/qt_translations.h"
#include "ui/info_dialog/info_form_freeware.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/clickable_picture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

namespace {

// Twips of the stored position for a pixel position, at the offscreen screen's 96 dpi.
constexpr int TwipsPerPixel = 15;

// Where a centred window's frame lands on the offscreen platform's 800 x 800 screen: the frame
// of 629 x 410 pixels leaves 2565 x 5850 twips; half of each, 1282 and 2925 twips, is 85 and
// 195 pixels.
constexpr QPoint CentredCorner(85, 195);

} // namespace

// QTest runs the private slots in declared order, and each `_data` slot supplies the rows for the
// slot that shares its name.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartWithNothingStored();
    void controlsAsDesigned();
    void listColumns();
    void layoutFollowsTheWindowSize_data();
    void layoutFollowsTheWindowSize();
    void keyColumnsStayThePrograms();
    void transferProfiles_data();
    void transferProfiles();
    void availability_data();
    void availability();
    void slidersStoreEveryAppliedPosition();
    void slidersPositionIsOnDiskOnceTheWindowCloses_data();
    void slidersPositionIsOnDiskOnceTheWindowCloses();
    void startRestoresStoredSliders_data();
    void startRestoresStoredSliders();
    void startPlacesWindow_data();
    void startPlacesWindow();
    void closingStoresPosition_data();
    void closingStoresPosition();
    void startRestoresStoredSizeAndCorner_data();
    void startRestoresStoredSizeAndCorner();
    void closingStoresOuterSize();
    void toolTipsSwitchOnAndOff();
    void clearListShowsEmptyListHint();
    void bannersOpenTheirAddresses();
    void infoOpensOneDialog();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void f1OpensTheHelpLikeTheHelpButton();
    void qtsOwnTextsAreGerman();
    void whatAScreenReaderReads();
};

// Every twip conversion and CentredCorner assume 96 logical dpi, so this check comes first. If it
// fails, the later geometry failures come from the platform and not from the window.
void MainWindowTest::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
}

void MainWindowTest::firstStartWithNothingStored()
{
    // The sandbox is declared before the window, so it is destroyed after it. Whatever the window
    // writes while it is being destroyed still reaches the sandbox.
    SettingsSandbox sandbox;
    Form1 w;
    // The window is shown and filled by Form_Load and not by the constructor, as the isVisible
    // check below shows. Every slot calls Form_Load right after construction.
    w.Form_Load();

    QCOMPARE(w.windowTitle(), QStringLiteral("Ladeuhr"));
    QVERIFY(w.isVisible());
    // With nothing stored, the rate slider starts at position 4 and the availability slider at 90.
    QCOMPARE(probe(w).Regler(0)->value(), 4);
    QCOMPARE(probe(w).ReglerLabel(0)->text(), QStringLiteral("Modem 56 kBit"));
    QCOMPARE(probe(w).Regler(1)->value(), 90);
    QCOMPARE(probe(w).ReglerLabel(1)->text(), QStringLiteral("90 %"));
    // With no stored position the window is centred, as worked out for CentredCorner.
    QCOMPARE(w.pos(), CentredCorner);
    // Buttons 4 and 8 act on marked files, as their tooltips below say, so they start disabled
    // while the list is empty.
    QVERIFY(!probe(w).Btn(4)->isEnabled());
    QVERIFY(!probe(w).Btn(8)->isEnabled());
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("( keine Auswahl )"));
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("0 Dateien, davon 0 ausgewählt"));
    QCOMPARE(probe(w).statusPanel(2)->text(),
             QStringLiteral("Ziehen Sie die zu prüfenden Dateien in die obige Liste ..."));
    QCOMPARE(probe(w).ToolTipCheck()->toolTip(),
             QStringLiteral("Schaltet die automatischen Hinweise ein oder aus"));
    QVERIFY(!probe(w).ToolTipCheck()->isChecked());
    // While the tooltip switch is off, controls such as the Info button have no tooltip. The
    // checkbox keeps its own tooltip, as checked above.
    QVERIFY(probe(w).Btn(5)->toolTip().isEmpty());
    QCOMPARE(probe(w).Progress()->value(), 0);
    // Every start writes both slider keys back.
    QCOMPARE(sandbox.stored(QStringLiteral("Regler0")), QStringLiteral("4"));
    QCOMPARE(sandbox.stored(QStringLiteral("Regler1")), QStringLiteral("90"));
    // Unlike the slider keys, the position is not written at start. Closing writes it, as
    // closingStoresPosition shows.
    QVERIFY(sandbox.stored(QStringLiteral("_Top")).isEmpty());
}

void MainWindowTest::controlsAsDesigned()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();

    // An ampersand marks the mnemonic letter. Indices 6, 7 and 11 have no button, as checked
    // below, so the list skips them.
    const QList<std::pair<int, QString>> captions = {
        {0, QStringLiteral("Liste l&öschen")},   {1, QStringLiteral("Alle aus&wählen")},
        {2, QStringLiteral("&Keine Auswahl")},   {3, QStringLiteral("Ausw. &umkehren")},
        {4, QStringLiteral("Aus&gew. löschen")}, {5, QStringLiteral("&Info")},
        {8, QStringLiteral("&Neuberechnung")},   {9, QStringLiteral("&Ende")},
        {10, QStringLiteral("H&ilfe")}};
    for (const auto& [index, caption] : captions) {
        QVERIFY2(probe(w).Btn(index), qPrintable(caption));
        QCOMPARE(probe(w).Btn(index)->text(), caption);
        // No caption may be cut off by its fixed-size button.
        const QFontMetrics metrics(probe(w).Btn(index)->font());
        QString plain = caption;
        plain.remove(QLatin1Char('&'));
        // The ampersand is removed because it is not drawn. The 8 px leaves room for the button's
        // frame, so a caption 70 px wide needs a button at least 78 px wide.
        QVERIFY2(metrics.horizontalAdvance(plain) + 8 <= probe(w).Btn(index)->width(),
                 qPrintable(caption));
    }
    // Btn returns null for an index that has no button.
    QVERIFY(!probe(w).Btn(6));
    QVERIFY(!probe(w).Btn(7));
    QVERIFY(!probe(w).Btn(11));
    QCOMPARE(probe(w).ToolTipCheck()->text(), QStringLiteral("Autom. Tipps"));
    QCOMPARE(probe(w).Label1(0)->text(), QStringLiteral("Transferrate"));
    QCOMPARE(probe(w).Label1(1)->text(), QStringLiteral("Serververfügbarkeit"));
    QCOMPARE(probe(w).Label1(2)->text(), QStringLiteral("Gesamtladezeit"));
    QCOMPARE(w.findChild<QGroupBox*>(QStringLiteral("Frame1"))->title(),
             QStringLiteral("Liste der zu prüfenden Dateien (Mit der Maus hier hineinziehen... )"));
    QCOMPARE(w.findChild<QGroupBox*>(QStringLiteral("Frame2"))->title(),
             QStringLiteral("Steuerung"));

    // Regler 0 walks the twelve transfer profiles of transferProfiles_data. Regler 1 is
    // availability in percent, and a PageUp moves it by 10.
    QCOMPARE(probe(w).Regler(0)->minimum(), 1);
    QCOMPARE(probe(w).Regler(0)->maximum(), 12);
    QCOMPARE(probe(w).Regler(0)->singleStep(), 1);
    QCOMPARE(probe(w).Regler(0)->pageStep(), 2);
    QCOMPARE(probe(w).Regler(1)->minimum(), 10);
    QCOMPARE(probe(w).Regler(1)->maximum(), 100);
    QCOMPARE(probe(w).Regler(1)->singleStep(), 1);
    QCOMPARE(probe(w).Regler(1)->pageStep(), 10);

    // 9375 x 6090 twips at 15 twips per pixel: the designed size, which is also the smallest.
    QCOMPARE(w.size(), QSize(625, 406));
    // The minimum equals the designed size, so any smaller resize is clamped to 625 x 406 (the
    // "smaller" row of layoutFollowsTheWindowSize).
    QCOMPARE(w.minimumSize(), QSize(625, 406));
    // The maximum is checked only to lie far beyond any screen, so the window can grow freely.
    QVERIFY(w.maximumSize().width() > 4000 && w.maximumSize().height() > 4000);
    // The list gives up two rows' height to the totals and the connection under the sliders.
    QCOMPARE(probe(w).Liste()->geometry(), QRect(8, 16, 601, 173));
}

void MainWindowTest::listColumns()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();

    // There are ten headers: column 4 is untitled, and columns 5 to 7 are the key columns whose
    // names start with "---hidden".
    const QStringList headers = {QStringLiteral("Dateiname"),
                                 QStringLiteral("Größe"),
                                 QStringLiteral("Datum"),
                                 QStringLiteral("Dauer h:mm:ss"),
                                 QString(),
                                 QStringLiteral("---hiddenchange---"),
                                 QStringLiteral("---hiddenfilelen---"),
                                 QStringLiteral("---hiddenladezeit---"),
                                 QStringLiteral("Übertragen"),
                                 QStringLiteral("Verlauf")};
    // The name takes what the figures leave, the untitled column nothing; the key columns are
    // hidden, and so are the columns of compression and page mode until they have values.
    const QList<int> widthsInTwips = {-1, 1175, 2547, 1764};
    // This gives one horizontal alignment per column, in the same order as the headers.
    const QList<Qt::Alignment> alignments = {
        Qt::AlignLeft,    Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignHCenter,
        Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignLeft,  Qt::AlignRight, Qt::AlignLeft};
    const FileListModel* model = probe(w).listModel();
    QCOMPARE(model->columnCount(), 10);
    for (int column = 0; column < 10; ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), headers[column]);
        const auto alignment =
            model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Masking drops any vertical part, so a header aligned AlignRight | AlignVCenter compares
        // equal to AlignRight.
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask, alignments[column]);
        // Only columns 1 to 3 have a fixed width; the -1 of the name column and every index past
        // the list are skipped. For example, 1175 / 15 = 78.33 rounds to 78 px, 2547 / 15 = 169.8
        // to 170 px and 1764 / 15 = 117.6 to 118 px.
        if (column < widthsInTwips.size() && widthsInTwips[column] >= 0)
            QCOMPARE(probe(w).Liste()->header()->sectionSize(column),
                     qRound(widthsInTwips[column] / double(TwipsPerPixel)));
    }
    // Extended selection allows ranges with Shift and single additions with Ctrl, and the
    // select-all, invert and delete-marked buttons work on that selection.
    QCOMPARE(probe(w).Liste()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

void MainWindowTest::layoutFollowsTheWindowSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("designed") << QSize(625, 406);
    QTest::newRow("wider") << QSize(1000, 406);
    QTest::newRow("taller") << QSize(625, 700);
    // The screen is 800 px wide and high, and the frame takes 2 px on each side: 800 - 4 = 796.
    QTest::newRow("maximised on the screen") << QSize(796, 796);
    // The window cannot be made smaller than designed.
    QTest::newRow("smaller") << QSize(400, 300);
}

void MainWindowTest::layoutFollowsTheWindowSize()
{
    QFETCH(QSize, size);

    SettingsSandbox sandbox;
    QTemporaryDir dir;
    Form1 w;
    w.Form_Load();
    // Rows in the list, so that the columns have something to scroll.
    QVERIFY(dropFiles(w, {makeFile(dir.filePath(QStringLiteral("a.html")), 100)}));
    // This finds a child by its object name. A name that is missing gives a null pointer, and
    // calling geometry on it crashes the test rather than failing it.
    const auto geometryOf = [&w](const char* name) {
        return w.findChild<QWidget*>(QLatin1String(name))->geometry();
    };
    // The geometries at the designed size are taken before the resize, as baselines that the
    // checks below translate.
    const QRect designedStatus = probe(w).Status()->geometry();
    const QRect designedFrame2 = geometryOf("Frame2");
    const QRect designedBox = geometryOf("Picture28387763");
    const QRect designedButton = probe(w).Btn(1)->geometry();

    // Asking for 1000 x 406 gives wider = 375 and taller = 0. Asking for 400 x 300 is clamped to
    // 625 x 406, which gives 0 and 0.
    w.resize(size);
    const QSize shown = w.size();
    QCOMPARE(shown, size.expandedTo(QSize(625, 406)));
    const int wider = shown.width() - 625;
    const int taller = shown.height() - 406;

    // The list takes every extra pixel; the buttons stay under it.
    QCOMPARE(probe(w).Liste()->geometry(), QRect(8, 16, 601 + wider, 173 + taller));
    // Frame1 around the list measures 617 x 225 at the designed size and grows by the same amounts
    // as the list.
    QCOMPARE(geometryOf("Frame1").size(), QSize(617 + wider, 225 + taller));
    // The button only moves down, by the extra height.
    QCOMPARE(probe(w).Btn(1)->geometry(), designedButton.translated(0, taller));
    // 188 is the list's designed bottom row: 16 + 173 - 1. Keeping this difference keeps the gap
    // between the list and the buttons the same at every size.
    QCOMPARE(probe(w).Btn(1)->geometry().top() - probe(w).Liste()->geometry().bottom(),
             designedButton.top() - 188);
    // The control frame and the status bar keep their distance to the bottom edge.
    QCOMPARE(geometryOf("Frame2"), designedFrame2.translated(0, taller).adjusted(0, 0, wider, 0));
    QCOMPARE(geometryOf("Picture28387763"), designedBox.translated(wider, 0));
    QCOMPARE(probe(w).Status()->geometry(),
             designedStatus.translated(0, taller).adjusted(0, 0, wider, 0));
    // The status bar's bottom row is the window's last pixel row, so at a height of 700 it is row
    // 699.
    QCOMPARE(probe(w).Status()->geometry().bottom(), shown.height() - 1);

    // At every size, every figure is in view without scrolling sideways: the name gives way.
    QHeaderView* header = probe(w).Liste()->header();
    // Pending events are processed so that the header has applied the new width before its
    // positions are read.
    QCoreApplication::processEvents();
    // The right end of the duration column must fit the viewport. Only then are all figures
    // visible while the name column gives way.
    const int durationEnd = header->sectionPosition(FileListModel::DurationColumn) +
                            header->sectionSize(FileListModel::DurationColumn);
    const int room = probe(w).Liste()->viewport()->width();
    QVERIFY(room >= durationEnd);
    // A maximum of 0 means there is nothing to scroll sideways.
    QCOMPARE(probe(w).Liste()->horizontalScrollBar()->maximum(), 0);
}

void MainWindowTest::keyColumnsStayThePrograms()
{
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    Form1 w;
    w.Form_Load();
    // The first file dropped is the larger one (2514 bytes against 10), so a sort by size has to
    // reorder the rows.
    QVERIFY(dropFiles(w, {makeFile(dir.filePath(QStringLiteral("a.html")), 2514),
                          makeFile(dir.filePath(QStringLiteral("b.html")), 10)}));
    QHeaderView* header = probe(w).Liste()->header();
    for (int column : {FileListModel::ChangeKeyColumn, FileListModel::LengthKeyColumn,
                       FileListModel::LoadTimeKeyColumn})
        QVERIFY(header->isSectionHidden(column));
    // The model has ten columns, and five are hidden (the three keys plus two others), which
    // leaves five visible.
    QCOMPARE(header->count() - header->hiddenSectionCount(), 5);
    // The model keeps the keys for sorting.
    QCOMPARE(probe(w).listModel()->columnCount(), 10);
    // Column 6, the one headed ---hiddenfilelen---, holds the size as eight hex digits: 2514 =
    // 0x9D2, padded to 000009D2.
    QCOMPARE(rowTexts(w, rowOf(w, dir.filePath(QStringLiteral("a.html"))))[6],
             QStringLiteral("000009D2"));

    // A screen reader meets the five columns a user sees, and no key.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(probe(w).Liste());
    // Without a table interface the column and row counts below could not be read, so its absence
    // fails the test at once.
    QVERIFY(list && list->tableInterface());
    QCOMPARE(list->tableInterface()->columnCount(), 5);
    QCOMPARE(list->tableInterface()->rowCount(), 2);
    QStringList read;
    // The children cover header cells and data cells. All their names are collected to show that
    // no key header and no key value is exposed.
    for (int i = 0; i < list->childCount(); ++i) {
        if (QAccessibleInterface* child = list->child(i))
            read.append(child->text(QAccessible::Name));
    }
    QVERIFY2(read.contains(QStringLiteral("Dauer h:mm:ss")), qPrintable(read.join(u'|')));
    for (const QString& text : read) {
        QVERIFY2(!text.startsWith(QStringLiteral("---hidden")), qPrintable(text));
        QVERIFY2(text != QStringLiteral("000009D2"), qPrintable(text));
    }

    // Header clicks sort by the keys as before: "Größe" puts 10 bytes before 2514.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(FileListModel::SizeColumn) + 5, 5));
    QCOMPARE(probe(w).lastSortColumn(), 2);
    // After the sort, the 10-byte b.html is the first row.
    QCOMPARE(probe(w).listModel()->rowText(0), dir.filePath(QStringLiteral("b.html")));
}

// The rows give each slider position with its profile name and its rate in bytes per second.
void MainWindowTest::transferProfiles_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("bytesPerSecond");

    QTest::newRow("1") << 1 << "Modem 14,4 kBit" << 1575.0;
    QTest::newRow("2") << 2 << "Modem 28,8 kBit" << 3150.0;
    QTest::newRow("3") << 3 << "Modem 33,6 kBit" << 3675.0;
    // 5293.75 bytes per second times 8 is 42350, the value that Rate holds for this profile.
    QTest::newRow("4") << 4 << "Modem 56 kBit" << 5293.75;
    QTest::newRow("5") << 5 << "ISDN 56 kBit" << 7000.0;
    QTest::newRow("6") << 6 << "ISDN 64 kBit" << 8000.0;
    QTest::newRow("7") << 7 << "ISDN 2 x 56 kBit" << 14000.0;
    QTest::newRow("8") << 8 << "ISDN 2 x 64 kBit" << 16000.0;
    QTest::newRow("9") << 9 << "DSL 256 kBit" << 32000.0;
    QTest::newRow("10") << 10 << "DSL 512 kBit" << 64000.0;
    QTest::newRow("11") << 11 << "DSL 768 kBit" << 96000.0;
    QTest::newRow("12") << 12 << "DSL 1.536 kBit" << 192000.0;
}

void MainWindowTest::transferProfiles()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(double, bytesPerSecond);

    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    QCOMPARE(probe(w).transferProfile(position).Name, name);
    // Rate is kept in bits per second, hence the factor of 8. rateFactor below is in bytes per
    // second.
    QCOMPARE(double(probe(w).transferProfile(position).Rate), bytesPerSecond * 8);

    // Start from the other end of the scale so that every row really moves the slider.
    probe(w).Regler(0)->setValue(position == 12 ? 1 : 12);
    // The availability is recorded before the move, so the check below proves that the rate slider
    // leaves it alone.
    const float availability = probe(w).availFactor();
    probe(w).Regler(0)->setValue(position);
    QCOMPARE(probe(w).ReglerLabel(0)->text(), name);
    QCOMPARE(double(probe(w).rateFactor()), bytesPerSecond);
    QCOMPARE(probe(w).availFactor(), availability);
}

void MainWindowTest::availability_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("label");

    QTest::newRow("lowest") << 10 << "10 %";
    QTest::newRow("middle") << 55 << "55 %";
    QTest::newRow("highest") << 100 << "100 %";
}

void MainWindowTest::availability()
{
    QFETCH(int, position);
    QFETCH(QString, label);

    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    const float rate = probe(w).rateFactor();
    probe(w).Regler(1)->setValue(position);
    QCOMPARE(probe(w).ReglerLabel(1)->text(), label);
    // The factor is the position divided by 100 as a float, so 55 gives 0.55f.
    QCOMPARE(probe(w).availFactor(), float(position / 100.0));
    // Moving the availability slider leaves the rate untouched.
    QCOMPARE(probe(w).rateFactor(), rate);
    // The download speed of the edge case: 5293.75 * 0.9 = 4764.375.
    probe(w).Regler(1)->setValue(90);
    QCOMPARE(probe(w).rateFactor() * probe(w).availFactor(), 4764.375f);
}

void MainWindowTest::slidersStoreEveryAppliedPosition()
{
    SettingsSandbox sandbox;
    {
        Form1 w;
        w.Form_Load();
        // Each step reaches the store, not only the end: every key press applies.
        for (int position : {5, 6}) {
            // From the default position 4, Right steps to 5 and then to 6.
            QTest::keyClick(probe(w).Regler(0), Qt::Key_Right);
            QCOMPARE(probe(w).Regler(0)->value(), position);
            QCOMPARE(sandbox.stored(QStringLiteral("Regler0")), QString::number(position));
        }
        // setValue goes through the same path as a key press, so the store sees 9 right away.
        probe(w).Regler(0)->setValue(9);
        QCOMPARE(sandbox.stored(QStringLiteral("Regler0")), QStringLiteral("9"));
        // From the default of 90, one PageUp of 10 reaches the maximum of 100.
        QTest::keyClick(probe(w).Regler(1), Qt::Key_PageUp);
        QCOMPARE(sandbox.stored(QStringLiteral("Regler1")), QStringLiteral("100"));
        // An empty list is not recalculated: the totals keep their texts.
        QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("( keine Auswahl )"));
    }
    // The same sandbox is still alive, so this window starts from the values the first one stored.
    Form1 restarted;
    restarted.Form_Load();
    QCOMPARE(probe(restarted).Regler(0)->value(), 9);
    // By the profile table, position 9 is "DSL 256 kBit".
    QCOMPARE(probe(restarted).ReglerLabel(0)->text(), QStringLiteral("DSL 256 kBit"));
    QCOMPARE(probe(restarted).Regler(1)->value(), 100);
}

// The sliders and the choices beside them are held for a quiet moment, so that no click waits
// for the disk; closing the window writes what is held.
void MainWindowTest::slidersPositionIsOnDiskOnceTheWindowCloses_data()
{
    // `control` selects the branch below, and `lines` holds byte fragments that must appear in the
    // settings file once the window has closed.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("both sliders") << "sliders" << QByteArrayList{"Regler0=9\n", "Regler1=55\n"};
    QTest::newRow("Verbindung") << "Verbindung" << QByteArrayList{"Verbindung=Chrome Slow 4G\n"};
    QTest::newRow("Kompression") << "Kompression" << QByteArrayList{"Kompression=zstd\n"};
    QTest::newRow("Als Seite messen") << "SeiteCheck" << QByteArrayList{"AlsSeite=1\n"};
    // The width is matched with a comma on each side, so that a longer number such as 1234 cannot
    // match.
    QTest::newRow("a column's width") << "Spaltenbreite" << QByteArrayList{",123,"};
}

void MainWindowTest::slidersPositionIsOnDiskOnceTheWindowCloses()
{
    QFETCH(QString, control);
    QFETCH(QByteArrayList, lines);

    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    // The window is shown so that closing it below goes through the normal close.
    w.show();
    // Read from the file itself: the store's own reading would write what it holds first.
    const auto content = [&sandbox] {
        QFile file(sandbox.filePath());
        // A file that is missing or cannot be opened reads as empty, so the checks before closing
        // pass when nothing has been written yet.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    if (control == QLatin1String("sliders")) {
        probe(w).Regler(0)->setValue(9);
        probe(w).Regler(1)->setValue(55);
    } else if (control == QLatin1String("Verbindung")) {
        probe(w).VerbindungCombo()->setCurrentIndex(
            probe(w).VerbindungCombo()->findText(QStringLiteral("Chrome Slow 4G")));
    } else if (control == QLatin1String("Kompression")) {
        probe(w).KompressionCombo()->setCurrentIndex(
            probe(w).KompressionCombo()->findText(QStringLiteral("zstd")));
    } else if (control == QLatin1String("SeiteCheck")) {
        probe(w).SeiteCheck()->click();
    } else {
        // Resizing a header section counts as changing a column's width.
        probe(w).Liste()->header()->resizeSection(FileListModel::DateColumn, 123);
    }
    // No turn of the event loop since the choice: the click has not waited for the disk.
    for (const QByteArray& line : lines)
        QVERIFY2(!content().contains(line), content().constData());
    // Closing writes everything held, so every fragment must now be in the file.
    w.close();
    for (const QByteArray& line : lines)
        QVERIFY2(content().contains(line), content().constData());
}

void MainWindowTest::startRestoresStoredSliders_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("availability");
    QTest::addColumn<QString>("rateLabel");
    QTest::addColumn<QString>("availabilityLabel");

    // The rows give stored texts for both sliders and the labels expected at start. A position
    // outside 1–12 or 10–100, or a text that is not a number, falls back to the defaults "Modem 56
    // kBit" and "90 %".
    QTest::newRow("valid") << "12"
                           << "100"
                           << "DSL 1.536 kBit"
                           << "100 %";
    QTest::newRow("out of range") << "13"
                                  << "101"
                                  << "Modem 56 kBit"
                                  << "90 %";
    QTest::newRow("below range") << "0"
                                 << "9"
                                 << "Modem 56 kBit"
                                 << "90 %";
    QTest::newRow("text") << "DSL"
                          << "viel"
                          << "Modem 56 kBit"
                          << "90 %";
    // A stored 9.6 ends at position 10 ("DSL 512 kBit"), and 10.5 ends at 10 %.
    QTest::newRow("fractions") << "9.6"
                               << "10.5"
                               << "DSL 512 kBit"
                               << "10 %";
    // The leading blank is accepted, so " 12" restores 12. "1e3" reads as 1000, which is out of
    // range, so availability falls back to 90.
    QTest::newRow("leading blank and exponent") << " 12"
                                                << "1e3"
                                                << "DSL 1.536 kBit"
                                                << "90 %";
}

void MainWindowTest::startRestoresStoredSliders()
{
    QFETCH(QString, rate);
    QFETCH(QString, availability);
    QFETCH(QString, rateLabel);
    QFETCH(QString, availabilityLabel);

    SettingsSandbox sandbox;
    // The values are stored before the window is constructed, so that Form_Load reads them.
    sandbox.store(QStringLiteral("Regler0"), rate);
    sandbox.store(QStringLiteral("Regler1"), availability);
    Form1 w;
    w.Form_Load();
    QCOMPARE(probe(w).ReglerLabel(0)->text(), rateLabel);
    QCOMPARE(probe(w).ReglerLabel(1)->text(), availabilityLabel);
    // What was read is written back as a valid position.
    QCOMPARE(sandbox.stored(QStringLiteral("Regler0")),
             QString::number(probe(w).Regler(0)->value()));
    QCOMPARE(sandbox.stored(QStringLiteral("Regler1")),
             QString::number(probe(w).Regler(1)->value()));
}

void MainWindowTest::startPlacesWindow_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QPoint>("expected"); // pixels, when not centred

    // The primary screen's size is read here, so the edge rows follow the screen actually in use.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QString screenWidthTwips = QString::number(screen.width() * TwipsPerPixel);
    // This is 15 twips, one pixel, less than the screen width: 11985 on an 800 px screen.
    const QString oneTwipLess = QString::number(screen.width() * TwipsPerPixel - 15);

    // 1500 twips / 15 = 100 px for both coordinates.
    QTest::newRow("stored position") << "1500"
                                     << "1500" << false << QPoint(100, 100);
    // A zero top counts as nothing stored, so the window is centred.
    QTest::newRow("top 0") << "0"
                           << "3000" << true << QPoint();
    QTest::newRow("left 0") << "1500"
                            << "0" << true << QPoint();
    // These are negative coordinates far off the screen, so the window is centred.
    QTest::newRow("minimised") << "-32000"
                               << "-32000" << true << QPoint();
    // 800 px × 15 = 12000 twips. A left edge at the screen's edge leaves the window unseen, so it
    // is centred.
    QTest::newRow("left at screen width") << "1500" << screenWidthTwips << true << QPoint();
    // Taken, and then moved back just far enough to show the whole window.
    QTest::newRow("left one pixel less")
        << "1500" << oneTwipLess << false << QPoint(screen.width() - 629, 100);
    QTest::newRow("top not a number") << "oben"
                                      << "3000" << true << QPoint();
    QTest::newRow("left empty") << "1500"
                                << "" << true << QPoint();
}

void MainWindowTest::startPlacesWindow()
{
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(bool, centred);
    QFETCH(QPoint, expected);

    SettingsSandbox sandbox;
    sandbox.store(QStringLiteral("_Top"), top);
    sandbox.store(QStringLiteral("_Left"), left);
    Form1 w;
    w.Form_Load();
    // Centred rows are compared with CentredCorner; the others with their expected point.
    QCOMPARE(w.pos(), centred ? CentredCorner : expected);
    // Placement reads but never rewrites the stored keys.
    QCOMPARE(sandbox.stored(QStringLiteral("_Top")), top);
}

void MainWindowTest::closingStoresPosition_data()
{
    QTest::addColumn<bool>("throughEndButton");
    QTest::newRow("Ende") << true;
    QTest::newRow("close box") << false;
}

void MainWindowTest::closingStoresPosition()
{
    QFETCH(bool, throughEndButton);

    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    // 123, 45 px become 1845 and 675 twips when the window closes.
    w.move(123, 45);
    // The Ende button and the close box must both reach the code that writes the position.
    if (throughEndButton)
        QTest::mouseClick(probe(w).Btn(9), Qt::LeftButton);
    else
        QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(sandbox.stored(QStringLiteral("_Top")), QString::number(45 * TwipsPerPixel));
    QCOMPARE(sandbox.stored(QStringLiteral("_Left")), QString::number(123 * TwipsPerPixel));

    Form1 restarted;
    restarted.Form_Load();
    // The stored twips convert back to exactly the same pixels.
    QCOMPARE(restarted.pos(), QPoint(123, 45));
}

void MainWindowTest::startRestoresStoredSizeAndCorner_data()
{
    // The offscreen screen is 800 x 800 pixels, all of it available; its frame adds 2 pixels
    // on every side.
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("corner");

    QTest::newRow("nothing stored") << ""
                                    << ""
                                    << ""
                                    << "" << QSize(625, 406) << CentredCorner;
    // 10500 and 7500 twips are 700 x 500 px outside; minus 4 px of frame that is 696 x 496 inside.
    // 1500 and 750 twips give the corner 100, 50.
    QTest::newRow("stored size and corner") << "10500"
                                            << "7500"
                                            << "1500"
                                            << "750" << QSize(696, 496) << QPoint(100, 50);
    // A size that is not a number drops both dimensions, although the height 9000 would be valid.
    // The corner still applies.
    QTest::newRow("size not a number") << "breit"
                                       << "9000"
                                       << "1500"
                                       << "750" << QSize(625, 406) << QPoint(100, 50);
    QTest::newRow("size zero") << "0"
                               << "0"
                               << "1500"
                               << "750" << QSize(625, 406) << QPoint(100, 50);
    // 3000 twips is 200 px, below the minimum, so the designed size is used.
    QTest::newRow("smaller than designed") << "3000"
                                           << "3000"
                                           << "1500"
                                           << "750" << QSize(625, 406) << QPoint(100, 50);
    // 30000 twips is 2000 px and 1e14 is huge. Both are clamped to 796 px, and the corner moves to
    // 0, 0 so that the frame fits.
    QTest::newRow("larger than the screen, kept in view")
        << "30000"
        << "1e14"
        << "1500"
        << "750" << QSize(796, 796) << QPoint(0, 0);
    // A corner from a larger screen: the window moves just far enough to be seen whole.
    QTest::newRow("corner from a larger screen")
        << ""
        << ""
        << "9000"
        << "6000" << QSize(625, 406) << QPoint(800 - 629, 800 - 410);
    // The left edge 4500 twips is 300 px, and 300 + 700 passes 800. The window moves to 800 - 700
    // = 100, and the top of 50 is kept.
    QTest::newRow("right edge out only") << "10500"
                                         << "7500"
                                         << "4500"
                                         << "750" << QSize(696, 496) << QPoint(100, 50);
    // 13500 and 12000 twips are 900 and 800 px, a corner off the screen, so the window is centred.
    // In the row before, the corner lay on the screen and was only shifted.
    QTest::newRow("corner out of range is centred") << ""
                                                    << ""
                                                    << "13500"
                                                    << "12000" << QSize(625, 406) << CentredCorner;
}

void MainWindowTest::startRestoresStoredSizeAndCorner()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QSize, size);
    QFETCH(QPoint, corner);

    SettingsSandbox sandbox;
    const QList<std::pair<const char*, QString>> stored = {
        {"_Width", width}, {"_Height", height}, {"_Left", left}, {"_Top", top}};
    // Empty values are skipped, so the "nothing stored" row really has no keys.
    for (const auto& [key, value] : stored) {
        if (!value.isEmpty())
            sandbox.store(QLatin1String(key), value);
    }
    Form1 w;
    w.Form_Load();
    QCOMPARE(w.size(), size);
    QCOMPARE(w.pos(), corner);
    // Whatever was stored, the whole frame, border included, lies in the screen's available area.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(w.frameGeometry()));
}

void MainWindowTest::closingStoresOuterSize()
{
    SettingsSandbox sandbox;
    {
        Form1 w;
        w.Form_Load();
        // 700 x 500 inside is 704 x 504 outside, which is 10560 x 7560 twips.
        w.resize(700, 500);
        QVERIFY(w.close());
    }
    // The outer size, frame included, in twips.
    QCOMPARE(sandbox.stored(QStringLiteral("_Width")), QString::number(704 * TwipsPerPixel));
    QCOMPARE(sandbox.stored(QStringLiteral("_Height")), QString::number(504 * TwipsPerPixel));

    Form1 restarted;
    restarted.Form_Load();
    // The restart turns the outer size back into the same inner 700 x 500.
    QCOMPARE(restarted.size(), QSize(700, 500));
}

void MainWindowTest::toolTipsSwitchOnAndOff()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();

    // Each control is paired with the tooltip it must show while the switch is on.
    const QList<std::pair<QWidget*, QString>> tips = {
        {probe(w).Liste(),
         QStringLiteral("Ziehen Sie die Namen der zu prüfenden Dateien in diese Liste")},
        {probe(w).Btn(0), QStringLiteral("Löscht alle Dateinamen aus der obenstehenden Liste")},
        {probe(w).Btn(1), QStringLiteral("Markiert alle Dateien in der Liste als ausgewählt")},
        {probe(w).Btn(2), QStringLiteral("Löscht alle Dateimarkierungen")},
        {probe(w).Btn(3), QStringLiteral("Kehrt die aktuelle Dateiauswahl um")},
        {probe(w).Btn(4),
         QStringLiteral("Löscht alle markierten Dateinamen aus der obenstehenden Liste")},
        {probe(w).Btn(8),
         QStringLiteral("Startet die Bearbeitung aller markierten Dateien in der Liste")},
        {probe(w).Btn(9), QStringLiteral("Beendet das Programm")},
        {probe(w).Btn(5), QStringLiteral("Gibt Zusatzinfos über das Programm")},
        {probe(w).Btn(10), QStringLiteral("Startet die Online-Hilfe")},
        {probe(w).Progress(), QStringLiteral("Zeigt den aktuellen Verarbeitungsstand an")},
        {probe(w).statusPanel(1), QStringLiteral("Kleine Statistik über die Dateien in der Liste")},
        {probe(w).statusPanel(2), QStringLiteral("Programmstatus und Hinweise für den Anwender")}};
    const QString checkTip = QStringLiteral("Schaltet die automatischen Hinweise ein oder aus");
    const QString makerTip = QStringLiteral(
        "Klicken Sie hier, um noch mehr interessante VELMORA-Programme kennenzulernen ...");
    const QString magazineTip =
        QStringLiteral("Klicken Sie hier für die neuesten Infos des Klickfalter-Magazins!");

    // At start the switch is off, so no listed control has a tooltip.
    for (const auto& [control, tip] : tips)
        QVERIFY2(control->toolTip().isEmpty(), qPrintable(tip));

    // A real mouse click is used, so the switch reacts to a toggle by the user.
    QTest::mouseClick(probe(w).ToolTipCheck(), Qt::LeftButton);
    QVERIFY(probe(w).ToolTipCheck()->isChecked());
    for (const auto& [control, tip] : tips)
        QCOMPARE(control->toolTip(), tip);

    QTest::mouseClick(probe(w).ToolTipCheck(), Qt::LeftButton);
    QVERIFY(!probe(w).ToolTipCheck()->isChecked());
    for (const auto& [control, tip] : tips)
        QVERIFY2(control->toolTip().isEmpty(), qPrintable(tip));
    // Outside the switch's reach.
    QCOMPARE(probe(w).ToolTipCheck()->toolTip(), checkTip);
    QCOMPARE(probe(w).Image1()->toolTip(), makerTip);
    QCOMPARE(probe(w).Image2()->toolTip(), magazineTip);
}

void MainWindowTest::clearListShowsEmptyListHint()
{
    SettingsSandbox sandbox;
    QTemporaryDir folder;
    Form1 w;
    w.Form_Load();
    const QString emptyHint =
        QStringLiteral("Ziehen Sie die zu prüfenden Dateien in die obige Liste ...");

    // Even on an empty list the hint comes back and the list is recalculated.
    probe(w).showHint(QStringLiteral("Eintragung beendet"));
    QTest::mouseClick(probe(w).Btn(0), Qt::LeftButton);
    QCOMPARE(probe(w).statusPanel(2)->text(), emptyHint);
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("0 Dateien, davon 0 ausgewählt"));

    // The drop replaces the hint with "Eintragung beendet", as the check below shows. The return
    // value is not checked here.
    dropFiles(w, {makeFile(folder.filePath(QStringLiteral("a.htm")), 100),
                  makeFile(folder.filePath(QStringLiteral("b.gif")), 200)});
    QCOMPARE(probe(w).listModel()->rowCount(), 2);
    QCOMPARE(probe(w).statusPanel(2)->text(), QStringLiteral("Eintragung beendet"));
    QTest::mouseClick(probe(w).Btn(0), Qt::LeftButton);
    // Clearing also resets the counts, the total and button 4, the same as a fresh start.
    QCOMPARE(probe(w).listModel()->rowCount(), 0);
    QCOMPARE(probe(w).statusPanel(2)->text(), emptyHint);
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("0 Dateien, davon 0 ausgewählt"));
    QCOMPARE(probe(w).GesamtzeitLabel()->text(), QStringLiteral("( keine Auswahl )"));
    QVERIFY(!probe(w).Btn(4)->isEnabled());

    // Deleting every row through the selection leaves the hint alone.
    dropFiles(w, {folder.filePath(QStringLiteral("a.htm"))});
    QTest::mouseClick(probe(w).Btn(1), Qt::LeftButton);
    // Select all, then delete the marked rows. This empties the list without the clear button, and
    // the hint stays as it was.
    QTest::mouseClick(probe(w).Btn(4), Qt::LeftButton);
    QCOMPARE(probe(w).listModel()->rowCount(), 0);
    QCOMPARE(probe(w).statusPanel(2)->text(), QStringLiteral("Eintragung beendet"));
}

void MainWindowTest::bannersOpenTheirAddresses()
{
    SettingsSandbox sandbox;
    // opened.urls collects every address the window opens while the recorder exists.
    OpenRecorder opened;
    Form1 w;
    w.Form_Load();

    const QUrl maker(QStringLiteral("https://www.velmora.example"));
    const QUrl magazine(QStringLiteral("https://www.klickfalter-magazin.example"));
    // Which banner shows depends on the test program's age; a fresh build shows the magazine's
    // in the maker's place.
    if (showsMakerBanner(programFileTime(), QDateTime::currentDateTime())) {
        QVERIFY(!probe(w).Image1()->isHidden());
        QVERIFY(probe(w).Image2()->isHidden());
        QTest::mouseClick(probe(w).Image1(), Qt::LeftButton);
        QCOMPARE(opened.urls, QList<QUrl>{maker});
    } else {
        QVERIFY(probe(w).Image1()->isHidden());
        QVERIFY(!probe(w).Image2()->isHidden());
        // The magazine banner takes the maker banner's place exactly.
        QCOMPARE(probe(w).Image2()->geometry(), probe(w).Image1()->geometry());
        QTest::mouseClick(probe(w).Image2(), Qt::LeftButton);
        QCOMPARE(opened.urls, QList<QUrl>{magazine});
    }

    opened.urls.clear();
    // The hidden banner is clicked through the probe, so each picture's address can be checked
    // whatever the banner choice was.
    probe(w).clickPicture(probe(w).Image1());
    probe(w).clickPicture(probe(w).Image2());
    QCOMPARE(opened.urls, (QList<QUrl>{maker, magazine}));
}

void MainWindowTest::infoOpensOneDialog()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();

    QTest::mouseClick(probe(w).Btn(5), Qt::LeftButton);
    // The dialog is reached through a static instance() and not through a pointer the window hands
    // out.
    InfoFormFreeware* first = InfoFormFreeware::instance();
    QVERIFY(first);
    QTest::mouseClick(probe(w).Btn(5), Qt::LeftButton);
    QCOMPARE(InfoFormFreeware::instance(), first);
    // Only top-level widgets of the dialog's type are counted. A second click must not add a
    // second one.
    int dialogs = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        dialogs += qobject_cast<InfoFormFreeware*>(widget) != nullptr;
    QCOMPARE(dialogs, 1);
    // The dialog has no parent, so closing the main window does not take it along.
    QVERIFY(!first->parentWidget());

    // It outlives the main window.
    w.close();
    QVERIFY(first->isVisible());
    first->close();
    // Deferred deletions are flushed, so the closed dialog is destroyed. After that, instance()
    // reports none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!InfoFormFreeware::instance());
}

void MainWindowTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

void MainWindowTest::enterPressesTheFocusedButton()
{
    QFETCH(int, key);
    SettingsSandbox sandbox;
    QTemporaryDir folder;
    CheckedWindow checked;
    Form1& w = checked.form;
    w.Form_Load();
    QVERIFY(dropFiles(w, {makeFile(folder.filePath(QStringLiteral("a.html")), 10),
                          makeFile(folder.filePath(QStringLiteral("b.html")), 20)}));

    // Button 2 ("Keine Auswahl") clears the selection, so 0 of 2 are selected. Then button 1
    // selects both.
    QTest::keyClick(probe(w).Btn(2), Qt::Key(key));
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("2 Dateien, davon 0 ausgewählt"));
    QTest::keyClick(probe(w).Btn(1), Qt::Key(key));
    QCOMPARE(probe(w).statusPanel(1)->text(), QStringLiteral("2 Dateien, davon 2 ausgewählt"));
    // Enter on the list does not press some default button instead.
    QTest::keyClick(probe(w).Liste(), Qt::Key(key));
    QCOMPARE(probe(w).listModel()->rowCount(), 2);
    // None of the nine buttons is a default button, which is why Enter on the list presses
    // nothing.
    for (int index : {0, 1, 2, 3, 4, 5, 8, 9, 10})
        QVERIFY(!probe(w).Btn(index)->isDefault());
}

void MainWindowTest::f1OpensTheHelpLikeTheHelpButton()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    // The window must be active to receive the F1 key sent below.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    OpenRecorder opened;
    MessageRecorder answered;
    // The help opens either an address or a message, so exactly one of the two counts goes up.
    probe(w).Btn(10)->click();
    const QList<QUrl> byButton = opened.urls;
    const int messagesByButton = int(answered.messages.size());
    QVERIFY(byButton.size() + messagesByButton == 1);

    // F1 must repeat the button's outcome: twice as many entries, and the same addresses in the
    // second half.
    QTest::keyClick(&w, Qt::Key_F1);
    QCOMPARE(opened.urls.size(), 2 * byButton.size());
    QCOMPARE(opened.urls.mid(byButton.size()), byButton);
    QCOMPARE(int(answered.messages.size()), 2 * messagesByButton);
}

void MainWindowTest::qtsOwnTextsAreGerman()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // This test skips rather than fails when the translations are not installed.
    if (!QFile::exists(folder + QStringLiteral("/qtbase_de.qm")))
        QSKIP("Qt's German translations (qt6-translations-l10n) are not installed");
    // installQtTranslations must succeed before Qt's own texts are looked up in German.
    QVERIFY(installQtTranslations(*QCoreApplication::instance()));
    // The scroll bar's context menu and a standard button.
    QCOMPARE(QCoreApplication::translate("QScrollBar", "Scroll here"),
             QStringLiteral("Hierher scrollen"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

void MainWindowTest::whatAScreenReaderReads()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    // A widget without an accessible interface reads as an empty string, so the comparison fails
    // instead of the test crashing.
    const auto read = [](QWidget* widget, QAccessible::Text part) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(part) : QString();
    };
    QCOMPARE(read(probe(w).Progress(), QAccessible::Name), QStringLiteral("Fortschritt"));
    QCOMPARE(read(probe(w).Status(), QAccessible::Name), QStringLiteral("Statusleiste"));
    // The sliders are read with what they stand for, not as bare positions.
    probe(w).Regler(0)->setValue(1);
    QCOMPARE(read(probe(w).Regler(0), QAccessible::Name), QStringLiteral("Transferrate"));
    QCOMPARE(read(probe(w).Regler(0), QAccessible::Description), QStringLiteral("Modem 14,4 kBit"));
    probe(w).Regler(1)->setValue(55);
    QCOMPARE(read(probe(w).Regler(1), QAccessible::Description), QStringLiteral("55 %"));

    // The about text itself, version and sentences, not a fixed name in its place.
    InfoFormFreeware* dialog = InfoFormFreeware::showInstance();
    const QString aboutText = read(dialog->Label(), QAccessible::Name);
    dialog->close();
    QVERIFY2(aboutText.startsWith(QStringLiteral("Ladeuhr (V")), qPrintable(aboutText));
    QVERIFY2(aboutText.contains(QStringLiteral("Anregungen")), qPrintable(aboutText));
}

// QTEST_MAIN creates the application object and runs every slot of MainWindowTest.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
