#include "core/program/shared_library.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {

[[noreturn]] void cannotLoad(const char* soname)
{
    const char* why = dlerror();
    std::fprintf(stderr, "ladeuhr: %s: %s\n", soname, why ? why : "");
    std::fflush(stderr);
    std::_Exit(127);
}

} // namespace

SharedLibrary::SharedLibrary(const char* soname)
    : soname_(soname)
    // Opened for good: the functions found in it are kept for the program's life.
    , handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_)
        cannotLoad(soname_);
}

void* SharedLibrary::symbol(const char* name) const
{
    void* found = dlsym(handle_, name);
    if (!found)
        cannotLoad(soname_);
    return found;
}
