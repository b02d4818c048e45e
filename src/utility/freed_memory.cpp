/*
 * Returns freed heap memory to the system on glibc; on other platforms it does nothing.
 */
#include "utility/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}
