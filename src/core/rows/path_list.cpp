/*
 * Keeps, for each listed path, only its folder number and where its name is, and puts a path
 * together on demand.
 */
#include "core/rows/path_list.h"

#include <cstring>

PathList::PathList(std::vector<QByteArray> folders, RowStore::NameChunks names)
    : folders_(std::move(folders))
    , names_(std::move(names))
{}

void PathList::reserve(std::size_t count)
{
    places_.reserve(count);
}

void PathList::writePath(std::size_t index, QByteArray& path) const
{
    const Place place = places_[index];
    const QByteArray& folder = folders_[place.folder];
    const QByteArrayView name = RowStore::nameAt(names_, place.name);
    // Resizing the caller's buffer lets one reader reuse its memory across many paths; the folder
    // bytes and the name bytes are joined with nothing put between them.
    path.resize(folder.size() + name.size());
    std::memcpy(path.data(), folder.constData(), std::size_t(folder.size()));
    std::memcpy(path.data() + folder.size(), name.data(), std::size_t(name.size()));
}
