#include "ui/main_window/start_paths.h"

#include "core/walk/file_system.h"
#include "core/walk/intake_rules.h"
#include "ui/main_window/form1.h"
#include "ui/widgets/message_box.h"

void takeStartPaths(Form1& window, const QList<QByteArray>& paths)
{
    QList<QByteArray> found;
    for (const QByteArray& path : paths) {
        // A name with "?" goes on to the intake, which has its own message for it.
        if (!hasInvalidCharacters(path) && !readFileFacts(path)) {
            showMessage(&window, missingPathMessage(pathText(path)), QMessageBox::Information);
            continue;
        }
        found.append(path);
    }
    window.takePaths(found);
}
