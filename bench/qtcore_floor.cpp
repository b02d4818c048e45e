// The least a program on Debian's QtCore costs to start: it loads QtCore and its libraries (ICU,
// glib, PCRE2, libb2 with OpenMP...) the way ladeuhr does, and returns. bench/startup.py runs it
// beside `ladeuhr --report`: what ladeuhr takes beyond it is its own.
#include <QtGlobal>

int main()
{
    // A call into QtCore, so that --as-needed keeps the library.
    return qVersion() != nullptr ? 0 : 1;
}
