#pragma once

#include "core/rows/file_row.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

// The rows of the file list, kept compactly: a row is 32 bytes and its name, its folder's path
// is kept once for all rows in it, and a row's whole path is only put together when asked for.
// So a million rows take some sixty megabytes where a path string per row took three times as
// much. A row is known by its id, which stays until compact(); the list's order is kept apart,
// as ids, so sorting moves four bytes per row.
class RowStore
{
public:
    static constexpr unsigned NameChunkBits = 20;
    static constexpr quint32 NameChunkSize = 1u << NameChunkBits;

    struct Row
    {
        qint64 length = NotMeasured; // as in FileRow
        qint64 modified = 0;
        qint32 nanoseconds = 0;
        float seconds = 0.0f;
        quint32 folder : 31 = 0;
        // The facts were read by the walk that listed the row and not measured since.
        quint32 fresh : 1 = 0;
        quint32 name = 0; // where its name lies among the names
    };

    RowStore();
    ~RowStore();
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;

    // Takes a new row and returns its id; nothing when the path is kept already.
    std::optional<quint32> add(QByteArrayView path);
    // Forgets a row: its path can be added again, and compact() leaves it out.
    void forget(quint32 id);

    Row& row(quint32 id) { return rowChunks_[id >> RowChunkBits][id & RowChunkMask]; }
    const Row& row(quint32 id) const { return rowChunks_[id >> RowChunkBits][id & RowChunkMask]; }
    // The beginning of a row's path up to and including its last '/', and the rest.
    QByteArrayView folder(quint32 id) const { return folders_[row(id).folder]; }
    QByteArrayView name(quint32 id) const;
    // The whole path, allocated at its exact size.
    QByteArray path(quint32 id) const;
    // The whole path into a buffer kept for many rows.
    void writePath(quint32 id, QByteArray& path) const;

    // Where a row's name lies among the names (stable for as long as the row), and the names
    // themselves: a name once written is never changed, so other threads may read the chunks
    // of a copy of this list while rows are added.
    quint32 namePlace(quint32 id) const { return row(id).name; }
    using NameChunks = std::vector<std::shared_ptr<const char[]>>;
    NameChunks nameChunks() const { return {nameChunks_.begin(), nameChunks_.end()}; }
    static QByteArrayView nameAt(const NameChunks& chunks, quint32 place);

    quint32 folderCount() const { return quint32(folders_.size()); }
    const std::vector<QByteArray>& folders() const { return folders_; }
    QByteArrayView folderPath(quint32 folder) const { return folders_[folder]; }

    // Ids handed out, and how many of them are forgotten.
    quint32 size() const { return count_; }
    quint32 forgotten() const { return forgotten_; }

    // Keeps only the rows listed in `first` and `second`, whose ids become 0, 1, ... in the
    // order listed; both lists are changed to the new ids. Everything else is given back.
    void compact(std::vector<quint32>& first, std::vector<quint32>& second);
    // Forgets every row and gives back all memory.
    void clear();

private:
    static constexpr unsigned RowChunkBits = 12;
    static constexpr quint32 RowChunkMask = (1u << RowChunkBits) - 1;

    std::optional<quint32> add(QByteArrayView folder, QByteArrayView name);
    quint32 addFolder(QByteArrayView folder);
    quint32 storeName(QByteArrayView name);
    // The slot of the duplicate index that holds the row with this path, or the free slot
    // where it would go.
    std::size_t findSlot(quint32 folder, QByteArrayView name, std::size_t hash) const;
    void growIndex();

    // Rows in chunks of fixed size, so that the store never moves them nor holds spare room
    // for half as many again.
    std::vector<std::unique_ptr<Row[]>> rowChunks_;
    quint32 count_ = 0;
    quint32 forgotten_ = 0;

    // Names, each behind its length, in chunks of a megabyte (a longer name has one of its
    // own); a name's place is its chunk and its offset in it.
    std::vector<std::shared_ptr<char[]>> nameChunks_;
    quint32 nameChunkUsed_ = NameChunkSize;

    std::vector<QByteArray> folders_;
    QHash<QByteArray, quint32> folderIds_;
    quint32 lastFolder_ = 0;

    // The ids of the rows kept, by the hash of folder and name, open addressing: an equal path
    // is the same folder and the same name.
    std::vector<quint32> slots_;
    std::size_t slotsUsed_ = 0;
    std::size_t slotsForgotten_ = 0;
};
