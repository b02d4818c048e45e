/*
 * Installs Qt's own German catalogue, named qt_ plus the locale, from the Qt installation's
 * translations folder.
 */
#include "ui/desktop/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslations(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Not installed after a failed load, so freed at once.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
