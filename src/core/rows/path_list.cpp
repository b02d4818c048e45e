#include "core/rows/path_list.h"

#include <cstring>

PathList::PathList(std::vector<QByteArray> folders)
    : folders_(std::move(folders))
{}

void PathList::reserve(std::size_t count, std::size_t nameBytes)
{
    folderOf_.reserve(count);
    nameEnds_.reserve(count);
    names_.reserve(nameBytes);
}

void PathList::append(quint32 folder, QByteArrayView name)
{
    folderOf_.push_back(folder);
    const std::size_t start = names_.size();
    names_.resize(start + std::size_t(name.size()));
    std::memcpy(names_.data() + start, name.data(), std::size_t(name.size()));
    nameEnds_.push_back(names_.size());
}

void PathList::writePath(std::size_t index, QByteArray& path) const
{
    const QByteArray& folder = folders_[folderOf_[index]];
    const std::size_t nameStart = index == 0 ? 0 : nameEnds_[index - 1];
    const std::size_t nameLength = nameEnds_[index] - nameStart;
    path.resize(folder.size() + qsizetype(nameLength));
    std::memcpy(path.data(), folder.constData(), std::size_t(folder.size()));
    std::memcpy(path.data() + folder.size(), names_.data() + nameStart, nameLength);
}
