#include "core/program/freed_memory.h"
#include "core/program/program_names.h"
#include "program_arguments.h"
#include "report/command_line.h"
#include "report/report.h"
#include "report/terminal.h"
#include "ui/desktop/qt_translations.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/start_paths.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>

// The window's program. `ladeuhr` hands over to it with its own arguments whenever they ask for
// the window, so that everything else it does stays free of widgets; the desktop entry, ./run
// and the tests start `ladeuhr` as ever.

namespace {

void writeError(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Whether the window has anywhere to appear. Without a display Qt would end the program with an
// English message and an abort; on a desktop system other than X11 and Wayland Qt decides.
bool hasDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    return false;
#else
    return true;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    holdClosedStandardStreams();
    const CommandLine commandLine = parseCommandLine(programArguments(argc, argv));
    // The report, the help and the version are the other program's; started by hand with them,
    // this one says where they are rather than open a window nobody asked for.
    if (commandLine.mode != CommandLine::Mode::Window) {
        writeError(QStringLiteral("ladeuhr-fenster: Bericht, Hilfe und Version gibt "
                                  "\"ladeuhr\"; dieses Programm öffnet nur das Fenster.\n"));
        return UsageOrUnreadable;
    }
    if (!hasDisplay()) {
        writeError(QStringLiteral("ladeuhr: Kein Bildschirm gefunden (DISPLAY und "
                                  "WAYLAND_DISPLAY sind leer). Das Fenster braucht eine "
                                  "grafische Sitzung; ohne sie misst \"ladeuhr --report "
                                  "PFAD...\".\n"));
        return 1;
    }

    shareOneHeapAmongThreads();
    QApplication application(argc, argv);
    installQtTranslations(application);
    QApplication::setApplicationName(QLatin1String(ProgramName));
    QApplication::setOrganizationName(QLatin1String(MakerName));
    QApplication::setApplicationVersion(QStringLiteral(LADEUHR_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("example.velmora.Ladeuhr"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ladeuhr.svg")));

    // The about dialog may outlive the main window; the program ends with its last window.
    Form1 mainWindow;
    mainWindow.Form_Load();
    // Once the window is up, the paths are taken as one drop of them.
    if (!commandLine.paths.isEmpty()) {
        QTimer::singleShot(0, &mainWindow, [&mainWindow, &commandLine] {
            takeStartPaths(mainWindow, commandLine.paths);
        });
    }
    return application.exec();
}
