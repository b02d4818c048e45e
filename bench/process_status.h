#pragma once

#include <QString>
#include <QtGlobal>

// A /proc/PROCESS/status value in bytes ("VmRSS", "VmHWM", "RssAnon"); 0 when it cannot be read.
qint64 statusBytes(const char* key, const QString& process = QStringLiteral("self"));
