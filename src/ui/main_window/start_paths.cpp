#include "ui/main_window/start_paths.h"

#include "core/walk/file_system.h"
#include "core/walk/intake_rules.h"
#include "ui/main_window/form1.h"
#include "ui/widgets/message_box.h"

#include <QMimeData>

namespace {

// A file URL for the path's own bytes, so that names which are not valid UTF-8 reach the
// intake unchanged; a network path ("//server/share") becomes a URL with that host.
QByteArray fileUrl(const QByteArray& path)
{
    const QByteArray encoded = path.toPercentEncoding("/");
    return (path.startsWith("//") ? QByteArray("file:") : QByteArray("file://")) + encoded;
}

} // namespace

void takeStartPaths(Form1& window, const QList<QByteArray>& paths)
{
    QByteArray uriList;
    for (const QByteArray& path : paths) {
        // A name with "?" goes on to the intake, which has its own message for it.
        if (!hasInvalidCharacters(path) && !readFileFacts(path)) {
            showMessage(&window, missingPathMessage(pathText(path)), QMessageBox::Information);
            continue;
        }
        uriList += fileUrl(path) + "\r\n";
    }
    if (uriList.isEmpty())
        return;
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    window.Liste_Drop(&data);
}
