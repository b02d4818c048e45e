#include "core/transfer/brotli_library.h"

#include "core/program/shared_library.h"

namespace {

BrotliLibrary load()
{
    // The major version is the ABI the headers were written for (Debian's libbrotli1).
    const SharedLibrary library("libbrotlienc.so.1");
    BrotliLibrary functions;
#define LADEUHR_BROTLI_FIND(name) library.find(#name, functions.name);
    LADEUHR_BROTLI_FUNCTIONS(LADEUHR_BROTLI_FIND)
#undef LADEUHR_BROTLI_FIND
    return functions;
}

} // namespace

const BrotliLibrary& brotli()
{
    static const BrotliLibrary functions = load();
    return functions;
}
