// Every text the program writes into its fixed-size window is shown whole for the longest values
// it can really meet, measured with each widget's own font. Run offscreen and, by the end-to-end
// script, on a real X server under a window manager with the desktop's default fonts.

#include "test_support.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/eliding_label.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

#include <climits>

namespace {

// Just under a terabyte: the longest size text ("1023,9 GB") with nearly a terabyte's time.
constexpr qint64 LargestSelection = 1099404253593;

// What is missing of `label`'s text in its present place; empty when it is shown whole.
QString cutOf(const QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect();
    const QString text = label->text();
    QRect needed;
    if (label->wordWrap()) {
        needed = metrics.boundingRect(QRect(0, 0, room.width(), INT_MAX / 2),
                                      int(label->alignment()) | Qt::TextWordWrap, text);
    } else {
        needed = QRect(0, 0, metrics.horizontalAdvance(text), metrics.height());
    }
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return QStringLiteral("%1 needs %2x%3 px, has %4x%5 px")
        .arg(text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// Lets the status bar and the window lay out the texts just set.
void settle(Form1& window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    probe(window).Status()->layout()->activate();
}

} // namespace

class LongestTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void figuresOfTheLargestSelection();
    void labelTexts_data();
    void labelTexts();
    void everyProfileName();
    void longPathInHintPanelKeepsBothEnds();
};

void LongestTextsTest::figuresOfTheLargestSelection()
{
    // The slowest profile at the lowest availability, over a selection of nearly a terabyte:
    // the widest totals and row texts that the program computes.
    SettingsSandbox sandbox;
    QTemporaryDir folder;
    const QString path = makeFile(folder.filePath(QStringLiteral("archiv.zip")), LargestSelection);
    CheckedWindow checked;
    Form1& w = checked.form;
    w.Form_Load();
    probe(w).Regler(0)->setValue(1);
    probe(w).Regler(1)->setValue(10);
    QVERIFY(dropFiles(w, {path}));
    settle(w);

    const QString total = probe(w).GesamtzeitLabel()->text();
    QVERIFY2(total.endsWith(QStringLiteral(" für 1023,9 GB")), qPrintable(total));
    QVERIFY2(total.section(QLatin1Char(':'), 0, 0).size() >= 7, qPrintable(total));
    QVERIFY2(cutOf(probe(w).GesamtzeitLabel()).isEmpty(),
             qPrintable(cutOf(probe(w).GesamtzeitLabel())));

    // The row's figures in their columns, with the margins the view draws around a cell.
    const ListeView* list = probe(w).Liste();
    const int margins =
        2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const QFontMetrics metrics(list->font());
    const QStringList row = rowTexts(w, 0);
    for (int column = 1; column <= 3; ++column) {
        const int needed = metrics.horizontalAdvance(row[column]) + margins;
        QVERIFY2(needed <= list->header()->sectionSize(column),
                 qPrintable(QStringLiteral("%1 needs %2 px").arg(row[column]).arg(needed)));
    }
}

void LongestTextsTest::labelTexts_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("text");

    QTest::newRow("a million rows, all selected")
        << 1 << QStringLiteral("1000000 Dateien, davon 1000000 ausgewählt");
    QTest::newRow("empty-list hint")
        << 2 << QStringLiteral("Ziehen Sie die zu prüfenden Dateien in die obige Liste ...");
}

void LongestTextsTest::labelTexts()
{
    QFETCH(int, panel);
    QFETCH(QString, text);

    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    probe(w).statusPanel(panel)->setText(text);
    settle(w);
    QVERIFY2(cutOf(probe(w).statusPanel(panel)).isEmpty(),
             qPrintable(cutOf(probe(w).statusPanel(panel))));
    // The panels stay inside the window, which does not grow.
    const QRect panelInWindow(probe(w).statusPanel(panel)->mapTo(&w, QPoint(0, 0)),
                              probe(w).statusPanel(panel)->size());
    QVERIFY(w.rect().contains(panelInWindow));
}

void LongestTextsTest::everyProfileName()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    for (int position = 1; position <= 12; ++position) {
        probe(w).Regler(0)->setValue(position);
        QVERIFY2(cutOf(probe(w).ReglerLabel(0)).isEmpty(),
                 qPrintable(cutOf(probe(w).ReglerLabel(0))));
    }
    for (int position : {10, 100}) {
        probe(w).Regler(1)->setValue(position);
        QVERIFY2(cutOf(probe(w).ReglerLabel(1)).isEmpty(),
                 qPrintable(cutOf(probe(w).ReglerLabel(1))));
    }
}

void LongestTextsTest::longPathInHintPanelKeepsBothEnds()
{
    SettingsSandbox sandbox;
    Form1 w;
    w.Form_Load();
    probe(w).statusPanel(1)->setText(QStringLiteral("1000000 Dateien, davon 1000000 ausgewählt"));
    const QString path = QStringLiteral("/home/anna/Webseiten/") +
                         QStringLiteral("unterordner/").repeated(20) +
                         QStringLiteral("startseite.html");
    probe(w).showHint(QStringLiteral("Die Liste wird aufgefüllt: ") + path);
    settle(w);

    const auto* hint = dynamic_cast<const ElidingLabel*>(probe(w).statusPanel(2));
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("Die Liste wird aufgefüllt: ") + path);
    const QString shown = hint->shownText();
    QVERIFY2(shown.startsWith(QStringLiteral("Die Liste wird aufgefüllt: /")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("/startseite.html")), qPrintable(shown));
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY(hint->fontMetrics().horizontalAdvance(shown) <= hint->contentsRect().width());
}

QTEST_MAIN(LongestTextsTest)
#include "tst_longest_texts.moc"
