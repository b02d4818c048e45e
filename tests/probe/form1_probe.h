#pragma once

#include <QList>
#include <QString>

#include <vector>

class ClickablePicture;
class FileListModel;
class Form1;
class ListeView;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QStatusBar;
struct ConnectionPreset;
struct TransferProfile;

// What the window suites and the benchmarks know of Form1. They drive the window as a user
// does, through its controls, which this finds by their object names ("Btn4", "Regler0",
// "Liste", ...), and read back what the controls show. Beyond the controls it offers only
// what no control shows: when the window's background work has ended, the figures the sliders
// stand for, and the two steps every command ends with (the recalculation and a hint), so that
// a test can take them on their own.
class Form1Probe
{
public:
    explicit Form1Probe(Form1& window);

    // The controls, by their object names; Btn(6) and Btn(7) do not exist and give nullptr.
    QPushButton* Btn(int index) const;
    QSlider* Regler(int index) const;
    QLabel* ReglerLabel(int index) const;
    QLabel* Label1(int index) const;
    QLabel* GesamtzeitLabel() const;
    QProgressBar* Progress() const;
    QCheckBox* ToolTipCheck() const;
    QComboBox* VerbindungCombo() const;
    QComboBox* KompressionCombo() const;
    QCheckBox* SeiteCheck() const;
    ListeView* Liste() const;
    // The list's model, as the list shows it.
    FileListModel* listModel() const;
    QStatusBar* Status() const;
    // Panel 1 holds the statistic, panel 2 the hints.
    QLabel* statusPanel(int panel) const;
    ClickablePicture* Image1() const;
    ClickablePicture* Image2() const;
    // "Als CSV speichern …" and "Als HTML-Bericht speichern …" of the list's context menu.
    QAction* saveCsvAction() const;
    QAction* saveHtmlAction() const;

    // A click on a button, a column title (1 for "Dateiname", as the window counts them), the
    // list or a picture, the way the mouse gives it. A disabled button takes no click.
    void clickButton(int index) const;
    void clickHeader(int column) const;
    void clickList() const;
    void clickPicture(ClickablePicture* picture) const;

    // The recalculation every command ends with, on its own: the totals of the selection as it
    // is now, and a fresh read of the files.
    void recalculate() const;
    // A hint in the status bar's second panel, as the window gives one.
    void showHint(const QString& text) const;

    // The window's work on other threads: the intake of a drop, a slider step's fresh read of
    // the files, the compressed sizes. Each wait gives false if the work does not end within a
    // minute.
    bool intakeRunning() const;
    bool waitForIntake() const;
    bool recalculationPending() const;
    bool waitForRecalculation() const;
    bool transferSizesPending() const;
    // Also a worker of an earlier choice that is still finishing the files in hand.
    bool transferWorkersRunning() const;
    bool waitForTransferSizes() const;
    // The compressed sizes the session keeps, of every encoding worked out so far.
    qsizetype keptTransferSizes() const;

    // What the sliders and the connection stand for.
    const TransferProfile& transferProfile(int number) const;
    float rateFactor() const;
    float availFactor() const;
    // The preset chosen instead of the slider's profile; nullptr for the slider's profile.
    const ConnectionPreset* connectionPreset() const;
    bool pageMode() const;
    // The bytes per second every time is worked out with.
    float downloadBytesPerSecond() const;
    // The rows counted as selected by the last recalculation, the column the list was last
    // sorted by (1-based, 0 before any) and the rows the last intake added.
    int selectedCount() const;
    int lastSortColumn() const;
    int addCounter() const;
    // Every row's selected flag, as the list shows it.
    std::vector<char> selectedRowMask() const;

private:
    Form1& window_;
};

// The probe of a window; for a window only read from, as the helpers that list rows are.
Form1Probe probe(Form1& window);
Form1Probe probe(const Form1& window);
