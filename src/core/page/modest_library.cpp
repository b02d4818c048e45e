#include "core/page/modest_library.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {

// The library the headers describe; its major version is the ABI they were written for.
constexpr char ModestSoname[] = "libmodest.so.0";

[[noreturn]] void cannotLoad(const char* what)
{
    std::fprintf(stderr, "ladeuhr: %s: %s\n", ModestSoname, what ? what : "");
    std::fflush(stderr);
    std::_Exit(127);
}

template <typename Function> void resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        cannotLoad(dlerror());
}

ModestLibrary load()
{
    void* library = dlopen(ModestSoname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        cannotLoad(dlerror());
    ModestLibrary functions;
#define LADEUHR_MODEST_RESOLVE(name) resolve(library, #name, functions.name);
    LADEUHR_MODEST_FUNCTIONS(LADEUHR_MODEST_RESOLVE)
#undef LADEUHR_MODEST_RESOLVE
    return functions;
}

} // namespace

const ModestLibrary& modest()
{
    static const ModestLibrary functions = load();
    return functions;
}
