#include "core/transfer/brotli_library.h"

const BrotliLibrary& brotli()
{
    // The major version is the ABI the headers were written for (Debian's libbrotli1).
    return libraryFunctions<BrotliLibrary>("libbrotlienc.so.1");
}
