#pragma once

#include "report/report_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the command line asks for. It is read before any application object exists, so that
// the report and the help need no display.
struct CommandLine
{
    enum class Mode { Window, Report, Help, Version, ListProfiles, Error };
    Mode mode = Mode::Window;
    // The paths as the file system's bytes, made absolute against the current folder.
    QList<QByteArray> paths;
    ReportSettings report;
    QString error; // German, for Mode::Error
    // False for a mistake in the config file, which the usage lines say nothing about.
    bool usageHelps = true;
};

// `arguments` are the raw bytes of argv, the program name first.
CommandLine parseCommandLine(const QList<QByteArray>& arguments);

QString helpText();
// Every profile and preset with its rate and round trip, as a German table.
QString profileListText();
QString usageText();
QString versionText();
