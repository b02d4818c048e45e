#include "report/given_path.h"

#include <QList>

QByteArray absolutePath(const QByteArray& path, const QByteArray& currentFolder)
{
    const bool absolute = path.startsWith('/');
    if (!absolute && currentFolder.isEmpty())
        return path;
    const QByteArray joined = absolute ? path : currentFolder + '/' + path;
    QByteArray root = joined.startsWith("//") && !joined.startsWith("///") ? "//" : "/";
    QList<QByteArray> parts;
    for (const QByteArray& part : joined.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part != "..") {
            parts.append(part);
            continue;
        }
        if (parts.isEmpty()) {
            // "/.." is "/"; on a network path it names the servers' level and stays.
            if (root == "//")
                parts.append(part);
            continue;
        }
        const QByteArray before = root + parts.join('/');
        if (!isFolder(before)) {
            parts.append(part);
            continue;
        }
        if (const LinkFacts link = linkFacts(before); link.isLink) {
            if (link.target.isEmpty()) {
                parts.append(part);
                continue;
            }
            root = "/";
            parts = link.target.split('/');
            parts.removeAll(QByteArray());
            if (parts.isEmpty())
                continue;
        }
        parts.removeLast();
    }
    return root + parts.join('/');
}
