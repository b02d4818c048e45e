#pragma once

#include <QString>
#include <QUrl>

// The URL that a shell target stands for: a "mailto:" link as it is, an absolute path as a local
// file, anything else as a web host (with optional path and query) over https.
QUrl shellTargetUrl(const QString& target);
