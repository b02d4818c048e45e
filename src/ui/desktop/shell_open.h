#pragma once

#include "core/program/shell_target.h"

#include <QString>
#include <QUrl>

#include <functional>

// Hands a URL to the desktop; the default is QDesktopServices::openUrl. Tests install a
// recorder so that no browser starts.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

// Opens a document, web host or mail link in the user's default program, never through a shell
// command line. The show mode cannot be passed on to a Linux desktop; failures stay silent.
void ShellOpen(const QString& target, int showMode);

void OpenMakerSite();
void OpenMagazinSite();
