#include "window_handoff.h"

#include "core/walk/file_system.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int handOverToWindow(char* argv[])
{
    // The window lies beside the real file, in the build tree as in PREFIX/lib/ladeuhr, whatever
    // link this program was started through.
    const QByteArray program = linkFacts("/proc/self/exe").target;
    const QByteArray window = program.left(program.lastIndexOf('/') + 1) + LADEUHR_WINDOW_PROGRAM;
    ::execv(window.constData(), argv);
    const int error = errno;
    const QByteArray message = "ladeuhr: Das Fenster (" + window +
                               ") lässt sich nicht starten: " + QByteArray(std::strerror(error)) +
                               ". Ohne Fenster misst \"ladeuhr --report PFAD...\".\n";
    std::fwrite(message.constData(), 1, std::size_t(message.size()), stderr);
    return 1;
}
