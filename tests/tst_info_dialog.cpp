/*
 * Checks the release's version texts, the template filler, the update and support links, the
 * screen-size rule and the info dialog built from them. The pure functions are driven by Qt Test
 * data rows. The dialog tests go through InfoFormFreeware::showInstance, which hands back one
 * shared, non-modal instance. cleanup closes that instance after every test and flushes its
 * deferred deletion, so each test starts with no info dialog open. Settings go through a
 * SettingsSandbox member held for the whole run.
 */
#include "test_support.h"

#include "core/program/info_texts.h"
#include "core/program/template_fill.h"
#include "core/program/version_text.h"
#include "release_version.h"
#include "ui/info_dialog/info_form_freeware.h"
#include "ui/widgets/clickable_picture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

namespace {

// " (V1.5a)" and "1.5.111" for version 1.5, revision 111.
const QString LetterFramed = QStringLiteral(" (V" RELEASE_MAJOR_MINOR RELEASE_REVISION_LETTER ")");
const QString Dotted = QStringLiteral(RELEASE_VERSION);

// The dialog's label starts with this line followed by a blank line, as oneDialogHoweverOftenShown
// checks.
const QString TitleLine = QStringLiteral("Ladeuhr") + LetterFramed +
                          QStringLiteral(" – Praktische Ladezeitkontrolle für Webseiten");

// Counts top-level widgets that are info dialogs, so a second instance or a closed one that was
// never deleted shows up in the count.
int openInfoDialogs()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<InfoFormFreeware*>(widget))
            ++count;
    }
    return count;
}

void closeAndDelete(QWidget* dialog)
{
    dialog->close();
    // The dialog deletes itself on close through a posted deferred delete; flushing it here makes
    // the deletion happen before the caller checks, without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class InfoDialogTest : public QObject
{
    Q_OBJECT

    SettingsSandbox settings_;

private slots:
    void cleanup();

    void versionOfThisRelease_data();
    void versionOfThisRelease();
    void versionLineNamesTheReleaseAsTheDialogDoes();
    void revisionLetters_data();
    void revisionLetters();
    void kernelRelease_data();
    void kernelRelease();
    void windowsVersionText_data();
    void windowsVersionText();
    void fillTemplate_data();
    void fillTemplate();
    void templateStepsStayApart();
    void updateAddressAndMailLink();
    void screenCorner_data();
    void screenCorner();

    void oneDialogHoweverOftenShown();
    void shownAgainKeepsPlaceAndText();
    void closedAndShownAgainIsBuiltAnew();
    void controlsOpenTheirTargets_data();
    void controlsOpenTheirTargets();
    void closeButtonClosesTheDialog();
    void returnKeyOpensNothing();
    void escapeKeepsTheDialogOpen();
    void pictureCursorIconAndTabOrder();
};

void InfoDialogTest::cleanup()
{
    // Runs after every test so the next one starts without the shared instance; the count then
    // catches any other info dialog left open.
    if (InfoFormFreeware* dialog = InfoFormFreeware::instance())
        closeAndDelete(dialog);
    QCOMPARE(openInfoDialogs(), 0);
}

void InfoDialogTest::versionOfThisRelease_data()
{
    // style packs two choices, as the rows below show: the low byte picks the frame (0 gives "
    // (V...)", 1 gives the bare text, any other value an empty text), and 256 puts the revision
    // letter in place of the dotted number.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("expected");

    QTest::newRow("letter, framed") << 256 << LetterFramed;
    QTest::newRow("dotted, bare") << 1 << Dotted;
    QTest::newRow("dotted, framed") << 0 << " (V" + Dotted + ")";
    QTest::newRow("letter, bare") << 257 << RELEASE_MAJOR_MINOR RELEASE_REVISION_LETTER;
    QTest::newRow("other frame") << 2 << "";
    QTest::newRow("other frame with letter") << 258 << "";
    // 0x1000 has a low byte of 0, so it frames like style 0, and it does not select the letter.
    QTest::newRow("only the low byte frames") << 0x1000 << " (V" + Dotted + ")";
}

void InfoDialogTest::versionOfThisRelease()
{
    QFETCH(int, style);
    QFETCH(QString, expected);
    QCOMPARE(AppVersionText(style), expected);
}

void InfoDialogTest::versionLineNamesTheReleaseAsTheDialogDoes()
{
    // The letter as the dialog's title shows it, then the full number.
    QCOMPARE(programVersionLine(),
             QStringLiteral("Ladeuhr " RELEASE_MAJOR_MINOR RELEASE_REVISION_LETTER
                            " (" RELEASE_VERSION ")"));
    // Takes the second space-separated word of the version line, e.g. "1.5a" from "Ladeuhr 1.5a
    // (1.5.111)", and frames it, so the line and the title name the release alike.
    QCOMPARE(QStringLiteral(" (V") + programVersionLine().section(QLatin1Char(' '), 1, 1) +
                 QLatin1Char(')'),
             LetterFramed);
}

void InfoDialogTest::revisionLetters_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");

    // Revisions below 100 get no letter; from 100 on, the letter is the revision divided by 100,
    // rounded half to even, with 1 as a: 149 gives 1.49, so a; 150 gives 1.5, rounded to 2, so b;
    // 250 gives 2.5, rounded to 2, so b again; 251 gives c.
    QTest::newRow("99") << 99 << " (V1.5)";
    QTest::newRow("100") << 100 << " (V1.5a)";
    QTest::newRow("149") << 149 << " (V1.5a)";
    QTest::newRow("150, half rounded up to even") << 150 << " (V1.5b)";
    QTest::newRow("250, half rounded down to even") << 250 << " (V1.5b)";
    QTest::newRow("251") << 251 << " (V1.5c)";
    QTest::newRow("349") << 349 << " (V1.5c)";
    QTest::newRow("350") << 350 << " (V1.5d)";
    QTest::newRow("450") << 450 << " (V1.5d)";
    QTest::newRow("451") << 451 << " (V1.5e)";
}

void InfoDialogTest::revisionLetters()
{
    QFETCH(int, revision);
    QFETCH(QString, expected);
    // Uses an explicit ProgramVersion rather than the build's own, and also checks that the dotted
    // style prints the revision unchanged for any value.
    QCOMPARE(AppVersionText(256, ProgramVersion{1, 5, revision}), expected);
    QCOMPARE(AppVersionText(0, ProgramVersion{12, 0, revision}),
             QStringLiteral(" (V12.0.%1)").arg(revision));
}

void InfoDialogTest::kernelRelease_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<QString>("text");

    // A release packs as major in the top byte, minor in the next byte and build in the low 16
    // bits, read from the leading numbers only: "6.1.0-28-amd64" stops at "-" and gives
    // 0x06010000; a missing third number counts as 0, and a text with no leading number packs to
    // 0.
    QTest::newRow("Debian") << "6.1.0-28-amd64" << quint32(0x06010000) << "6.1.0";
    QTest::newRow("plain") << "5.10.120" << quint32(0x050A0078) << "5.10.120";
    QTest::newRow("two numbers") << "4.19" << quint32(0x04130000) << "4.19.0";
    QTest::newRow("release candidate") << "6.8-rc3" << quint32(0x06080000) << "6.8.0";
    QTest::newRow("empty") << "" << quint32(0) << "0.0.0";
    QTest::newRow("garbage") << "unbekannt" << quint32(0) << "0.0.0";
    // Parts that are too large wrap to their field: 70000 minus 65536 is 4464, hex 1170, and 300
    // minus 256 is 44, hex 2C.
    QTest::newRow("build mod 65536") << "1.2.70000" << quint32(0x01021170) << "1.2.4464";
    QTest::newRow("major mod 256") << "300.2.1" << quint32(0x2C020001) << "44.2.1";
    // A build number too long for any integer yields 65535, the field's largest value, rather than
    // a wrapped one.
    QTest::newRow("endless digits")
        << "1.2.99999999999999999999999" << quint32(0x0102FFFF) << "1.2.65535";
}

void InfoDialogTest::kernelRelease()
{
    QFETCH(QString, release);
    QFETCH(quint32, packed);
    QFETCH(QString, text);
    QCOMPARE(packKernelRelease(release), packed);
    QCOMPARE(WinVersionText(packKernelRelease(release)), text);
}

void InfoDialogTest::windowsVersionText_data()
{
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<QString>("text");

    // WinVersionText splits the same packing back into major.minor.build.
    QTest::newRow("XP") << quint32(5u << 24 | 1u << 16 | 2600u) << "5.1.2600";
    QTest::newRow("98 family") << quint32(4u << 24 | 10u << 16 | 2222u) << "4.10.2222";
    QTest::newRow("failed query") << quint32(0) << "0.0.0";
    // All bits set shows the largest value of each field, so no field spills into its neighbour.
    QTest::newRow("all bits") << quint32(0xFFFFFFFF) << "255.255.65535";
}

void InfoDialogTest::windowsVersionText()
{
    QFETCH(quint32, packed);
    QFETCH(QString, text);
    QCOMPARE(WinVersionText(packed), text);
}

void InfoDialogTest::fillTemplate_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");

    const QStringList ten = {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10"};

    // FillTemplate fills placeholders first and decodes backslash escapes after. Here pass 1
    // inserts "a%2", which pass 2 then fills, giving "ab-b".
    QTest::newRow("inserted text filled by a later pass")
        << "%1-%2" << QStringList{"a%2", "b"} << "ab-b";
    // Text that a pass inserts is not searched again by that same pass, so a value of "%1" cannot
    // repeat itself.
    QTest::newRow("inserted text not searched by its own pass")
        << "%1|%1" << QStringList{"%1"} << "%1|%1";
    // A placeholder with no value is removed.
    QTest::newRow("missing value vanishes") << "x%4y" << QStringList{"a", "b", "c"} << "xy";
    QTest::newRow("every occurrence") << "%2%1%2" << QStringList{"a", "b"} << "bab";
    QTest::newRow("tab") << "a\\tb" << QStringList{} << "a\tb";
    QTest::newRow("backslash") << "a\\\\b" << QStringList{} << "a\\b";
    QTest::newRow("trailing backslash") << "ab\\" << QStringList{} << "ab";
    QTest::newRow("quotes in any case") << "\\Hq\\h" << QStringList{} << "\"q\"";
    QTest::newRow("carriage return") << "a\\Nb" << QStringList{} << "a\rb";
    QTest::newRow("line feed") << "a\\lb" << QStringList{} << "a\nb";
    QTest::newRow("other escaped character") << "\\x\\%1" << QStringList{"v"} << "xv";
    // Escapes inside inserted values are decoded too, since decoding runs on the filled text.
    QTest::newRow("escapes inside values") << "<%1>" << QStringList{"a\\tb\\\\"} << "<a\tb\\>";
    // Two-digit placeholders: %10 takes the tenth value, not the first value followed by 0. In
    // "%100" the third digit stays text, giving "v100", and a missing tenth value removes all of
    // %10.
    QTest::newRow("ten values") << "%10|%1|%2|%9" << ten << "v10|v1|v2|v9";
    QTest::newRow("value ten then a digit") << "%100" << ten << "v100";
    QTest::newRow("value ten missing") << "[%10]" << QStringList{"a"} << "[]";
}

void InfoDialogTest::fillTemplate()
{
    QFETCH(QString, templateText);
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    QCOMPARE(FillTemplate(templateText, values), expected);
}

void InfoDialogTest::templateStepsStayApart()
{
    // Each step alone: ReplacePlaceholders leaves escapes as they are, including a trailing
    // backslash, and DecodeEscapes leaves placeholders.
    QCOMPARE(ReplacePlaceholders("\\t%1\\", {"x"}), "\\tx\\");
    QCOMPARE(DecodeEscapes("%1\\t"), "%1\t");
}

void InfoDialogTest::updateAddressAndMailLink()
{
    const QString address = updateAddress();
    QCOMPARE(address, "www.velmora.example/?find_update&app=ladeuhr&ver=" + Dotted +
                          "&win=" + WinVersionText());
    // The address must be all lower case, so the version and Windows texts add no capitals.
    QCOMPARE(address, address.toLower());

    // The mail subject names the operating system, and the expected text below spells out Linux.
    if (QSysInfo::kernelType() != QLatin1String("linux"))
        QSKIP("The subject names the operating system the tests run on.");
    QCOMPARE(supportMailLink(), "mailto:support@velmora.example?subject=Ihre Software Ladeuhr" +
                                    LetterFramed + " unter Linux " + WinVersionText());
}

void InfoDialogTest::screenCorner_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("corner");

    // The dialog opens in the screen's corner when either side is at most 640 by 480: 1280 x 480
    // qualifies by its height, 640 x 1024 by its width, and 641 x 481 by neither.
    QTest::newRow("640 x 480") << QSize(640, 480) << true;
    QTest::newRow("800 x 600") << QSize(800, 600) << false;
    QTest::newRow("1280 x 480") << QSize(1280, 480) << true;
    QTest::newRow("640 x 1024") << QSize(640, 1024) << true;
    QTest::newRow("641 x 481") << QSize(641, 481) << false;
}

void InfoDialogTest::screenCorner()
{
    QFETCH(QSize, screen);
    QFETCH(bool, corner);
    QCOMPARE(opensInScreenCorner(screen), corner);
}

void InfoDialogTest::oneDialogHoweverOftenShown()
{
    // Repeated showInstance calls hand back the same dialog and open no second one.
    InfoFormFreeware* dialog = InfoFormFreeware::showInstance();
    QVERIFY(dialog);
    QCOMPARE(InfoFormFreeware::showInstance(), dialog);
    QCOMPARE(InfoFormFreeware::showInstance(), dialog);
    QCOMPARE(InfoFormFreeware::instance(), dialog);
    QCOMPARE(openInfoDialogs(), 1);

    QVERIFY(dialog->isVisible());
    // Non-modal and without a parent, it is a top-level window that deletes itself when closed.
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->parentWidget(), nullptr);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Info über Ladeuhr"));
    QVERIFY(dialog->Label()->text().startsWith(TitleLine + "\n\n"));
    QCOMPARE(dialog->Label()->text(), infoDialogText());

    // No minimize or maximize button, together with equal minimum and maximum sizes, keeps the
    // dialog at one fixed size.
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
}

void InfoDialogTest::shownAgainKeepsPlaceAndText()
{
    InfoFormFreeware* dialog = InfoFormFreeware::showInstance();
    // Showing the open dialog again must neither move it back nor rebuild its text, so both are
    // changed first.
    const QPoint moved = dialog->pos() + QPoint(37, 23);
    dialog->move(moved);
    dialog->Label()->setText(QStringLiteral("verändert"));

    QCOMPARE(InfoFormFreeware::showInstance(), dialog);

    QCOMPARE(dialog->pos(), moved);
    QCOMPARE(dialog->Label()->text(), QStringLiteral("verändert"));
}

void InfoDialogTest::closedAndShownAgainIsBuiltAnew()
{
    // QPointer turns null once the dialog is deleted, which shows that closing really destroys it.
    QPointer<InfoFormFreeware> first = InfoFormFreeware::showInstance();
    const QPoint placed = first->pos();
    first->move(placed + QPoint(37, 23));
    first->Label()->setText(QStringLiteral("verändert"));

    closeAndDelete(first);
    QVERIFY(first.isNull());
    QCOMPARE(InfoFormFreeware::instance(), nullptr);
    QCOMPARE(openInfoDialogs(), 0);

    InfoFormFreeware* second = InfoFormFreeware::showInstance();
    // The new dialog has neither the moved position nor the changed text, because showInstance
    // builds it from scratch after a close.
    QCOMPARE(second->pos(), placed);
    QCOMPARE(second->Label()->text(), infoDialogText());
    QCOMPARE(openInfoDialogs(), 1);
}

void InfoDialogTest::controlsOpenTheirTargets_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("url");

    QTest::newRow("Btn(1)") << "Btn1"
                            << "https://www.velmora.example/?find_update&app=ladeuhr&ver=" +
                                   Dotted + "&win=" + WinVersionText();
    // The mail button's expected subject names Linux, so its row is added only when the tests run
    // on Linux.
    if (QSysInfo::kernelType() == QLatin1String("linux")) {
        QTest::newRow("Btn(0)") << "Btn0"
                                << "mailto:support@velmora.example?subject=Ihre Software Ladeuhr" +
                                       LetterFramed + " unter Linux " + WinVersionText();
    }
    QTest::newRow("Image1") << "Image1"
                            << "https://www.velmora.example";
}

void InfoDialogTest::controlsOpenTheirTargets()
{
    QFETCH(QString, control);
    QFETCH(QString, url);
    OpenRecorder opened;
    InfoFormFreeware* dialog = InfoFormFreeware::showInstance();
    auto* widget = dialog->findChild<QWidget*>(control);
    QVERIFY(widget);

    // Two clicks must open the same target twice and leave the dialog open.
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::mouseClick(widget, Qt::LeftButton);

    QCOMPARE(opened.urls.size(), 2);
    // Compares decoded text so the percent-escaping of the address does not matter.
    QCOMPARE(QUrl::fromPercentEncoding(opened.urls.first().toEncoded()), url);
    QCOMPARE(opened.urls.at(1), opened.urls.first());
    QVERIFY(dialog->isVisible());
}

void InfoDialogTest::closeButtonClosesTheDialog()
{
    OpenRecorder opened;
    QPointer<InfoFormFreeware> dialog = InfoFormFreeware::showInstance();

    // Btn(3) closes the dialog; the deferred delete is then flushed so the QPointer can show the
    // deletion.
    QTest::mouseClick(dialog->Btn(3), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(dialog.isNull());
    QCOMPARE(InfoFormFreeware::instance(), nullptr);
    QVERIFY(opened.urls.isEmpty());
}

void InfoDialogTest::returnKeyOpensNothing()
{
    OpenRecorder opened;
    InfoFormFreeware* dialog = InfoFormFreeware::showInstance();

    // Return and Enter on every button that Tab reaches, then Return on the dialog itself, must
    // neither open a target nor close the dialog.
    for (const int index : {1, 0, 3}) {
        QTest::keyClick(dialog->Btn(index), Qt::Key_Return);
        QTest::keyClick(dialog->Btn(index), Qt::Key_Enter);
    }
    QTest::keyClick(dialog, Qt::Key_Return);

    QVERIFY(opened.urls.isEmpty());
    QCOMPARE(InfoFormFreeware::instance(), dialog);
    QVERIFY(dialog->isVisible());
}

void InfoDialogTest::escapeKeepsTheDialogOpen()
{
    InfoFormFreeware* dialog = InfoFormFreeware::showInstance();
    // Escape on the dialog or on the close button must not close it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::keyClick(dialog->Btn(3), Qt::Key_Escape);
    QCOMPARE(InfoFormFreeware::instance(), dialog);
    QVERIFY(dialog->isVisible());
}

void InfoDialogTest::pictureCursorIconAndTabOrder()
{
    InfoFormFreeware* dialog = InfoFormFreeware::showInstance();

    ClickablePicture* picture = dialog->Image1();
    QCOMPARE(picture->cursor().shape(), Qt::BitmapCursor);
    QVERIFY(!picture->cursor().pixmap().isNull());
    QVERIFY(!picture->pixmap().isNull());
    QCOMPARE(picture->toolTip(),
             "Klicken Sie hier, um noch mehr interessante VELMORA-Programme kennenzulernen ...");
    QVERIFY(!dialog->windowIcon().isNull());

    // The buttons that Tab reaches, in the order it reaches them.
    QList<QWidget*> tabStops;
    QWidget* widget = dialog->Btn(1);
    // Follows the focus chain once around, starting and stopping at Btn(1), and keeps only widgets
    // that accept Tab focus.
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            tabStops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget != dialog->Btn(1));
    const QList<QWidget*> expected = {dialog->Btn(1), dialog->Btn(0), dialog->Btn(3)};
    QCOMPARE(tabStops, expected);
}

QTEST_MAIN(InfoDialogTest)
#include "tst_info_dialog.moc"
