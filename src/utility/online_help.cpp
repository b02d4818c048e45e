#include "utility/online_help.h"

#include "utility/help_file.h"
#include "utility/message_box.h"
#include "utility/shell_open.h"

void StartOnlineHilfe(QWidget* parent)
{
    const QString helpFile = FindHilfeDatei();
    if (helpFile.isEmpty()) {
        showMessage(parent,
                    QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."),
                    QMessageBox::Information);
        return;
    }
    ShellOpen(helpFile, 0);
}
