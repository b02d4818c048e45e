#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <vector>

// The paths of the listed rows, copied at one moment for reading on other threads while the
// list goes on changing: the folders shared with the list, the names side by side. Copying a
// hundred thousand rows so costs a millisecond, where a string for each would cost a hundred.
class PathList
{
public:
    PathList() = default;
    explicit PathList(std::vector<QByteArray> folders);

    void reserve(std::size_t count, std::size_t nameBytes);
    // The next path: folder `folder` of those given and `name`.
    void append(quint32 folder, QByteArrayView name);

    std::size_t size() const { return folderOf_.size(); }
    // Path `index` into a buffer kept for many paths.
    void writePath(std::size_t index, QByteArray& path) const;
    // Path `index` as its folder's number and its name, without putting them together.
    quint32 folderIndex(std::size_t index) const { return folderOf_[index]; }
    QByteArrayView name(std::size_t index) const
    {
        const std::size_t start = index == 0 ? 0 : nameEnds_[index - 1];
        return QByteArrayView(names_.data() + start, qsizetype(nameEnds_[index] - start));
    }

private:
    std::vector<QByteArray> folders_;
    std::vector<quint32> folderOf_;
    std::vector<std::size_t> nameEnds_;
    std::vector<char> names_;
};
