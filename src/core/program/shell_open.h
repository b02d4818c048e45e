#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Hands a URL to the desktop; the default is QDesktopServices::openUrl. Tests install a
// recorder so that no browser starts.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

// The URL that a shell target stands for: a "mailto:" link as it is, an absolute path as a local
// file, anything else as a web host (with optional path and query) over https.
QUrl shellTargetUrl(const QString& target);

// Opens a document, web host or mail link in the user's default program, never through a shell
// command line. The show mode cannot be passed on to a Linux desktop; failures stay silent.
void ShellOpen(const QString& target, int showMode);

void OpenMakerSite();
void OpenMagazinSite();
