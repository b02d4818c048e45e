#include "report/terminal.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t progressLineShown = 0;

void clearLineAndEnd(int signal)
{
    if (progressLineShown != 0) {
        static const char clearLine[] = "\r\x1b[K";
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, clearLine, sizeof clearLine - 1);
    }
    // Ended by the signal itself, so the shell sees why.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void holdClosedStandardStreams()
{
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number, which is this one.
        const int fd = ::open("/dev/null", O_RDONLY | O_NOCTTY);
        if (fd >= 0 && fd != stream)
            ::close(fd);
    }
}

void setProgressLineShown(bool shown)
{
    static bool handled = false;
    if (shown && !handled) {
        handled = true;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction before = {};
            ::sigaction(signal, nullptr, &before);
            // A signal the caller ignores (a job started with nohup) stays ignored.
            if (before.sa_handler == SIG_IGN)
                continue;
            struct sigaction action = {};
            action.sa_handler = clearLineAndEnd;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    }
    progressLineShown = shown ? 1 : 0;
}
