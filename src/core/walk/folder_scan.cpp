#include "core/walk/folder_scan.h"

bool FolderScan::markWalked(const QByteArray& folder)
{
    const std::optional<FolderIdentity> identity = folderIdentity(folder);
    if (!identity)
        return true;
    // A whole home folder has tens of thousands of folders: a hash, not a search.
    return walkedFolders_.insert(*identity).second;
}

void FolderScan::ScanVerzeichnis(const QByteArray& folder, bool top)
{
    if (top) {
        GefundeneDateien.clear();
        GefundeneVerzeichnisse.clear();
        unreadableFolders.clear();
    }

    // An explicit stack instead of recursion, so no tree is too deep for the call stack. Popping
    // from the back walks each folder's subfolders last-listed first, each one completely
    // before the next.
    std::vector<QByteArray> pending{folder};
    while (!pending.empty()) {
        const QByteArray current = std::move(pending.back());
        pending.pop_back();
        if (!markWalked(current))
            continue;

        const QByteArray prefix = current.endsWith('/') ? current : current + '/';
        // A folder that cannot be listed simply contributes nothing.
        if (!listFolder(current, entries_))
            unreadableFolders.append(current);
        currentFolder_ = current;
        for (const FolderEntry& entry : entries_) {
            // Dot-names stay out: .htaccess, .git and the like are not part of a page.
            if (entry.name.startsWith('.'))
                continue;
            QByteArray path = prefix + entry.name;
            if (entry.isFolder) {
                GefundeneVerzeichnisse.append(path);
                pending.push_back(std::move(path));
            } else {
                GefundeneDateien.append(std::move(path));
            }
        }
        if (yield_ && !yield_())
            return;
    }
}
