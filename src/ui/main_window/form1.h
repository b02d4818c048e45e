#pragma once

#include "core/page/page_crawl.h"
#include "core/page/waterfall.h"
#include "core/rows/file_list_model.h"
#include "core/rows/fresh_facts.h"
#include "core/rows/transfer_profiles.h"
#include "core/transfer/connection_presets.h"
#include "core/transfer/content_encoding.h"
#include "core/transfer/row_transfers.h"
#include "core/walk/intake_walk.h"
#include "core/walk/problem.h"
#include "ui/main_window/wait_cursor.h"
#include "ui/widgets/edge_anchors.h"

#include <QByteArray>
#include <QHash>
#include <QMimeData>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ClickablePicture;
class ReportOutput;
struct ReportDocument;
struct ReportSettings;
class QComboBox;
class TransferSizeCache;
class QAction;
class FileListModel;
class ListeView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;

// The main window: the file list with its commands, the two sliders, the totals and the status
// bar. Handlers are named control, underscore, event; one source file per topic.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // What the program itself asks of the window: to start, and to take the paths given on the
    // command line. Everything else is reached through the window's controls.
    void Form_Load();
    // Takes the paths as one drop of them; nothing while an intake runs or the window closes.
    void takePaths(const QList<QByteArray>& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The window suites and the benchmarks read the window's state and wait for its work
    // through this one class (tests/form1_probe.h); they drive it through its controls.
    friend class Form1Probe;

    // Start-up and commands
    void Btn_Click(int index);
    void Form_QueryUnload();
    void Image1_Click();
    void Image2_Click();

    // Profiles and sliders
    void DefTransferRate(int index, const QString& name, float rate);
    void ServeRegler(int index);
    void Regler_Change(int index);
    const TransferProfile& transferProfile(int number) const;

    // Connection, compression and page mode (form1_connection.cpp)
    void Verbindung_Change(int index);
    void Kompression_Change(int index);
    void SeiteCheck_Click();
    // The bytes per second every time is worked out with: the preset's rate as it is, or the
    // slider's profile times the server's availability.
    float downloadBytesPerSecond() const;

    // Recalculation
    void ChkSituation();

    // Intake
    void Liste_Drop(const QMimeData* data);
    void AddToList(const QByteArray& path, const std::optional<FileFacts>& facts = std::nullopt);

    // Selection, deletion and sorting
    void ListeSelect(int mode);
    void ClearAllSelectedItems();
    void Liste_HeaderClick(int column);
    void Liste_Click();

    // The list's keys and context menu: Del, Ctrl+C, right click and the menu key
    // The context menu, made afresh for each opening; one entry per command.
    QMenu* buildListContextMenu();
    // The selected rows as tab-separated text, with a header line, in list order.
    QString selectedRowsAsText() const;
    void copySelectedRows();
    // Removes the selected rows as "Aus&gew. löschen" does; nothing without a selection.
    void deleteSelectedRows();

    // Hints and tooltips
    void UserInfo(const QString& text);
    void UserInfoLeereListe();
    void LoadToolTips(int mode);
    void ToolTipCheck_Click();

    // Export: the selected rows (all when none is selected) as a file, through a file dialog.
    void saveAsCsv();
    void saveAsHtmlReport();
    // The report's settings for the window's connection, compression and sliders.
    ReportSettings exportSettings() const;
    void saveRows(const QString& title, const QString& nameFilter, const QString& fileName,
                  void (*write)(const ReportDocument& document, ReportOutput& out));

    void buildControls();
    void buildFileListFrame();
    void buildControlFrame();
    void buildSliderColumn(int index, int left);
    void buildTotalsColumn(int left);
    void buildProgramBox();
    void buildConnectionRow();
    void connectConnectionRow();
    // Applies the stored connection, compression and page mode, before the first recalculation.
    void loadConnectionSettings();
    // The rate slider's label and state for the connection chosen.
    void showConnection();
    // Shows or hides the columns of compression and page mode.
    void showOptionalColumns();
    // Starts working out the compressed sizes of the rows for the encoding chosen; nothing
    // without compression.
    void startTransferSizes();
    void takeTransferSizes();
    void cancelTransferSizes();
    // The rows as the compression's workers take them.
    RowTransfers::Rows transferRows() const;
    // Without compression no run looks at the rows; after rows went, a look of its own lets the
    // session's sizes of their files go.
    void sweepTransferSizes();
    // "app.js.br" beside "app.js" in the list is what a server sends for app.js when Brotli is
    // chosen, as the report counts it: it leaves the list while that encoding is chosen, and
    // comes back with any other.
    void takeOutPrecompressedRows();
    void restorePrecompressedRows();
    // The list's column widths: the stored ones at start, and the user's whenever they change.
    void restoreColumnWidths();
    // The widths as designed, or narrower ones while compression or page mode add columns.
    void applyDesignedColumnWidths(bool compact);
    void storeColumnWidths();
    void buildStatusBar();
    void anchorToEdges();
    void connectHandlers();
    void connectListCommands();
    void showListContextMenu(const QPoint& position);
    void buildExportActions();

    // The intake runs while the event loop turns: the walk reads the tree on its own thread,
    // and a timer takes what it found into the list now and then, until it is done, the
    // window closes or the walk is cancelled.
    void takeWalkResults();
    void finishIntake();
    // Ends a running intake at once; the rows taken so far stay.
    void cancelIntake();
    // Stops a running intake for a command that removes rows: the rows it has taken are
    // shown, nothing more of it comes. The intake still ends with finishIntake() once the rows
    // are removed. False when no intake ran.
    bool stopIntakeForRemoval();
    // Shows the rows that the intake has taken so far, selected, at the top of the list.
    void flushNewRows();
    // Shows the last row the intake has taken in the hint panel; `always` even if it was
    // shown only a moment ago.
    void showIntakeHint(bool always);
    // A slider step: the times at once from the lengths known, the totals, and a fresh read of
    // the files on other threads, which takeFreshFacts() shows once it is done.
    void recalculateFromKnownLengths();
    // The recalculation a click, a key or a command asks for: the totals at once from the
    // values known and the fresh read of the files on other threads, as for a slider step; a
    // short list is simply recalculated.
    void recalculateWithoutBlocking();
    void startFreshRead();
    void takeFreshFacts();
    // Page mode's intake: the dropped pages and every file they load, in load order. False when
    // no dropped path is a page, which then comes in as any other drop.
    bool takePages(const QList<QByteArray>& paths);
    // Loads the pages again with the rows' present transfer sizes and the connection: the
    // waterfall column and the milestones.
    void simulatePageLoads();
    void forgetPages();
    // The label's text for the pages' milestones, and its tooltip with every page.
    void showPageMilestones();
    // The counts and totals over the selected rows, from the rows' values as they are.
    void showTotals();
    // Sorts the list by its sort state and selects the same rows at their new places.
    void sortKeepingSelection();

    TransferProfileTable TransferProfiles;
    float RateFactor = 0.0f;
    float AvailFactor = 0.0f;
    int SelectedCount = 0;
    int LastSortColumn = 0;
    int AddCounter = 0;

    std::unique_ptr<IntakeWalk> walk_;
    QTimer* intakeTimer_ = nullptr;
    std::unique_ptr<WaitCursor> intakeCursor_;
    int intakePathCount_ = 0;
    bool showingIntakeMessage_ = false;
    bool intakeRunning_ = false;
    std::unique_ptr<FreshFacts> freshFacts_;
    quint64 freshRevision_ = 0;
    QTimer* freshFactsTimer_ = nullptr;
    bool closing_ = false;
    qint64 lastFlushTime_ = 0;
    QByteArray lastAddedPath_;
    qint64 lastHintTime_ = 0;

    FileListModel* model_ = nullptr;
    ListeView* liste_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QPushButton* btn_[11] = {};
    QCheckBox* toolTipCheck_ = nullptr;
    QSlider* regler_[2] = {};
    QLabel* reglerLabel_[2] = {};
    QLabel* label1_[3] = {};
    QLabel* sliderPicture_[2] = {};
    QLabel* gesamtzeitLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QStatusBar* status_ = nullptr;
    QLabel* statusStatistic_ = nullptr;
    QLabel* statusHint_ = nullptr;
    ClickablePicture* image1_ = nullptr;
    ClickablePicture* image2_ = nullptr;
    // Where each control goes when the window is larger than designed.
    EdgeAnchors anchors_;
    QAction* saveCsvAction_ = nullptr;
    QAction* saveHtmlAction_ = nullptr;
    // The folder a file was last saved to in this session, where a save without rows opens.
    QString lastSaveFolder_;
    QLabel* verbindungLabel_ = nullptr;
    QComboBox* verbindung_ = nullptr;
    QLabel* kompressionLabel_ = nullptr;
    QComboBox* kompression_ = nullptr;
    QCheckBox* seiteCheck_ = nullptr;
    const ConnectionPreset* preset_ = nullptr;
    Compression compression_;
    bool pageMode_ = false;
    std::shared_ptr<TransferSizeCache> transferCache_;
    std::unique_ptr<RowTransfers> rowTransfers_;
    // Workers the window does not wait for: those of an earlier choice, told to stop, finishing
    // the files in hand, and a look at the rows that only sweeps the cache.
    std::vector<std::unique_ptr<RowTransfers>> cancelledTransfers_;
    // Rows went since a look at every row last swept the cache.
    bool rowsGoneSinceSweep_ = false;
    quint64 transferRevision_ = 0;
    // The sizes last shown for each encoding, with the list's revision they belong to: going
    // back to an encoding shows them at once while the files are looked at again.
    struct ShownTransfers
    {
        quint64 revision = 0;
        FileListModel::TransferSizes transfers;
    };
    std::map<int, ShownTransfers> shownTransfers_;
    // The precompressed files out of the list, with their facts, and the bytes each original
    // is sent as.
    std::vector<std::pair<QByteArray, FileFacts>> precompressedRows_;
    QHash<QByteArray, qint64> precompressedBytes_;
    QTimer* transferTimer_ = nullptr;
    bool restoringColumns_ = false;
    // Whether the user has set the columns' widths, now or in an earlier session.
    bool userColumnWidths_ = false;
    // The widths as the settings hold them (or will, once written): a drag on a header edge
    // changes them many times a second, and none of those should wait for the disk.
    QStringList columnWidths_;
    // What the intakes could not take (a folder that could not be listed, a name refused), in
    // the order they met it, as the report of the same paths lists it; kept until the list is
    // cleared.
    std::vector<Problem> intakeProblems_;
    std::unique_ptr<PageCrawl> pageCrawl_;
    QByteArray pageRoot_;
    std::vector<Waterfall> waterfalls_;
    // Recalculates once a selection made with the keys has settled.
    QTimer* keyboardSelectionSettle_ = nullptr;
};
