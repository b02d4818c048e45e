#include "ui/info_dialog/info_form_freeware.h"

#include "core/program/info_texts.h"
#include "core/program/program_names.h"
#include "ui/desktop/screen_twips.h"
#include "ui/desktop/shell_open.h"
#include "ui/info_dialog/wrapping_button.h"
#include "ui/widgets/clickable_picture.h"
#include "ui/widgets/form_placement.h"
#include "ui/widgets/svg_picture.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <iterator>

namespace {

QPointer<InfoFormFreeware> openDialog;

// One font for all buttons, the largest in which every caption fits; buttons with captions in
// different sizes would look unfinished.
void fitCaptions(const QList<WrappingButton*>& buttons)
{
    constexpr qreal SmallestPointSize = 6.0;
    QFont font = buttons.first()->font();
    const auto allFit = [&buttons](const QFont& candidate) {
        return std::all_of(buttons.begin(), buttons.end(), [&candidate](WrappingButton* button) {
            return button->captionFits(candidate);
        });
    };
    while (font.pointSizeF() > SmallestPointSize && !allFit(font))
        font.setPointSizeF(font.pointSizeF() - 0.5);
    for (WrappingButton* button : buttons)
        button->setFont(font);
}

} // namespace

InfoFormFreeware* InfoFormFreeware::showInstance()
{
    if (openDialog) {
        // Already open: only brought to the front; its place and text stay as they are.
        openDialog->show();
        openDialog->raise();
        openDialog->activateWindow();
        return openDialog;
    }
    auto* dialog = new InfoFormFreeware;
    openDialog = dialog;
    dialog->Form_Load();
    return dialog;
}

InfoFormFreeware* InfoFormFreeware::instance()
{
    return openDialog;
}

QPushButton* InfoFormFreeware::Btn(int index) const
{
    if (index < 0 || index >= static_cast<int>(std::size(buttons_)))
        return nullptr;
    return buttons_[index];
}

QLabel* InfoFormFreeware::Label() const
{
    return label_;
}

ClickablePicture* InfoFormFreeware::Image1() const
{
    return image1_;
}

InfoFormFreeware::InfoFormFreeware()
    // No parent: the dialog belongs to nobody and stays open when the main window closes.
    // A parentless dialog is still transient for the application on X11, which keeps it off
    // most task bars without tying it to the main window.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("InfoFormFreeware"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(twipsToPixels(9390), twipsToPixels(6360));

    const qreal pixelRatio = devicePixelRatioF();
    setWindowIcon(svgIcon(QStringLiteral(":/icons/info.svg"), pixelRatio));

    image1_ = new ClickablePicture(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setAccessibleName(QStringLiteral("VELMORA-Banner"));
    image1_->setGeometry(twipsToPixels(90, 120, 915, 6135));
    image1_->setPixmap(
        svgPicture(QStringLiteral(":/banners/velmora_tall.svg"), image1_->size(), pixelRatio));
    image1_->setToolTip(QStringLiteral(
        "Klicken Sie hier, um noch mehr interessante VELMORA-Programme kennenzulernen ..."));
    // The cable of the little mouse ends in the picture's top-left corner, where it points.
    image1_->setCursor(QCursor(
        svgPicture(QStringLiteral(":/icons/mouse_cursor.svg"), QSize(32, 32), pixelRatio), 1, 1));
    connect(image1_, &ClickablePicture::clicked, this, &InfoFormFreeware::Image1_Click);

    label_ = new QLabel(QStringLiteral("Label1"), this);
    label_->setObjectName(QStringLiteral("Label0"));
    // No accessible name: a label's name is its text, and the text is what a screen reader
    // must read here.
    label_->setAccessibleDescription(QStringLiteral("Programminformation"));
    label_->setGeometry(twipsToPixels(1140, 120, 8115, 5415));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Where Arial is missing, fontconfig puts its metric twin in its place.
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSizeF(9.75);
    label_->setFont(labelFont);

    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    const int lineLeft = twipsToPixels(1140);
    line1->setGeometry(lineLeft, twipsToPixels(5580), twipsToPixels(9300) - lineLeft, 2);

    struct ButtonDesign
    {
        int index;
        const char16_t* caption;
        QRect place;
    };
    // In tab order.
    const ButtonDesign designs[] = {
        {1, u"Auf VELMORA nach neuer &Version dieser Software suchen",
         twipsToPixels(1140, 5700, 2655, 555)},
        {0, u"&E-Mail an VELMORA schreiben", twipsToPixels(6480, 5700, 1575, 555)},
        {3, u"&Fenster schliessen", twipsToPixels(8190, 5700, 1125, 555)},
    };
    QList<WrappingButton*> captionedButtons;
    QWidget* previous = nullptr;
    for (const ButtonDesign& design : designs) {
        const QString caption = QString::fromUtf16(design.caption);
        auto* button = new WrappingButton(caption, this);
        button->setObjectName(QStringLiteral("Btn%1").arg(design.index));
        button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        button->setGeometry(design.place);
        // A dialog's buttons take Return by default; here no button is the default one, so
        // Return never starts a browser or mail program by surprise.
        button->setAutoDefault(false);
        button->setDefault(false);
        const int index = design.index;
        connect(button, &QPushButton::clicked, this, [this, index] { Btn_Click(index); });
        buttons_[index] = button;
        captionedButtons.append(button);
        if (previous)
            setTabOrder(previous, button);
        previous = button;
    }
    fitCaptions(captionedButtons);
}

void InfoFormFreeware::Form_Load()
{
    setWindowTitle(QStringLiteral("Info über ") + QString::fromLatin1(ProgramName));
    label_->setText(infoDialogText());
    // Placed once shown, as the main window is: only then has a window manager framed it, and
    // it is centred by its outer size.
    show();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenPixels = screen ? screen->geometry().size() : QSize();
    if (opensInScreenCorner(screenPixels))
        move(0, 0);
    else
        CenterForm(this);
}

void InfoFormFreeware::Btn_Click(int index)
{
    switch (index) {
    case 1:
        ShellOpen(updateAddress(), 0);
        break;
    case 0:
        ShellOpen(supportMailLink(), 0);
        break;
    case 3:
        close();
        break;
    default:
        break;
    }
}

void InfoFormFreeware::keyPressEvent(QKeyEvent* event)
{
    // The dialog has no cancel button, so Escape cancels nothing; it closes by its own button
    // or the close box.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InfoFormFreeware::Image1_Click()
{
    OpenMakerSite();
}
