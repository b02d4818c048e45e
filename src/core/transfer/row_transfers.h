#pragma once

#include "core/rows/file_list_model.h"
#include "core/rows/path_list.h"
#include "core/transfer/content_encoding.h"
#include "core/transfer/transfer_size.h"
#include "core/transfer/transfer_size_cache.h"
#include "core/walk/file_system.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The compressed size of every row, worked out on threads of its own so that the window goes on
// meanwhile: each file is looked at, taken from the cache when known, and read otherwise. A newer
// choice or a cleared list supersedes it: destroying it ends the reading after the files in
// hand. Rows whose names servers do not compress keep their own size, as in the report.
class RowTransfers
{
public:
    // The rows as the list holds them: each path with its length and its row id, and how many
    // ids the list has handed out. With `precompressedBeside`, as for a page's files, a file
    // with the encoding's suffix beside a row ("app.js.br") is what a server sends for it, as
    // the report counts it; `precompressed` names such files by the original's path where the
    // window has taken them out of the list, with the bytes they hold.
    struct Rows
    {
        PathList paths;
        std::vector<qint64> lengths;
        std::vector<quint32> ids;
        quint32 idCount = 0;
    };
    RowTransfers(Rows rows, const Compression& compression,
                 std::shared_ptr<TransferSizeCache> cache, bool precompressedBeside = false,
                 QHash<QByteArray, qint64> precompressed = {});
    ~RowTransfers();
    RowTransfers(const RowTransfers&) = delete;
    RowTransfers& operator=(const RowTransfers&) = delete;

    // Asks the workers to stop after the files in hand; done() says when they have.
    void cancel() { cancelled_ = true; }
    bool done() const { return done_.load(); }
    // How far the reading has come, in bytes of the files that had to be read.
    qint64 bytesDone() const { return bytesRead_.load(); }
    qint64 bytesTotal() const { return bytesTotal_.load(); }
    // Once done: one for each row id, as the list takes them.
    const FileListModel::TransferSizes& transfers() const { return byId_; }

private:
    void run();
    void orderById();

    PathList paths_;
    std::vector<qint64> lengths_;
    std::vector<quint32> ids_;
    quint32 idCount_ = 0;
    Compression compression_;
    bool precompressedBeside_ = false;
    QHash<QByteArray, qint64> precompressed_;
    std::shared_ptr<TransferSizeCache> cache_;
    std::vector<FileListModel::RowTransfer> transfers_;
    FileListModel::TransferSizes byId_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
    std::atomic<qint64> bytesRead_{0};
    std::atomic<qint64> bytesTotal_{0};
    std::thread thread_;
};
