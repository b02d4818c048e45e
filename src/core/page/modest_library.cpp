#include "core/page/modest_library.h"

#include "core/program/shared_library.h"

namespace {

ModestLibrary load()
{
    // The major version is the ABI the headers were written for (Debian's libmodest0).
    const SharedLibrary library("libmodest.so.0");
    ModestLibrary functions;
#define LADEUHR_MODEST_FIND(name) library.find(#name, functions.name);
    LADEUHR_MODEST_FUNCTIONS(LADEUHR_MODEST_FIND)
#undef LADEUHR_MODEST_FIND
    return functions;
}

} // namespace

const ModestLibrary& modest()
{
    static const ModestLibrary functions = load();
    return functions;
}
