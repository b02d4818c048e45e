#pragma once

#include <QByteArrayView>

// How a server sends a file: as it is, or compressed with one of the encodings browsers accept.
enum class ContentEncoding { None, Gzip, Brotli, Zstd };

struct Compression
{
    ContentEncoding encoding = ContentEncoding::None;
    int level = 0;
};

// "none", "gzip", "br", "zstd": the names of the Content-Encoding header.
const char* encodingName(ContentEncoding encoding);

// What size-limit, bundlesize and a careful server use: each library's strongest setting.
int defaultLevel(ContentEncoding encoding);
int lowestLevel(ContentEncoding encoding);
int highestLevel(ContentEncoding encoding);

// ".gz", ".br", ".zst": a file with this suffix beside the original is what a server sends in
// its place. Empty for None.
QByteArrayView precompressedSuffix(ContentEncoding encoding);

// Whether servers compress a file of this name: text formats, and fonts and icons that are not
// compressed inside.
bool isCompressibleName(QByteArrayView fileName);
