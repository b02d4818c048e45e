#include "core/transfer/content_encoding.h"

#include "core/rows/resource_type.h"

#include <zstd.h>

#include <array>
#include <string_view>

namespace {

struct EncodingFacts
{
    const char* name;
    const char* suffix;
    int defaultLevel;
    int lowestLevel;
    int highestLevel; // zstd asks its library
};

// In the order of ContentEncoding. The defaults are what size-limit, bundlesize and a careful
// server use. Below level 2 brotli compresses each piece as it is handed over, so the size
// would depend on how the file is read instead of on the file.
constexpr std::array<EncodingFacts, 4> Encodings{{
    {"none", "", 0, 0, 0},
    {"gzip", ".gz", 9, 1, 9},
    {"br", ".br", 11, 2, 11},
    {"zstd", ".zst", 19, 1, 0},
}};

const EncodingFacts& factsOf(ContentEncoding encoding)
{
    return Encodings[std::size_t(encoding)];
}

} // namespace

const char* encodingName(ContentEncoding encoding)
{
    return factsOf(encoding).name;
}

int defaultLevel(ContentEncoding encoding)
{
    return factsOf(encoding).defaultLevel;
}

int lowestLevel(ContentEncoding encoding)
{
    return factsOf(encoding).lowestLevel;
}

int highestLevel(ContentEncoding encoding)
{
    return encoding == ContentEncoding::Zstd ? ZSTD_maxCLevel() : factsOf(encoding).highestLevel;
}

QByteArrayView precompressedSuffix(ContentEncoding encoding)
{
    return QByteArrayView(factsOf(encoding).suffix);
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
