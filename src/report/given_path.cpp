#include "report/given_path.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

QByteArray currentFolderBytes()
{
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    while (::getcwd(folder.data(), std::size_t(folder.size())) == nullptr) {
        if (errno != ERANGE)
            return QByteArray();
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return folder;
}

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
        struct stat facts;
        if (::stat(before.constData(), &facts) != 0 || !S_ISDIR(facts.st_mode)) {
            parts.append(part);
            continue;
        }
        if (::lstat(before.constData(), &facts) == 0 && S_ISLNK(facts.st_mode)) {
            char* const target = ::realpath(before.constData(), nullptr);
            if (target == nullptr) {
                parts.append(part);
                continue;
            }
            root = "/";
            parts = QByteArray(target).split('/');
            std::free(target);
            parts.removeAll(QByteArray());
            if (parts.isEmpty())
                continue;
        }
        parts.removeLast();
    }
    return root + parts.join('/');
}
