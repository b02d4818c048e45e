// Start-up, the command buttons and closing.

#include "ui/main_window/form1.h"

#include "core/program/program_names.h"
#include "core/rows/file_list_model.h"
#include "core/settings/settings_store.h"
#include "core/transfer/row_transfers.h"
#include "ui/desktop/shell_open.h"
#include "ui/info_dialog/info_form_freeware.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/choose_banner.h"
#include "ui/widgets/clickable_picture.h"
#include "ui/widgets/form_placement.h"
#include "ui/widgets/online_help.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>

namespace {

// Longer than the pause between two repeats of a held key, short enough to feel immediate.
constexpr int KeyboardSelectionSettleMs = 150;

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent)
{
    buildControls();
    connectHandlers();
    connectConnectionRow();
    buildExportActions();
}

Form1::~Form1()
{
    writeHeldSettings();
}

void Form1::connectHandlers()
{
    for (int index = 0; index < 11; ++index) {
        if (!btn_[index])
            continue;
        connect(btn_[index], &QPushButton::clicked, this, [this, index] { Btn_Click(index); });
        // Enter presses the focused button, as on every desktop; outside a dialog this makes
        // no button the default one.
        btn_[index]->setAutoDefault(true);
    }
    // F1 for the help, since Alt+I is shared by "H&ilfe" and "&Info".
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, [this] { Btn_Click(10); });
    connect(toolTipCheck_, &QCheckBox::clicked, this, &Form1::ToolTipCheck_Click);
    connect(image1_, &ClickablePicture::clicked, this, &Form1::Image1_Click);
    connect(image2_, &ClickablePicture::clicked, this, &Form1::Image2_Click);
    connect(liste_, &ListeView::dropped, this, &Form1::Liste_Drop);
    connect(liste_, &ListeView::listClicked, this, &Form1::Liste_Click);
    // Totals that disagree with the rows highlighted on screen are wrong totals, so a selection
    // made with the keys recalculates like a click. Once the keys rest: a held Shift+Down on a
    // long list would otherwise recalculate every row for every row it passes.
    keyboardSelectionSettle_ = new QTimer(this);
    keyboardSelectionSettle_->setSingleShot(true);
    keyboardSelectionSettle_->setInterval(KeyboardSelectionSettleMs);
    connect(liste_, &ListeView::keyboardSelectionChanged, keyboardSelectionSettle_,
            qOverload<>(&QTimer::start));
    connect(keyboardSelectionSettle_, &QTimer::timeout, this, &Form1::recalculateWithoutBlocking);
    connectListCommands();
    connect(liste_->header(), &QHeaderView::sectionClicked, this,
            [this](int logicalIndex) { Liste_HeaderClick(logicalIndex + 1); });
    // Logging off or shutting down may end the program without closing the window first.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { Form_QueryUnload(); });
}

void Form1::Form_Load()
{
    setWindowTitle(QLatin1String(ProgramName));
    ChooseBanner(image1_, image2_);
    toolTipCheck_->setToolTip(QStringLiteral("Schaltet die automatischen Hinweise ein oder aus"));

    const TransferProfileTable& profiles = standardTransferProfiles();
    for (int number = 1; number <= TransferProfileCount; ++number)
        DefTransferRate(number, profiles[number - 1].Name, profiles[number - 1].Rate);

    UserInfoLeereListe();

    // The profiles are complete before the first position is applied, and both factors are
    // set before the first recalculation. The slider handlers are connected only now, so that
    // nothing is applied against an empty profile table.
    regler_[0]->setValue(readSliderPosition(TransferRateSetting));
    ServeRegler(0);
    regler_[1]->setValue(readSliderPosition(AvailabilitySetting));
    ServeRegler(1);
    loadConnectionSettings();
    restoreColumnWidths();
    connect(liste_->header(), &QHeaderView::sectionResized, this,
            [this](int column, int oldSize, int newSize) {
                // Showing or hiding a column is no width the user chose.
                if (column != FileListModel::PathColumn && column != FileListModel::SpacerColumn &&
                    oldSize > 0 && newSize > 0)
                    storeColumnWidths();
            });
    for (int index = 0; index < 2; ++index) {
        connect(regler_[index], &QSlider::valueChanged, this,
                [this, index] { Regler_Change(index); });
    }

    ChkSituation();
    show();
    // The size first: keeping the window in view depends on it.
    RestoreFormSize(this);
    RestoreFormPos(this);
}

void Form1::Btn_Click(int index)
{
    switch (index) {
    case 0: {
        // The intake ends on the emptied list, so its sort and recalculation have no rows to
        // work on; the hint then tells of the empty list, not of the intake.
        const bool stopped = stopIntakeForRemoval();
        model_->clear();
        precompressedRows_.clear();
        precompressedBytes_.clear();
        if (stopped)
            finishIntake();
        liste_->setFocus();
        UserInfoLeereListe();
        ChkSituation();
        break;
    }
    case 1:
        ListeSelect(1);
        liste_->setFocus();
        recalculateWithoutBlocking();
        break;
    case 2:
        ListeSelect(0);
        liste_->setFocus();
        recalculateWithoutBlocking();
        break;
    case 3:
        ListeSelect(2);
        liste_->setFocus();
        recalculateWithoutBlocking();
        break;
    case 4: {
        // Deleting stops a running intake too: rows of it arriving after the delete would
        // come back selected, and the next delete would take rows the user never saw.
        const bool stopped = stopIntakeForRemoval();
        ClearAllSelectedItems();
        liste_->setFocus();
        // The intake's end recalculates every row that is left.
        if (stopped)
            finishIntake();
        else
            recalculateWithoutBlocking();
        break;
    }
    case 5:
        InfoFormFreeware::showInstance();
        break;
    case 8:
        recalculateWithoutBlocking();
        break;
    case 9:
        close();
        break;
    case 10:
        StartOnlineHilfe(this);
        break;
    default:
        break;
    }
}

void Form1::Form_QueryUnload()
{
    SaveFormPos(this);
    SaveFormSize(this);
    writeHeldSettings();
}

void Form1::closeEvent(QCloseEvent* event)
{
    Form_QueryUnload();
    // A running intake ends here; the rows it has taken stay.
    closing_ = true;
    cancelIntake();
    event->accept();
}

void Form1::showEvent(QShowEvent* event)
{
    // A window shown again after closing takes drops again.
    closing_ = false;
    QWidget::showEvent(event);
}

void Form1::Image1_Click()
{
    OpenMakerSite();
}

void Form1::Image2_Click()
{
    OpenMagazinSite();
}
