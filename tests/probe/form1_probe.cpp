/*
 * Implements Form1Probe, a test-side view of the main window. Each control accessor looks up a
 * child of the window by object name with findChild. The click helpers drive those controls with
 * QTest mouse events or the list's own signal. The remaining readers return Form1's members and
 * methods directly. The wait functions poll those readers with QTest::qWaitFor for up to WaitMs. A
 * probe holds only a reference to the window, so it is cheap to create and is valid only while
 * that window lives.
 */
#include "form1_probe.h"

#include "core/rows/file_list_model.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/clickable_picture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>

namespace {

// One minute. qWaitFor keeps processing events while it polls, so the results the worker threads
// post back are delivered during a wait.
constexpr int WaitMs = 60000;

// findChild searches all descendants and gives nullptr when no child has that name and type;
// callers pass that nullptr on.
template <typename Widget> Widget* named(const Form1& window, const QString& name)
{
    return window.findChild<Widget*>(name);
}

} // namespace

Form1Probe::Form1Probe(Form1& window)
    : window_(window)
{}

Form1Probe probe(Form1& window)
{
    return Form1Probe(window);
}

Form1Probe probe(const Form1& window)
{
    // Every reading function of the probe is const; only the commands change the window.
    return Form1Probe(const_cast<Form1&>(window));
}

// The index is appended to the name: Btn(4) looks for "Btn4", and Btn(6) finds nothing.
QPushButton* Form1Probe::Btn(int index) const
{
    return named<QPushButton>(window_, QStringLiteral("Btn%1").arg(index));
}

QSlider* Form1Probe::Regler(int index) const
{
    return named<QSlider>(window_, QStringLiteral("Regler%1").arg(index));
}

QLabel* Form1Probe::ReglerLabel(int index) const
{
    return named<QLabel>(window_, QStringLiteral("ReglerLabel%1").arg(index));
}

// The name has an underscore: Label1(2) looks for "Label1_2".
QLabel* Form1Probe::Label1(int index) const
{
    return named<QLabel>(window_, QStringLiteral("Label1_%1").arg(index));
}

QLabel* Form1Probe::GesamtzeitLabel() const
{
    return named<QLabel>(window_, QStringLiteral("GesamtzeitLabel"));
}

QProgressBar* Form1Probe::Progress() const
{
    return named<QProgressBar>(window_, QStringLiteral("Progress"));
}

QCheckBox* Form1Probe::ToolTipCheck() const
{
    return named<QCheckBox>(window_, QStringLiteral("ToolTipCheck"));
}

QComboBox* Form1Probe::VerbindungCombo() const
{
    return named<QComboBox>(window_, QStringLiteral("Verbindung"));
}

QComboBox* Form1Probe::KompressionCombo() const
{
    return named<QComboBox>(window_, QStringLiteral("Kompression"));
}

QCheckBox* Form1Probe::SeiteCheck() const
{
    return named<QCheckBox>(window_, QStringLiteral("SeiteCheck"));
}

ListeView* Form1Probe::Liste() const
{
    return named<ListeView>(window_, QStringLiteral("Liste"));
}

// qobject_cast gives nullptr if the view's model is of another class.
FileListModel* Form1Probe::listModel() const
{
    return qobject_cast<FileListModel*>(Liste()->model());
}

QStatusBar* Form1Probe::Status() const
{
    return named<QStatusBar>(window_, QStringLiteral("Status"));
}

QLabel* Form1Probe::statusPanel(int panel) const
{
    return named<QLabel>(window_, QStringLiteral("StatusPanel%1").arg(panel));
}

ClickablePicture* Form1Probe::Image1() const
{
    return named<ClickablePicture>(window_, QStringLiteral("Image1"));
}

ClickablePicture* Form1Probe::Image2() const
{
    return named<ClickablePicture>(window_, QStringLiteral("Image2"));
}

QAction* Form1Probe::saveCsvAction() const
{
    return named<QAction>(window_, QStringLiteral("SaveCsvAction"));
}

QAction* Form1Probe::saveHtmlAction() const
{
    return named<QAction>(window_, QStringLiteral("SaveHtmlAction"));
}

// On a missing button QVERIFY records a failure and returns from this function before any click.
void Form1Probe::clickButton(int index) const
{
    QPushButton* button = Btn(index);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The window counts columns from 1 and the header counts sections from 0. With a first section at
// 0 that is 200 pixels wide, clickHeader(1) clicks at x = 0 + 200/2 = 100, halfway down the
// header. The click goes to the viewport, where section positions are measured.
void Form1Probe::clickHeader(int column) const
{
    QHeaderView* header = Liste()->header();
    const int section = column - 1;
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

void Form1Probe::clickList() const
{
    // The view reports a click once it has handled the mouse, which may have changed the
    // selection; a test sets the selection first and then only needs the report.
    emit Liste()->listClicked();
}

// Clicks at the picture's centre in its own coordinates.
void Form1Probe::clickPicture(ClickablePicture* picture) const
{
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, picture->rect().center());
}

void Form1Probe::recalculate() const
{
    window_.ChkSituation();
}

void Form1Probe::showHint(const QString& text) const
{
    window_.UserInfo(text);
}

// Set while a drop's intake runs on another thread.
bool Form1Probe::intakeRunning() const
{
    return window_.intakeRunning_;
}

bool Form1Probe::waitForIntake() const
{
    return QTest::qWaitFor([this] { return !intakeRunning(); }, WaitMs);
}

// A pending fresh read is held in freshFacts_ until its result is taken.
bool Form1Probe::recalculationPending() const
{
    return window_.freshFacts_ != nullptr;
}

bool Form1Probe::waitForRecalculation() const
{
    return QTest::qWaitFor([this] { return !recalculationPending(); }, WaitMs);
}

bool Form1Probe::transferSizesPending() const
{
    return window_.rowTransfers_ != nullptr;
}

// Cancelled workers stay in cancelledTransfers_ until they end, so this can be true while
// transferSizesPending() is false.
bool Form1Probe::transferWorkersRunning() const
{
    return window_.rowTransfers_ != nullptr || !window_.cancelledTransfers_.empty();
}

// 0 before any cache exists.
qsizetype Form1Probe::keptTransferSizes() const
{
    return window_.transferCache_ ? window_.transferCache_->size() : 0;
}

bool Form1Probe::waitForTransferSizes() const
{
    return QTest::qWaitFor([this] { return !transferSizesPending(); }, WaitMs);
}

const TransferProfile& Form1Probe::transferProfile(int number) const
{
    return window_.transferProfile(number);
}

float Form1Probe::rateFactor() const
{
    return window_.RateFactor;
}

float Form1Probe::availFactor() const
{
    return window_.AvailFactor;
}

const ConnectionPreset* Form1Probe::connectionPreset() const
{
    return window_.preset_;
}

bool Form1Probe::pageMode() const
{
    return window_.pageMode_;
}

float Form1Probe::downloadBytesPerSecond() const
{
    return window_.downloadBytesPerSecond();
}

int Form1Probe::selectedCount() const
{
    return window_.SelectedCount;
}

int Form1Probe::lastSortColumn() const
{
    return window_.LastSortColumn;
}

int Form1Probe::addCounter() const
{
    return window_.AddCounter;
}

// One entry per row, as ListeView reports it.
std::vector<char> Form1Probe::selectedRowMask() const
{
    return Liste()->selectedRowMask();
}
