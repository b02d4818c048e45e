/*
 * Makes command-line paths absolute and finds the folder they share, working on raw bytes so that
 * every name reaches the file system unchanged. absolutePath joins a relative path to the current
 * folder and drops "." and empty parts. At each ".." it asks the file system, through isFolder and
 * linkFacts, whether the part before it may be dropped. givenRoot treats each path as a folder or
 * as a file's folder and narrows a running prefix to the whole names they share.
 */
#include "report/given_path.h"

#include "core/walk/intake_rules.h"

#include <QList>

#include <algorithm>

QByteArray absolutePath(const QByteArray& path, const QByteArray& currentFolder)
{
    const bool absolute = path.startsWith('/');
    if (!absolute && currentFolder.isEmpty())
        return path;
    const QByteArray joined = absolute ? path : currentFolder + '/' + path;
    // Exactly two leading slashes keep the network root; "///x" and deeper collapse to "/".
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
        // Not a folder (missing, or a file): the ".." is kept, so the lookup fails where the file
        // system's would.
        if (!isFolder(before)) {
            parts.append(part);
            continue;
        }
        // After a link, ".." applies to where the link leads: the parts become the target's, and
        // removeLast then drops its last one. An empty target keeps the "..", and a target of "/"
        // alone leaves the path at the root.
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

QByteArray givenRoot(const QList<QByteArray>& paths)
{
    QByteArray root;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QByteArray folder = paths[i];
        if (!isGivenFolder(classifyGivenPath(folder).kind))
            folder.truncate(std::max<qsizetype>(folder.lastIndexOf('/'), 1));
        if (i == 0) {
            root = folder;
            continue;
        }
        // Only whole names count: "/site/a" and "/site/ab" share "/site".
        qsizetype same = 0;
        const qsizetype most = std::min(root.size(), folder.size());
        while (same < most && root[same] == folder[same])
            ++same;
        const bool whole = (same == root.size() || root[same] == '/') &&
                           (same == folder.size() || folder[same] == '/');
        // For root "/site/a" and folder "/site/ab", same stops at 7 with 'b' next in folder, so it
        // moves back to the slash at 5 and the root becomes "/site".
        if (!whole)
            same = root.lastIndexOf('/', same - 1);
        // The minimum of 1 keeps "/" when only the file system's root is shared.
        root.truncate(std::max<qsizetype>(same, 1));
    }
    return root;
}
