/*
 * Builds a Qt save dialog for a title, filter and suggested path, then lets either the installed
 * answerer or the user choose the path; the answerer stays in a function-local static until it is
 * replaced.
 */
#include "ui/widgets/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {

SaveFileAnswerer& currentAnswerer()
{
    static SaveFileAnswerer answerer;
    return answerer;
}

} // namespace

void setSaveFileAnswerer(SaveFileAnswerer answerer)
{
    currentAnswerer() = std::move(answerer);
}

QString askSaveFileName(QWidget* parent, const QString& title, const QString& nameFilter,
                        const QString& suggestedPath)
{
    QFileDialog dialog(parent, title, suggestedPath, nameFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // For example, a suggested path "bericht.html" gives the suffix "html", which is added to a
    // typed name that has none.
    dialog.setDefaultSuffix(QFileInfo(suggestedPath).suffix());
    // Qt's own dialog speaks German with Qt's translations; the desktop's may not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The answerer gets the fully prepared dialog, and whatever it returns is passed straight
    // back.
    if (currentAnswerer())
        return currentAnswerer()(dialog);
    // A dialog that is cancelled, or that selects nothing, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
