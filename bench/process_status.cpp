/*
 * Reads one field from a process's /proc status file and turns its kB figure into bytes, giving 0
 * when the file cannot be opened or has no such key.
 */
#include "process_status.h"

#include <QByteArray>
#include <QFile>

qint64 statusBytes(const char* key, const QString& process)
{
    QFile status(QStringLiteral("/proc/") + process + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}
