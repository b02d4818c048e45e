#include "report/command_line.h"

#include "core/format/name_escape.h"
#include "core/program/version_text.h"
#include "core/rows/transfer_profiles.h"
#include "core/walk/file_system.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

struct ValueOption
{
    const char* name;
    const char* valueName;
};

// The options that only make sense with --report.
constexpr ValueOption ReportValueOptions[] = {
    {"profile", "N|NAME"}, {"rate", "R"},         {"availability", "P"},     {"sort", "KEY"},
    {"format", "FORMAT"},  {"budget", "H:MM:SS"}, {"file-budget", "H:MM:SS"}};

CommandLine failure(const QString& message)
{
    CommandLine result;
    result.mode = CommandLine::Mode::Error;
    result.error = message;
    return result;
}

// The value option whose value is missing: QCommandLineParser only says so in English, and only
// the last argument can lack its value.
QString missingValueMessage(const QStringList& arguments)
{
    QString option = arguments.isEmpty() ? QString() : arguments.last();
    if (option.contains(QLatin1Char('=')))
        option = option.left(option.indexOf(QLatin1Char('=')));
    return QStringLiteral("Die Option %1 braucht einen Wert.").arg(option);
}

} // namespace

QByteArray absolutePath(const QByteArray& path, const QByteArray& currentFolder)
{
    const bool absolute = path.startsWith('/');
    const QByteArray joined = absolute ? path : currentFolder + '/' + path;
    const bool network = joined.startsWith("//") && !joined.startsWith("///");
    QList<QByteArray> parts;
    for (const QByteArray& part : joined.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == ".." && !parts.isEmpty() && parts.last() != "..") {
            parts.removeLast();
            continue;
        }
        if (part == ".." && !network)
            continue; // "/.." is "/"
        parts.append(part);
    }
    return (network ? QByteArray("//") : QByteArray("/")) + parts.join('/');
}

CommandLine parseCommandLine(const QList<QByteArray>& arguments)
{
    // The parser works on text, while names are bytes: each argument goes in escaped, and the
    // paths come out again exactly as they were given, whatever their encoding.
    QStringList texts;
    for (const QByteArray& argument : arguments)
        texts.append(escapeName(argument));
    if (texts.isEmpty())
        texts.append(QStringLiteral("ladeuhr"));

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption report(QStringLiteral("report"));
    const QCommandLineOption reverse(QStringLiteral("reverse"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(report);
    parser.addOption(reverse);
    for (const ValueOption& option : ReportValueOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString(),
                                            QString::fromLatin1(option.valueName)));
    }

    if (!parser.parse(texts)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString& name = unknown.first();
            return failure(
                QStringLiteral("Unbekannte Option: %1%2")
                    .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        if (texts.last().startsWith(QLatin1Char('-')))
            return failure(missingValueMessage(texts));
        return failure(QStringLiteral("Die Befehlszeile ist fehlerhaft."));
    }

    CommandLine result;
    if (parser.isSet(help)) {
        result.mode = CommandLine::Mode::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.mode = CommandLine::Mode::Version;
        return result;
    }

    const bool reportMode = parser.isSet(report);
    if (!reportMode) {
        if (parser.isSet(reverse))
            return failure(QStringLiteral("Die Option --reverse gilt nur mit --report."));
        for (const ValueOption& option : ReportValueOptions) {
            if (parser.isSet(QString::fromLatin1(option.name)))
                return failure(QStringLiteral("Die Option --%1 gilt nur mit --report.")
                                   .arg(QString::fromLatin1(option.name)));
        }
    }

    ReportSettings& settings = result.report;
    applyProfile(settings, QStringLiteral("4"));
    const auto value = [&parser](const char* name) {
        return parser.value(QString::fromLatin1(name));
    };
    const bool profileSet = parser.isSet(QStringLiteral("profile"));
    const bool rateSet = parser.isSet(QStringLiteral("rate"));
    if (profileSet && rateSet)
        return failure(QStringLiteral("--profile und --rate schließen einander aus."));
    if (profileSet) {
        if (const std::optional<QString> error = applyProfile(settings, value("profile")))
            return failure(*error);
    }
    if (rateSet) {
        if (const std::optional<QString> error = applyRate(settings, value("rate")))
            return failure(*error);
    }
    if (parser.isSet(QStringLiteral("availability"))) {
        const Parsed<int> parsed = parseAvailability(value("availability"));
        if (const QString* error = std::get_if<QString>(&parsed))
            return failure(*error);
        settings.availability = std::get<int>(parsed);
    }
    if (parser.isSet(QStringLiteral("sort"))) {
        const Parsed<ReportSort> parsed = parseSort(value("sort"));
        if (const QString* error = std::get_if<QString>(&parsed))
            return failure(*error);
        settings.sort = std::get<ReportSort>(parsed);
    }
    settings.reverse = parser.isSet(reverse);
    if (parser.isSet(QStringLiteral("format"))) {
        const Parsed<ReportFormat> parsed = parseFormat(value("format"));
        if (const QString* error = std::get_if<QString>(&parsed))
            return failure(*error);
        settings.format = std::get<ReportFormat>(parsed);
    }
    for (const char* name : {"budget", "file-budget"}) {
        if (!parser.isSet(QString::fromLatin1(name)))
            continue;
        const Parsed<qint64> parsed =
            parseBudget(QStringLiteral("--") + QString::fromLatin1(name), value(name));
        if (const QString* error = std::get_if<QString>(&parsed))
            return failure(*error);
        (qstrcmp(name, "budget") == 0 ? settings.budgetSeconds : settings.fileBudgetSeconds) =
            std::get<qint64>(parsed);
    }

    const QByteArray currentFolder = nativePathBytes(QDir::currentPath());
    for (const QString& path : parser.positionalArguments()) {
        const QByteArray bytes = unescapeName(path);
        if (bytes.isEmpty())
            return failure(QStringLiteral("Ein leerer Pfad ist kein Datei- oder Ordnername."));
        result.paths.append(absolutePath(bytes, currentFolder));
    }
    if (reportMode) {
        if (result.paths.isEmpty())
            return failure(QStringLiteral("--report braucht mindestens einen Pfad."));
        result.mode = CommandLine::Mode::Report;
    }
    return result;
}

QString usageText()
{
    return QStringLiteral("Aufruf: ladeuhr [PFAD...]\n"
                          "        ladeuhr --report [OPTIONEN] PFAD...\n"
                          "\"ladeuhr --help\" beschreibt alle Optionen.\n");
}

QString versionText()
{
    const ProgramVersion version = programVersion();
    return QStringLiteral("Ladeuhr %1.%2.%3\n")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.revision);
}

QString helpText()
{
    QString profiles;
    const TransferProfileTable& table = standardTransferProfiles();
    for (int i = 0; i < TransferProfileCount; ++i) {
        profiles += QStringLiteral("  %1  %2\n").arg(i + 1, 2).arg(table[std::size_t(i)].Name);
    }
    return QStringLiteral(
               "Aufruf: ladeuhr [PFAD...]\n"
               "        ladeuhr --report [OPTIONEN] PFAD...\n"
               "\n"
               "Ladeuhr zeigt, wie lange die Dateien einer Webseite bei einer gewählten\n"
               "Verbindung laden. Mit Pfaden öffnet es das Fenster und nimmt sie auf, als ob\n"
               "sie in die Liste gezogen worden wären. Mit --report misst es ohne Fenster und\n"
               "ohne Bildschirm und schreibt die Liste auf die Standardausgabe.\n"
               "\n"
               "Optionen:\n"
               "  -h, --help              diese Hilfe zeigen\n"
               "  -v, --version           die Version zeigen\n"
               "  --report                ohne Fenster messen und ausgeben\n"
               "  --profile N|NAME        Verbindungsprofil, Nummer oder Name (Vorgabe: 4)\n"
               "  --rate R                Rate in bit/s statt eines Profils, mit k, M oder G:\n"
               "                          \"1.6M\" sind 1.600.000 bit/s\n"
               "  --availability P        Verfügbarkeit des Servers in Prozent, 10 bis 100\n"
               "                          (Vorgabe: 90)\n"
               "  --sort name|size|date|time  Sortierung nach Name, Größe, Datum oder Dauer\n"
               "                          (Vorgabe: name)\n"
               "  --reverse               absteigend sortieren\n"
               "  --format FORMAT         Ausgabeformat: text, csv, json, html, junit oder\n"
               "                          github (Vorgabe: text)\n"
               "  --budget H:MM:SS        fehlschlagen, wenn die Gesamtzeit darüber liegt\n"
               "  --file-budget H:MM:SS   fehlschlagen, wenn eine einzelne Datei darüber liegt\n"
               "\n"
               "Profile:\n") +
           profiles +
           QStringLiteral(
               "\n"
               "Formate:\n"
               "  text    eine Tabelle für Menschen, darunter die Summe\n"
               "  csv     RFC 4180 mit Kopfzeile, für Tabellenkalkulationen\n"
               "  json    ein Dokument mit Einstellungen, Zeilen, Summen und Problemen\n"
               "  html    eine eigenständige Seite mit Summen, Diagrammen und Tabelle:\n"
               "            ladeuhr --report --format html ~/site > bericht.html\n"
               "  junit   JUnit-XML für CI-Server, je Datei ein testcase, dazu \"Gesamt\":\n"
               "            ladeuhr --report --format junit --file-budget 0:00:05 dist > l.xml\n"
               "  github  ::error-Zeilen für GitHub-Workflows; nennt GITHUB_STEP_SUMMARY eine\n"
               "          Datei, kommt dort eine Zusammenfassung in Markdown dazu:\n"
               "            ladeuhr --report --format github --budget 0:00:30 dist\n"
               "\n"
               "Rückgabewerte mit --report:\n"
               "  0  alles innerhalb der Budgets\n"
               "  1  ein Budget ist überschritten\n"
               "  2  Aufruffehler, oder ein Pfad konnte nicht gelesen werden (der Rest wird\n"
               "     trotzdem ausgegeben)\n"
               "\n"
               "Dateinamen werden als UTF-8 geschrieben: ein Backslash als \\\\, jedes Byte,\n"
               "das nicht zu gültigem UTF-8 gehört, als \\xHH; im Textformat auch\n"
               "Steuerzeichen wie Zeilenumbruch und Tabulator. Mehr in \"man ladeuhr\".\n");
}
