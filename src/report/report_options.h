#pragma once

#include "report/report_settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// What an option takes after its name, and so what the config file holds for it.
enum class OptionKind {
    Flag,     // nothing; true or false in the config file
    Text,     // a name or a number
    Path,     // a file or folder; relative to the config file's folder there
    Size,     // bytes, with or without a unit
    Duration, // a time like 0:00:08 or 450ms
    Percent,
    Number,
    Choice, // one of the option's names
    Target, // FORMAT=FILE
};

// Where an option may be given.
enum class OptionScope {
    Mode,      // says what the program does: the command line only
    Start,     // how a report run reads its options: with --report, on the command line only
    Report,    // with --report, also in the config file
    Pages,     // --page itself: like Report, listed with the page mode
    WithPages, // like Report, and only with --page
};

// One value of an option as it was given: the text as an argument spells it (names escaped the
// reversible way), the folder a relative path in it counts from, and where it came from.
struct OptionValue
{
    QString option; // "--budget", for messages that name it
    QString text;
    QByteArray folder;
    QString origin; // "DATEI: Schlüssel \"budget\"" for a config file; empty for the command line
};

// Every option given, by long name; a repeatable one has all its values in order, any other
// only its last.
using GivenOptions = QMap<QString, QList<OptionValue>>;

struct ReportOption
{
    QString name = {};      // the long name without "--", also the config file's key
    QString shortName = {}; // "h" for -h; mostly empty
    OptionKind kind = OptionKind::Flag;
    OptionScope scope = OptionScope::Report;
    bool repeatable = false;
    QString valueName = {};   // shown in --help: "DAUER"
    QString help = {};        // German; each further line continues under the first
    QStringList choices = {}; // what a Choice accepts, as --help and the schema name it
    // Options of one nonzero group exclude each other, and one given on the command line sets
    // aside all of its group from the config file.
    int group = 0;
    // How a value lands in the settings; an error in German. Unset for the options that steer
    // the run itself (--report, --help, --config).
    std::optional<QString> (*apply)(ReportSettings& settings, const OptionValue& value) = nullptr;
};

// Every option once, in the order they are applied and listed in --help.
std::span<const ReportOption> reportOptions();
const ReportOption* findReportOption(const QString& name);

// The lines of --help for the options of these scopes, two columns as in the rest of it.
QString optionHelp(std::initializer_list<OptionScope> scopes);

// The JSON Schema of the config file, made from the table: docs/ladeuhrrc.schema.json is this.
QJsonObject configSchema();

// A path option's value as the file system's bytes, absolute against the value's folder;
// nothing when it is empty.
std::optional<QByteArray> pathValue(const OptionValue& value);
