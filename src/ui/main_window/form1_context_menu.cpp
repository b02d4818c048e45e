// The list's keys and context menu: Del, Ctrl+C, a right click and the menu key.

#include "ui/main_window/form1.h"

#include "core/format/name_escape.h"
#include "core/rows/file_list_model.h"
#include "ui/main_window/liste_view.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>

namespace {

// The columns a copy carries: those a user sees, in their order.
constexpr FileListModel::Column CopiedColumns[] = {
    FileListModel::PathColumn, FileListModel::SizeColumn, FileListModel::DateColumn,
    FileListModel::DurationColumn};

bool breaksTheLine(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

void Form1::connectListCommands()
{
    // The keys act where the list has the focus, as every file list's do; the view's own copy
    // of a single cell never gets the key.
    auto* copy = new QAction(liste_);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &Form1::copySelectedRows);
    liste_->addAction(copy);
    auto* remove = new QAction(liste_);
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QAction::triggered, this, &Form1::deleteSelectedRows);
    liste_->addAction(remove);

    liste_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(liste_, &QWidget::customContextMenuRequested, this, &Form1::showListContextMenu);
}

QMenu* Form1::buildListContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ListeContextMenu"));
    const bool anySelected = liste_->selectionModel()->hasSelection();
    const bool anyRows = model_->rowCount() > 0;
    const auto add = [this, menu](const char* caption, const QKeySequence& keys, bool enabled,
                                  void (Form1::*command)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setShortcut(keys);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, command);
    };
    const auto addButton = [this, menu](const char* caption, int button, bool enabled) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, button] { Btn_Click(button); });
    };
    add("&Kopieren", QKeySequence::Copy, anySelected, &Form1::copySelectedRows);
    add("Ausgewählte &löschen", QKeySequence::Delete, anySelected, &Form1::deleteSelectedRows);
    menu->addSeparator();
    addButton("Alle aus&wählen", 1, anyRows);
    addButton("&Keine Auswahl", 2, anyRows);
    addButton("Auswahl &umkehren", 3, anyRows);
    // Saving takes the selected rows, or all of them when none is selected.
    menu->addSeparator();
    saveCsvAction_->setEnabled(anyRows);
    saveHtmlAction_->setEnabled(anyRows);
    menu->addAction(saveCsvAction_);
    menu->addAction(saveHtmlAction_);
    return menu;
}

void Form1::showListContextMenu(const QPoint& position)
{
    // The right click that opened the menu may have changed the selection; the totals and the
    // menu's commands go by the rows highlighted now.
    recalculateWithoutBlocking();
    QMenu* menu = buildListContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(liste_->viewport()->mapToGlobal(position));
}

QString Form1::selectedRowsAsText() const
{
    QStringList header;
    for (FileListModel::Column column : CopiedColumns)
        header.append(FileListModel::columnTitle(column));
    QString text = header.join(QLatin1Char('\t')) + QLatin1Char('\n');

    const std::vector<char> mask = liste_->selectedRowMask();
    for (std::size_t row = 0; row < mask.size(); ++row) {
        if (!mask[row])
            continue;
        const int index = static_cast<int>(row);
        QStringList fields;
        for (FileListModel::Column column : CopiedColumns)
            fields.append(model_->data(model_->index(index, column)).toString());
        // A tab or a line break in a file name would split the row; such a name goes in the
        // report's reversible escape, so that it stays one field.
        if (breaksTheLine(fields.first()))
            fields.first() = escapeName(model_->fileRow(index).path, ControlEscape::All);
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void Form1::copySelectedRows()
{
    if (!liste_->selectionModel()->hasSelection())
        return;
    QGuiApplication::clipboard()->setText(selectedRowsAsText());
}

void Form1::deleteSelectedRows()
{
    if (!liste_->selectionModel()->hasSelection())
        return;
    Btn_Click(4);
}
