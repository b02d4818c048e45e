#pragma once

#include "core/rows/row_store.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <vector>

// The paths of the listed rows, taken at one moment for reading on other threads while the
// list goes on changing: the folders and the names shared with the list (a name once stored is
// never changed), and for each row only where its folder and its name are. Taking a million
// rows so costs eight bytes a row and no copy of a name: a slider step takes them every time.
class PathList
{
public:
    PathList() = default;
    PathList(std::vector<QByteArray> folders, RowStore::NameChunks names);

    void reserve(std::size_t count);
    // The next path: folder `folder` of those given and the name at `namePlace` among the names.
    void append(quint32 folder, quint32 namePlace) { places_.push_back({folder, namePlace}); }

    std::size_t size() const { return places_.size(); }
    // Path `index` into a buffer kept for many paths.
    void writePath(std::size_t index, QByteArray& path) const;
    // Path `index` as its folder's number and its name, without putting them together.
    quint32 folderIndex(std::size_t index) const { return places_[index].folder; }
    QByteArrayView name(std::size_t index) const
    {
        return RowStore::nameAt(names_, places_[index].name);
    }

private:
    struct Place
    {
        quint32 folder;
        quint32 name;
    };
    std::vector<QByteArray> folders_;
    RowStore::NameChunks names_;
    std::vector<Place> places_;
};
