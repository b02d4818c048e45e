#pragma once

#include <QString>
#include <QStringList>

// `text` with the native separator appended unless it already ends with one.
QString AddBackslash(const QString& text);

// The running program's folder, always ending with the native separator.
QString ProgrammPfad();

// An existing regular file (after links) whose name does not begin with a dot.
bool FileExists(const QString& path);

// The eight help candidates below `programFolder` (which ends with a separator), in search order.
QStringList helpFileCandidates(const QString& programFolder);

// The first existing candidate below `programFolder`, or the empty text.
QString findHelpFileIn(const QString& programFolder);

// The first existing help file beside the running program, or the empty text.
QString FindHilfeDatei();
