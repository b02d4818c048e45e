// Kept apart from <fcntl.h>, whose declarations of open() may come as inline wrappers.

#include "swap_on_open.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <dlfcn.h>
#include <linux/fcntl.h>
#include <sys/types.h>

// Defined in the test program itself, so the dynamic linker binds the program's calls to open and
// open64 here before the C library's.
extern "C" int open(const char* path, int flags, ...);
extern "C" int open64(const char* path, int flags, ...);

namespace {

std::mutex armedLock;
QByteArray armedPath;
QByteArray armedOther;
// Checked without the lock first, so while nothing is armed each open costs only an atomic load.
std::atomic<bool> armed{false};
std::atomic<bool> swapped{false};

void swapIfArmed(const char* path)
{
    if (!armed)
        return;
    const std::lock_guard<std::mutex> lock(armedLock);
    // Checked again under the lock because another thread may have taken the swap in between. The
    // comparison is exact, so only the path string passed to open matches. armed is cleared before
    // the rename so that only one open swaps.
    if (!armed || armedPath != path)
        return;
    armed = false;
    // swapped stays false if the exchange fails, for example when either file is missing.
    swapped = ::renameat2(AT_FDCWD, armedPath.constData(), AT_FDCWD, armedOther.constData(),
                          RENAME_EXCHANGE) == 0;
}

// The mode argument exists only with O_CREAT or O_TMPFILE. O_TMPFILE shares bits with O_DIRECTORY,
// hence the comparison with the full mask; reading va_arg otherwise would read an argument that
// was never passed.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int))
                                                                 : 0;
}

// RTLD_NEXT skips this object and finds the next definition of the name, the C library's.
template <typename Open> Open next(const char* name)
{
    return reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
}

} // namespace

void swapOnNextOpen(const QByteArray& path, const QByteArray& other)
{
    const std::lock_guard<std::mutex> lock(armedLock);
    armedPath = path;
    armedOther = other;
    swapped = false;
    armed = true;
}

bool swapHappened()
{
    return swapped;
}

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    swapIfArmed(path);
    // Looked up once, on the first call; the mode is always passed on and is ignored by the real
    // open when unused.
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    swapIfArmed(path);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}
