#include "core/program/help_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString AddBackslash(const QString& text)
{
    const QChar separator = QDir::separator();
    if (text.endsWith(separator))
        return text;
    return text + separator;
}

QString ProgrammPfad()
{
    return AddBackslash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    // isFile() follows links, so a link to a help file counts and a dangling one does not;
    // isHidden() is the dot-name on Linux and the hidden attribute on Windows.
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}

QStringList helpFileCandidates(const QString& programFolder)
{
    // The subfolder varies slowest, then the base name, then the final "l": a help lying right
    // beside the program wins over one in "hilfe", and .htm over .html.
    const QString subfolders[] = {QString(), AddBackslash(QStringLiteral("hilfe"))};
    const QString baseNames[] = {QStringLiteral("index"), QStringLiteral("hilfe")};
    const QString extensions[] = {QStringLiteral(".htm"), QStringLiteral(".html")};

    QStringList candidates;
    for (const QString& subfolder : subfolders) {
        for (const QString& baseName : baseNames) {
            for (const QString& extension : extensions)
                candidates.append(programFolder + subfolder + baseName + extension);
        }
    }
    return candidates;
}

QString findHelpFileIn(const QString& programFolder)
{
    for (const QString& candidate : helpFileCandidates(programFolder)) {
        if (FileExists(candidate))
            return candidate;
    }
    return {};
}

QString FindHilfeDatei()
{
    return findHelpFileIn(ProgrammPfad());
}
