// The window's controls and their places. The frames and columns are placed in twips, as the
// window was designed, and converted with the screen's twips per pixel; inside a column the
// small parts (pictures, sliders, value labels, the progress bar) are placed in pixels, since
// they follow the pictures' and fonts' own pixel sizes. The designed size is the window's
// smallest; a larger window gives its extra room to the list, and what lies below the list
// keeps its distance to the bottom edge.

#include "ui/main_window/form1.h"

#include "core/rows/file_list_model.h"
#include "ui/desktop/screen_twips.h"
#include "ui/main_window/liste_view.h"
#include "ui/main_window/waterfall_delegate.h"
#include "ui/widgets/clickable_picture.h"
#include "ui/widgets/eliding_label.h"
#include "ui/widgets/svg_picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QStatusBar>

namespace {

constexpr int ClientWidth = 9375;
constexpr int ClientHeight = 6090;
constexpr int ButtonHeight = 375;

// The captions of the control frame's three columns; the sliders are named after theirs.
const char* const ColumnCaptions[3] = {"Transferrate", "Serververfügbarkeit", "Gesamtladezeit"};

// The name's width is only where it starts: it takes whatever the other columns leave. The
// untitled column of old keeps no width at all.
const int ColumnWidths[FileListModel::ColumnCount] = {7937, 1175, 2547, 1764, 0,
                                                      0,    0,    0,    1175, 1500};
// With the columns of compression and page mode in view, the figures' columns as narrow as their
// texts allow, so that the name keeps room to be read.
constexpr int CompactWidths[][2] = {{FileListModel::SizeColumn, 960},
                                    {FileListModel::DateColumn, 2040},
                                    {FileListModel::DurationColumn, 1350},
                                    {FileListModel::TransferColumn, 1050},
                                    {FileListModel::WaterfallColumn, 1200}};

// The room the two rows under the control columns take from the list: the totals, wide enough
// for a page's two milestones, and the connection with its compression and page mode.
constexpr int ConnectionRowHeight = 660;

void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsToPixels(left, top, width, height));
}

} // namespace

void Form1::buildControls()
{
    setWindowTitle(QStringLiteral("---"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/ladeuhr.svg")));
    // The layout was drawn for an 8-point dialog font; larger desktop fonts would clip captions
    // in the fixed-size buttons.
    QFont windowFont = font();
    windowFont.setPointSizeF(8.0);
    setFont(windowFont);

    buildFileListFrame();
    buildControlFrame();
    buildStatusBar();

    const QSize designed(twipsToPixels(ClientWidth), twipsToPixels(ClientHeight));
    setMinimumSize(designed);
    resize(designed);
    anchorToEdges();
}

void Form1::anchorToEdges()
{
    anchors_.add(frame1_, EdgeAnchors::StretchWidth | EdgeAnchors::StretchHeight);
    anchors_.add(liste_, EdgeAnchors::StretchWidth | EdgeAnchors::StretchHeight);
    for (int index : {1, 2, 3, 4, 0})
        anchors_.add(btn_[index], EdgeAnchors::FollowBottom);
    anchors_.add(toolTipCheck_, EdgeAnchors::FollowBottom);
    anchors_.add(frame2_, EdgeAnchors::FollowBottom | EdgeAnchors::StretchWidth);
    anchors_.add(gesamtzeitLabel_, EdgeAnchors::StretchWidth);
    // The banner and the program commands stay in the frame's right-hand corner.
    anchors_.add(frame2_->findChild<QWidget*>(QStringLiteral("Picture28387763")),
                 EdgeAnchors::FollowRight);
    anchors_.add(status_, EdgeAnchors::FollowBottom | EdgeAnchors::StretchWidth);
}

void Form1::resizeEvent(QResizeEvent* event)
{
    anchors_.apply(event->size() - minimumSize());
    QWidget::resizeEvent(event);
}

void Form1::applyDesignedColumnWidths(bool compact)
{
    restoringColumns_ = true;
    for (const auto& [column, twips] : CompactWidths)
        liste_->header()->resizeSection(column,
                                        twipsToPixels(compact ? twips : ColumnWidths[column]));
    restoringColumns_ = false;
}

void Form1::buildFileListFrame()
{
    frame1_ = new QGroupBox(
        QStringLiteral("Liste der zu prüfenden Dateien (Mit der Maus hier hineinziehen... )"),
        this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    place(frame1_, 60, 0, 9255, 4035 - ConnectionRowHeight);

    model_ = new FileListModel(this);
    model_->setRowDecoration(QIcon(QStringLiteral(":/pictures/document.svg")));
    liste_ = new ListeView(frame1_);
    liste_->setObjectName(QStringLiteral("Liste"));
    liste_->setAccessibleName(QStringLiteral("Liste"));
    liste_->setModel(model_);
    liste_->setIconSize(QSize(16, 16));
    place(liste_, 120, 240, 9015, 3255 - ConnectionRowHeight);
    for (int column = 0; column < FileListModel::ColumnCount; ++column)
        liste_->header()->resizeSection(column, twipsToPixels(ColumnWidths[column]));
    // The sort keys are the program's own: they are neither shown nor read out, and they add no
    // scroll range. The untitled column only fills what the others leave of the list's width.
    for (int column : {FileListModel::ChangeKeyColumn, FileListModel::LengthKeyColumn,
                       FileListModel::LoadTimeKeyColumn})
        liste_->header()->hideSection(column);
    // The name takes the room the figures leave, so that they are in view without scrolling
    // sideways; a long path gives up its middle, where its folders are least telling.
    liste_->header()->setMinimumSectionSize(0);
    liste_->header()->resizeSection(FileListModel::SpacerColumn, 0);
    liste_->header()->setSectionResizeMode(FileListModel::SpacerColumn, QHeaderView::Fixed);
    liste_->setTextElideMode(Qt::ElideMiddle);
    liste_->setFillColumn(FileListModel::PathColumn);
    // "Übertragen" beside "Größe", "Verlauf" after the duration, whatever their numbers.
    QHeaderView* header = liste_->header();
    header->moveSection(header->visualIndex(FileListModel::TransferColumn),
                        header->visualIndex(FileListModel::SizeColumn) + 1);
    header->moveSection(header->visualIndex(FileListModel::WaterfallColumn),
                        header->visualIndex(FileListModel::DurationColumn) + 1);
    liste_->setItemDelegateForColumn(FileListModel::WaterfallColumn, new WaterfallDelegate(liste_));
    header->hideSection(FileListModel::TransferColumn);
    header->hideSection(FileListModel::WaterfallColumn);

    struct ButtonPlace
    {
        int index;
        const char* caption;
        int left;
    };
    const ButtonPlace listButtons[] = {{1, "Alle aus&wählen", 120},
                                       {2, "&Keine Auswahl", 1620},
                                       {3, "Ausw. &umkehren", 3120},
                                       {4, "Aus&gew. löschen", 4620},
                                       {0, "Liste l&öschen", 6120}};
    for (const ButtonPlace& button : listButtons) {
        btn_[button.index] = new QPushButton(QString::fromUtf8(button.caption), frame1_);
        // As wide as the spacing allows: "Ausw. umkehren" needs nearly all of it.
        place(btn_[button.index], button.left, 3600 - ConnectionRowHeight, 1485, ButtonHeight);
    }

    toolTipCheck_ = new QCheckBox(QStringLiteral("Autom. Tipps"), frame1_);
    toolTipCheck_->setObjectName(QStringLiteral("ToolTipCheck"));
    place(toolTipCheck_, 7680, 3600 - ConnectionRowHeight, 1455, ButtonHeight);
}

void Form1::buildControlFrame()
{
    frame2_ = new QGroupBox(QStringLiteral("Steuerung"), this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    place(frame2_, 60, 4080 - ConnectionRowHeight, 9255, 1695 + ConnectionRowHeight);

    const int columnLefts[3] = {120, 2220, 4320};
    for (int i = 0; i < 3; ++i) {
        label1_[i] = new QLabel(QString::fromUtf8(ColumnCaptions[i]), frame2_);
        label1_[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        place(label1_[i], columnLefts[i], 240, 1995, 240);
    }

    for (int i = 0; i < 2; ++i)
        buildSliderColumn(i, columnLefts[i]);
    buildTotalsColumn(columnLefts[2]);
    buildProgramBox();
    buildConnectionRow();
    place(gesamtzeitLabel_, 120, 1635, 9015, 300);
    // One row under the totals: the connection, its compression and page mode.
    // Each label as wide as its font needs and its chooser right after it, so that no caption
    // is cut whatever the desktop's font.
    const QRect row = twipsToPixels(120, 1950, 9015, 330);
    int left = row.left();
    const auto next = [&left, &row](QWidget* widget, int width, int gap) {
        widget->setGeometry(left, row.top(), width, row.height());
        left += width + gap;
    };
    next(verbindungLabel_, verbindungLabel_->sizeHint().width(), 4);
    next(verbindung_, twipsToPixels(2220), 16);
    next(kompressionLabel_, kompressionLabel_->sizeHint().width(), 4);
    next(kompression_, twipsToPixels(1260), 16);
    next(seiteCheck_, seiteCheck_->sizeHint().width(), 0);

    for (int index = 0; index < 11; ++index) {
        if (btn_[index])
            btn_[index]->setObjectName(QStringLiteral("Btn%1").arg(index));
    }
}

void Form1::buildSliderColumn(int index, int left)
{
    // Picture and slider side by side, the value label below.
    const char* containerNames[2] = {"Picture1sss", "Picture1eee"};
    const char* pictureResources[2] = {":/pictures/transfer_rate.svg",
                                       ":/pictures/availability.svg"};
    const char* placeholderCaptions[2] = {"56 kBit (Modem)", "100 %"};
    const int ranges[2][4] = {{1, 12, 1, 2}, {10, 100, 1, 10}};
    auto* container = new QWidget(frame2_);
    container->setObjectName(QString::fromLatin1(containerNames[index]) + QString::number(index));
    place(container, left, 480, 1995, 1095);

    sliderPicture_[index] = new QLabel(container);
    sliderPicture_[index]->setPixmap(svgPicture(QString::fromLatin1(pictureResources[index]),
                                                QSize(24, 24), devicePixelRatioF()));
    sliderPicture_[index]->setGeometry(0, 0, 24, 24);

    regler_[index] = new QSlider(Qt::Horizontal, container);
    regler_[index]->setObjectName(QStringLiteral("Regler%1").arg(index));
    regler_[index]->setAccessibleName(QString::fromUtf8(ColumnCaptions[index]));
    regler_[index]->setRange(ranges[index][0], ranges[index][1]);
    regler_[index]->setSingleStep(ranges[index][2]);
    regler_[index]->setPageStep(ranges[index][3]);
    regler_[index]->setTickPosition(QSlider::TicksBelow);
    regler_[index]->setTickInterval(index == 0 ? 1 : 10);
    regler_[index]->setGeometry(28, 0, container->width() - 32, 26);

    reglerLabel_[index] = new QLabel(QString::fromUtf8(placeholderCaptions[index]), container);
    reglerLabel_[index]->setTextFormat(Qt::PlainText);
    reglerLabel_[index]->setObjectName(QStringLiteral("ReglerLabel%1").arg(index));
    // Two lines' room: a preset's name with its round trip is wider than the column.
    reglerLabel_[index]->setGeometry(0, 32, container->width() - 4, 40);
    reglerLabel_[index]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    reglerLabel_[index]->setWordWrap(true);
    QFont bold = reglerLabel_[index]->font();
    bold.setBold(true);
    reglerLabel_[index]->setFont(bold);
}

void Form1::buildTotalsColumn(int left)
{
    auto* totals = new QWidget(frame2_);
    totals->setObjectName(QStringLiteral("Picture1eeeeeee2"));
    place(totals, left, 480, 1995, 1095);
    // The totals themselves take a row of their own under the columns (buildControlFrame): a
    // page's two milestones need most of the window's width.
    gesamtzeitLabel_ = new QLabel(QStringLiteral("100 %"), frame2_);
    gesamtzeitLabel_->setObjectName(QStringLiteral("GesamtzeitLabel"));
    gesamtzeitLabel_->setAccessibleDescription(QStringLiteral("Gesamtladezeit"));
    gesamtzeitLabel_->setTextFormat(Qt::PlainText);
    gesamtzeitLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont bold = gesamtzeitLabel_->font();
    bold.setBold(true);
    gesamtzeitLabel_->setFont(bold);
    progress_ = new QProgressBar(totals);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setAccessibleName(QStringLiteral("Fortschritt"));
    progress_->setTextVisible(false);
    progress_->setGeometry(0, 12, totals->width() - 4, 14);
    btn_[8] = new QPushButton(QStringLiteral("&Neuberechnung"), totals);
    btn_[8]->setGeometry(0, 43, totals->width() - 4, twipsToPixels(ButtonHeight));
}

void Form1::buildProgramBox()
{
    // The banner container: the visible banner on top, the program commands below it.
    auto* programBox = new QWidget(frame2_);
    programBox->setObjectName(QStringLiteral("Picture28387763"));
    place(programBox, 6420, 240, 2715, 1380);
    const QSize bannerSize(177, 44);
    image1_ = new ClickablePicture(programBox);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setAccessibleName(QStringLiteral("VELMORA"));
    image1_->setPixmap(
        svgPicture(QStringLiteral(":/banners/velmora.svg"), bannerSize, devicePixelRatioF()));
    image1_->setGeometry(QRect(QPoint(0, 0), bannerSize));
    image1_->setToolTip(QStringLiteral(
        "Klicken Sie hier, um noch mehr interessante VELMORA-Programme kennenzulernen ..."));
    image1_->setCursor(Qt::PointingHandCursor);
    // The magazine's banner waits small in the corner until the banner choice places it.
    image2_ = new ClickablePicture(programBox);
    image2_->setObjectName(QStringLiteral("Image2"));
    image2_->setAccessibleName(QStringLiteral("Klickfalter-Magazin"));
    image2_->setPixmap(
        svgPicture(QStringLiteral(":/banners/klickfalter.svg"), bannerSize, devicePixelRatioF()));
    image2_->setScaledContents(true);
    image2_->setGeometry(0, 0, 24, 6);
    image2_->setToolTip(
        QStringLiteral("Klicken Sie hier für die neuesten Infos des Klickfalter-Magazins!"));
    image2_->setCursor(Qt::PointingHandCursor);

    const int commandTop = 52;
    const int commandWidth = (programBox->width() - 8) / 3;
    const struct
    {
        int index;
        const char* caption;
    } commands[3] = {{10, "H&ilfe"}, {5, "&Info"}, {9, "&Ende"}};
    for (int i = 0; i < 3; ++i) {
        btn_[commands[i].index] =
            new QPushButton(QString::fromUtf8(commands[i].caption), programBox);
        btn_[commands[i].index]->setGeometry(i * (commandWidth + 4), commandTop, commandWidth,
                                             twipsToPixels(ButtonHeight));
    }
}

void Form1::buildStatusBar()
{
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setAccessibleName(QStringLiteral("Statusleiste"));
    status_->setSizeGripEnabled(false);
    // Two pixels taller than designed, taken from the gap above it: the bar's own top spacing
    // would otherwise leave its panels a pixel lower than a line of text.
    place(status_, 0, 5805, ClientWidth, 285);

    statusStatistic_ = new QLabel(QStringLiteral("0 Dateien"), status_);
    statusStatistic_->setObjectName(QStringLiteral("StatusPanel1"));
    statusStatistic_->setAccessibleDescription(QStringLiteral("Statistik"));
    statusStatistic_->setTextFormat(Qt::PlainText);
    // At least its designed width, and as wide as its counts need: from a thousand rows on
    // they no longer fit the design. The hint panel gives up the room.
    statusStatistic_->setMinimumWidth(twipsToPixels(3000));
    // Plain text, as every label that shows a file name: a name that looks like markup must
    // stay a name.
    statusHint_ = new ElidingLabel(status_);
    statusHint_->setObjectName(QStringLiteral("StatusPanel2"));
    statusHint_->setAccessibleDescription(QStringLiteral("Hinweis"));
    status_->addWidget(statusStatistic_);
    status_->addWidget(statusHint_, 1);
}
