#include "core/transfer/content_encoding.h"

#include "core/rows/resource_type.h"

#include <zstd.h>

#include <array>
#include <string_view>

const char* encodingName(ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Gzip:
        return "gzip";
    case ContentEncoding::Brotli:
        return "br";
    case ContentEncoding::Zstd:
        return "zstd";
    default:
        return "none";
    }
}

int defaultLevel(ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Gzip:
        return 9;
    case ContentEncoding::Brotli:
        return 11;
    case ContentEncoding::Zstd:
        return 19;
    default:
        return 0;
    }
}

int lowestLevel(ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Gzip:
    case ContentEncoding::Zstd:
        return 1;
    case ContentEncoding::Brotli:
        // Below 2 brotli compresses each piece as it is handed over, so the size would depend
        // on how the file is read instead of on the file.
        return 2;
    default:
        return 0;
    }
}

int highestLevel(ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Gzip:
        return 9;
    case ContentEncoding::Brotli:
        return 11;
    case ContentEncoding::Zstd:
        return ZSTD_maxCLevel();
    default:
        return 0;
    }
}

QByteArrayView precompressedSuffix(ContentEncoding encoding)
{
    switch (encoding) {
    case ContentEncoding::Gzip:
        return ".gz";
    case ContentEncoding::Brotli:
        return ".br";
    case ContentEncoding::Zstd:
        return ".zst";
    default:
        return {};
    }
}

bool isCompressibleName(QByteArrayView fileName)
{
    static constexpr std::array<std::string_view, 20> compressible{
        "html", "htm", "xhtml", "css", "js",  "mjs", "cjs", "json", "map",  "svg",
        "xml",  "txt", "csv",   "md",  "ico", "ttf", "otf", "eot",  "wasm", "webmanifest"};
    const QByteArrayView extension = fileExtension(fileName);
    for (const std::string_view candidate : compressible) {
        if (equalsIgnoringAsciiCase(extension, candidate))
            return true;
    }
    return false;
}
