#include "core/page/modest_library.h"

const ModestLibrary& modest()
{
    // The major version is the ABI the headers were written for (Debian's libmodest0).
    return libraryFunctions<ModestLibrary>("libmodest.so.0");
}
