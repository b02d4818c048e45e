/*
 * Looks up the help file in a program folder, then either passes it to ShellOpen or shows an
 * information box saying none was found.
 */
#include "ui/widgets/online_help.h"

#include "core/program/help_file.h"
#include "ui/desktop/shell_open.h"
#include "ui/widgets/message_box.h"

void StartOnlineHilfe(QWidget* parent)
{
    // With no folder given, the folder from ProgrammPfad() is searched.
    StartOnlineHilfe(parent, ProgrammPfad());
}

void StartOnlineHilfe(QWidget* parent, const QString& programFolder)
{
    const QString helpFile = findHelpFileIn(programFolder);
    if (helpFile.isEmpty()) {
        showMessage(parent,
                    QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."),
                    QMessageBox::Information);
        return;
    }
    ShellOpen(helpFile, 0);
}
