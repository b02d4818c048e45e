#include "main_window/form1.h"
#include "utility/qt_translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    installQtTranslations(application);
    QApplication::setApplicationName(QStringLiteral("Ladeuhr"));
    QApplication::setOrganizationName(QStringLiteral("VELMORA Software"));
    QApplication::setApplicationVersion(QStringLiteral(LADEUHR_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("example.velmora.Ladeuhr"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ladeuhr.svg")));

    // The about dialog may outlive the main window; the program ends with its last window.
    Form1 mainWindow;
    mainWindow.Form_Load();
    return application.exec();
}
