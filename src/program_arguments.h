#pragma once

#include <QByteArray>
#include <QList>

// argv as the bytes the shell handed over, for both programs: a name that is not valid UTF-8
// must reach the file system as it was typed.
inline QList<QByteArray> programArguments(int argc, char* argv[])
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}
