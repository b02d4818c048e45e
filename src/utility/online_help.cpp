/*
 * Finds the help file in the folder that ProgrammPfad() returns and opens it with ShellOpen, or
 * shows an information box when there is no such file.
 */
#include "utility/online_help.h"

#include "utility/help_file.h"
#include "utility/message_box.h"
#include "utility/shell_open.h"

void StartOnlineHilfe(QWidget* parent)
{
    StartOnlineHilfe(parent, ProgrammPfad());
}

void StartOnlineHilfe(QWidget* parent, const QString& programFolder)
{
    // An empty result from findHelpFileIn means that no help file was found.
    const QString helpFile = findHelpFileIn(programFolder);
    if (helpFile.isEmpty()) {
        showMessage(parent,
                    QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."),
                    QMessageBox::Information);
        return;
    }
    ShellOpen(helpFile, 0);
}
