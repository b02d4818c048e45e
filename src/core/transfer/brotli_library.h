#pragma once

#include "core/program/shared_library.h"

#include <brotli/encode.h>

// The functions of Debian's Brotli encoder that the transfer sizes call, each listed once: the
// list makes both the table's members and their look-up by name.
#define LADEUHR_BROTLI_FUNCTIONS(FUNCTION)                                                         \
    FUNCTION(BrotliEncoderVersion)                                                                 \
    FUNCTION(BrotliEncoderCreateInstance)                                                          \
    FUNCTION(BrotliEncoderSetParameter)                                                            \
    FUNCTION(BrotliEncoderCompressStream)                                                          \
    FUNCTION(BrotliEncoderIsFinished)                                                              \
    FUNCTION(BrotliEncoderHasMoreOutput)                                                           \
    FUNCTION(BrotliEncoderDestroyInstance)                                                         \
    FUNCTION(BrotliEncoderMaxCompressedSize)                                                       \
    FUNCTION(BrotliEncoderCompress)

struct BrotliLibrary
{
    LADEUHR_BROTLI_FUNCTIONS(LADEUHR_FUNCTION_MEMBER)
    void find(const SharedLibrary& library) { LADEUHR_BROTLI_FUNCTIONS(LADEUHR_FUNCTION_FIND) }
};

// The encoder's functions, from the library opened the first time a size is compressed with
// Brotli (see SharedLibrary); reports without it are the rule.
const BrotliLibrary& brotli();
