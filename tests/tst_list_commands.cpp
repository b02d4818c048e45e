// The list's own keys and context menu on the real window with real files: Del, Ctrl+C, a right
// click and the menu key.

#include "core/rows/file_list_model.h"
#include "test_support.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

using Mask = std::vector<char>;

const QString CopyHeader = QStringLiteral("Dateiname\tGröße\tDatum\tDauer h:mm:ss\n");

// Focuses the list in an active window, where a user's keys go.
bool focusList(Form1& w)
{
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        return false;
    probe(w).Liste()->setFocus();
    return QApplication::focusWidget() == probe(w).Liste();
}

QStringList dropFourFiles(Form1& w, const QTemporaryDir& dir);

// The window with its settings in a sandbox and a folder for the files to drop.
struct Fixture
{
    SettingsSandbox sandbox;
    QTemporaryDir dir;
    CheckedWindow window;
    Form1& w = window.form;

    // The four files listed, the list focused and the rows of `mask` selected.
    bool fourFilesSelected(const Mask& mask)
    {
        if (dropFourFiles(w, dir).size() != 4 || !focusList(w))
            return false;
        selectRows(w, mask);
        return true;
    }
};

// Four files of different sizes, dropped together; the list shows them in name order.
QStringList dropFourFiles(Form1& w, const QTemporaryDir& dir)
{
    QStringList paths;
    const QList<std::pair<const char*, qint64>> files = {
        {"a.html", 1000}, {"b.gif", 2514}, {"c.gif", 30000}, {"d.css", 0}};
    for (const auto& [name, size] : files)
        paths.append(makeFile(dir.filePath(QLatin1String(name)), size));
    if (!dropFiles(w, paths))
        return {};
    return paths;
}

// What the clipboard should hold for the rows: the header, then the four shown texts per row.
QString expectedCopy(const Form1& w, const QList<int>& rows)
{
    QString text = CopyHeader;
    for (int row : rows)
        text += rowTexts(w, row).mid(0, 4).join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

QString statistic(const Form1& w)
{
    return probe(w).statusPanel(1)->text();
}

// The menu key, as the window system hands it on: a keyboard context menu event for the widget
// with the focus (the offscreen platform has no keyboard of its own to make one).
QMenu* openMenuWithKey(Form1& w)
{
    const QPoint centre = probe(w).Liste()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, centre,
                            probe(w).Liste()->mapToGlobal(centre));
    QApplication::sendEvent(probe(w).Liste(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QAction* menuAction(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class ListCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void deleteKeyRemovesTheSelectedRows_data();
    void deleteKeyRemovesTheSelectedRows();
    void copyKeyPutsTheSelectedRowsOnTheClipboard_data();
    void copyKeyPutsTheSelectedRowsOnTheClipboard();
    void copyKeepsANameWithATabInOneField();
    void contextMenuOffersTheListCommands();
    void rightClickOpensTheMenuForTheRowUnderThePointer();
};

void ListCommandsTest::deleteKeyRemovesTheSelectedRows_data()
{
    QTest::addColumn<Mask>("selected");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("two in the middle")
        << Mask{0, 1, 1, 0} << QStringList{QStringLiteral("a.html"), QStringLiteral("d.css")};
    QTest::newRow("first and last")
        << Mask{1, 0, 0, 1} << QStringList{QStringLiteral("b.gif"), QStringLiteral("c.gif")};
    QTest::newRow("all") << Mask{1, 1, 1, 1} << QStringList();
    QTest::newRow("none: nothing happens")
        << Mask{0, 0, 0, 0}
        << QStringList{QStringLiteral("a.html"), QStringLiteral("b.gif"), QStringLiteral("c.gif"),
                       QStringLiteral("d.css")};
}

void ListCommandsTest::deleteKeyRemovesTheSelectedRows()
{
    QFETCH(Mask, selected);
    QFETCH(QStringList, left);

    Fixture fixture;
    Form1& w = fixture.w;
    QVERIFY(fixture.fourFilesSelected(selected));
    // The totals as they stand before the key: without a selection nothing may change them.
    const QString before = statistic(w);

    QTest::keyClick(probe(w).Liste(), Qt::Key_Delete);

    QCOMPARE(rowNames(w), left);
    if (left.size() == 4) {
        QCOMPARE(statistic(w), before);
    } else {
        QCOMPARE(statistic(w), QStringLiteral("%1 Dateien, davon 0 ausgewählt").arg(left.size()));
        QVERIFY(!probe(w).Btn(4)->isEnabled());
    }
    QCOMPARE(QApplication::focusWidget(), probe(w).Liste());
}

void ListCommandsTest::copyKeyPutsTheSelectedRowsOnTheClipboard_data()
{
    QTest::addColumn<Mask>("selected");
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("one row") << Mask{0, 1, 0, 0} << QList<int>{1};
    QTest::newRow("scattered, in list order") << Mask{1, 0, 1, 1} << QList<int>{0, 2, 3};
    QTest::newRow("all") << Mask{1, 1, 1, 1} << QList<int>{0, 1, 2, 3};
}

void ListCommandsTest::copyKeyPutsTheSelectedRowsOnTheClipboard()
{
    QFETCH(Mask, selected);
    QFETCH(QList<int>, rows);

    Fixture fixture;
    Form1& w = fixture.w;
    QVERIFY(fixture.fourFilesSelected(selected));
    // The current row is not among the selected ones: a copy of the current cell alone would
    // show here.
    probe(w).Liste()->selectionModel()->setCurrentIndex(probe(w).listModel()->index(1, 0),
                                                        QItemSelectionModel::NoUpdate);
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));

    QTest::keyClick(probe(w).Liste(), Qt::Key_C, Qt::ControlModifier);

    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, expectedCopy(w, rows));
    // The figures are the ones shown, not the keys behind them.
    QVERIFY2(copied.contains(QStringLiteral("\t2,5 KB\t")) == selected[1], qPrintable(copied));
    QCOMPARE(copied.count(QLatin1Char('\n')), rows.size() + 1);
    QCOMPARE(rowNames(w).size(), 4);
}

void ListCommandsTest::copyKeepsANameWithATabInOneField()
{
    Fixture fixture;
    Form1& w = fixture.w;
    const QTemporaryDir& dir = fixture.dir;
    const QString path = makeFile(dir.filePath(QStringLiteral("zwei\tteile.html")), 10);
    QVERIFY(dropFiles(w, {path}));
    QVERIFY(focusList(w));
    selectRows(w, Mask{1});
    QTest::keyClick(probe(w).Liste(), Qt::Key_C, Qt::ControlModifier);

    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], QString());
    const QStringList fields = lines[1].split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 4);
    QCOMPARE(fields[0], dir.filePath(QStringLiteral("zwei\\x09teile.html")));
    QCOMPARE(fields[1], QStringLiteral("10 Byte"));
}

void ListCommandsTest::contextMenuOffersTheListCommands()
{
    Fixture fixture;
    Form1& w = fixture.w;
    const QTemporaryDir& dir = fixture.dir;
    QVERIFY(focusList(w));

    // On an empty list every entry is there, none of them can be chosen.
    QMenu* menu = openMenuWithKey(w);
    QVERIFY(menu);
    const QStringList entries = {QStringLiteral("&Kopieren"),
                                 QStringLiteral("Ausgewählte &löschen"),
                                 QStringLiteral("-"),
                                 QStringLiteral("Alle aus&wählen"),
                                 QStringLiteral("&Keine Auswahl"),
                                 QStringLiteral("Auswahl &umkehren"),
                                 QStringLiteral("-"),
                                 QStringLiteral("Als CSV speichern …"),
                                 QStringLiteral("Als HTML-Bericht speichern …")};
    QCOMPARE(menuTexts(menu), entries);
    for (const QAction* action : menu->actions())
        QVERIFY2(!action->isEnabled() || action->isSeparator(), qPrintable(action->text()));
    menu->close();

    QCOMPARE(dropFourFiles(w, dir).size(), 4);
    QVERIFY(focusList(w));
    selectRows(w, Mask{1, 0, 0, 0});
    struct Step
    {
        QString entry;
        Mask after;
        int rows;
    };
    // Each entry does what its button or key does: invert, delete, select all, copy.
    const QList<Step> steps = {{QStringLiteral("Auswahl &umkehren"), Mask{0, 1, 1, 1}, 4},
                               {QStringLiteral("Ausgewählte &löschen"), Mask{0}, 1},
                               {QStringLiteral("Alle aus&wählen"), Mask{1}, 1},
                               {QStringLiteral("&Kopieren"), Mask{1}, 1}};
    for (const Step& step : steps) {
        menu = openMenuWithKey(w);
        QVERIFY(menu);
        QCOMPARE(menuTexts(menu), entries);
        QAction* action = menuAction(menu, step.entry);
        QVERIFY2(action && action->isEnabled(), qPrintable(step.entry));
        action->trigger();
        menu->close();
        QCOMPARE(probe(w).selectedRowMask(), step.after);
        QCOMPARE(probe(w).listModel()->rowCount(), step.rows);
        const int count = static_cast<int>(std::count(step.after.begin(), step.after.end(), 1));
        const QString files = step.rows == 1 ? QStringLiteral("1 Datei")
                                             : QStringLiteral("%1 Dateien").arg(step.rows);
        QCOMPARE(statistic(w), QStringLiteral("%1, davon %2 ausgewählt").arg(files).arg(count));
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), expectedCopy(w, {0}));
    QCOMPARE(rowNames(w), QStringList{QStringLiteral("a.html")});
}

void ListCommandsTest::rightClickOpensTheMenuForTheRowUnderThePointer()
{
    Fixture fixture;
    Form1& w = fixture.w;
    QVERIFY(fixture.fourFilesSelected(Mask({1, 0, 0, 0})));

    // Through the window, as the pointer comes, so that the press brings the context menu.
    QWidget* viewport = probe(w).Liste()->viewport();
    const QRect third = probe(w).Liste()->visualRect(probe(w).listModel()->index(2, 0));
    QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, viewport->mapTo(&w, third.center()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // The click selected the row under the pointer, and the totals follow at once.
    QCOMPARE(probe(w).selectedRowMask(), (Mask{0, 0, 1, 0}));
    QCOMPARE(statistic(w), QStringLiteral("4 Dateien, davon 1 ausgewählt"));
    menuAction(menu, QStringLiteral("Ausgewählte &löschen"))->trigger();
    menu->close();
    QCOMPARE(rowNames(w), (QStringList{QStringLiteral("a.html"), QStringLiteral("b.gif"),
                                       QStringLiteral("d.css")}));
}

QTEST_MAIN(ListCommandsTest)
#include "tst_list_commands.moc"
