#pragma once

#include "core/transfer/content_encoding.h"

#include <QByteArrayView>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <vector>

// One row of a list as the rule for precompressed files sees it.
struct SiblingRow
{
    // Equal for rows in the same folder, different otherwise.
    quint64 folder = 0;
    QByteArrayView name;
    // Folders take no part; a packed file counts only with its length known.
    bool file = false;
    bool measured = false;
};

struct PrecompressedSibling
{
    std::size_t original;
    std::size_t packed;
};

// "x.css.br" beside "x.css" is what a server sends for x.css when Brotli is chosen: its length
// is x.css's transfer size, and it is no row of its own. Gives every such pair among the rows
// for the encoding's suffix; `sendable(packed)` says whether the packed row is a regular file
// on disk, since a FIFO or a device of that name is nothing a server could send. None without
// an encoding.
std::vector<PrecompressedSibling>
precompressedSiblings(const std::vector<SiblingRow>& rows, ContentEncoding encoding,
                      const std::function<bool(std::size_t packed)>& sendable);
