/*
 * Turns argv's raw bytes into a CommandLine. Each argument is escaped to text and parsed by
 * QCommandLineParser against the reportOptions() table, then collected as GivenOptions keyed by
 * long name. Those options are checked: options outside Mode scope need --report, and options of
 * one group exclude each other. In report mode they are laid over a config file, applied to
 * ReportSettings in table order, and settled. Positional paths are unescaped back to bytes and
 * made absolute. Help, version and the profile list end parsing early, and any mistake becomes
 * Mode::Error with a German message; the remaining functions build the texts those modes print.
 */
#include "report/command_line.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/program/version_text.h"
#include "core/rows/transfer_profiles.h"
#include "core/transfer/connection_presets.h"
#include "core/walk/file_system.h"
#include "report/config_file.h"
#include "report/given_path.h"
#include "report/report_options.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {

// Starts from a default CommandLine, so usageHelps stays true unless the caller clears it.
CommandLine failure(const QString& message)
{
    CommandLine result;
    result.mode = CommandLine::Mode::Error;
    result.error = message;
    return result;
}

// What went wrong, and whether it is in the config file, which the usage lines do not cover.
struct Mistake
{
    QString text;
    bool inConfigFile = false;
};

// The value option whose value is missing: QCommandLineParser only says so in English, and only
// the last argument can lack its value.
QString missingValueMessage(const QStringList& arguments)
{
    // Only the last argument can lack its value, so it names the option; an empty list names
    // nothing.
    QString option = arguments.isEmpty() ? QString() : arguments.last();
    // A form like "--rate=" is cut at the '=' so that the message shows just "--rate".
    if (option.contains(QLatin1Char('=')))
        option = option.left(option.indexOf(QLatin1Char('=')));
    return QStringLiteral("Die Option %1 braucht einen Wert.").arg(option);
}

QCommandLineOption commandLineOption(const ReportOption& option)
{
    QStringList names{option.name};
    if (!option.shortName.isEmpty())
        names.prepend(option.shortName);
    if (option.kind == OptionKind::Flag)
        return QCommandLineOption(names);
    // Only non-flags get a value name, which makes the parser expect a value after them.
    return QCommandLineOption(names, QString(), option.valueName);
}

// The options on the command line, with the values as typed; a relative path counts from the
// current folder.
GivenOptions commandLineOptions(const QCommandLineParser& parser, const QByteArray& currentFolder)
{
    GivenOptions given;
    for (const ReportOption& option : reportOptions()) {
        if (!parser.isSet(option.name))
            continue;
        // Starts as one empty text so that a flag adds exactly one entry. A repeatable option
        // brings every value in the order given, and any other value option brings its single
        // value.
        QStringList texts{QString()};
        if (option.repeatable)
            texts = parser.values(option.name);
        else if (option.kind != OptionKind::Flag)
            texts = QStringList{parser.value(option.name)};
        for (const QString& text : texts)
            given[option.name].append(
                {QStringLiteral("--") + option.name, text, currentFolder, {}});
    }
    return given;
}

// The command line goes over the config file option by option: a repeatable option given on
// the command line replaces the file's list, and an option of a group sets aside the whole
// group from the file (--rate there and --profile here is no contradiction).
GivenOptions overlay(GivenOptions file, const GivenOptions& commandLine)
{
    for (auto it = commandLine.begin(); it != commandLine.end(); ++it) {
        // The lookup is not checked: every key comes from commandLineOptions, which only takes
        // names from reportOptions().
        const int group = findReportOption(it.key())->group;
        if (group != 0) {
            for (const ReportOption& option : reportOptions()) {
                // For example, --profile on the command line removes both --profile and --rate
                // from the file when the two share a group.
                if (option.group == group)
                    file.remove(option.name);
            }
        }
        // The whole list is replaced, never appended to, so a repeatable option on the command
        // line drops the file's entries.
        file[it.key()] = it.value();
    }
    return file;
}

// The command line's options over those of the config file, if there is one.
std::optional<Mistake> addConfigFile(GivenOptions& given, const QByteArray& currentFolder)
{
    const QString configName = QStringLiteral("config");
    // --no-config is looked up among the command line's options only, since no file has been read
    // yet.
    if (given.contains(QStringLiteral("no-config"))) {
        if (given.contains(configName))
            return Mistake{QStringLiteral("--config und --no-config schließen einander aus.")};
        return std::nullopt;
    }
    QByteArray path;
    if (given.contains(configName)) {
        // The last --config given wins.
        const std::optional<QByteArray> named = pathValue(given.value(configName).last());
        if (!named)
            return Mistake{QStringLiteral("Die Option --config braucht eine Datei.")};
        path = *named;
    } else {
        // Without a known current folder there is no default file to look for.
        if (currentFolder.isEmpty())
            return std::nullopt;
        path = absolutePath(DefaultConfigName, currentFolder);
        // A missing default file is no mistake. Anything else at that path goes on to
        // readConfigFile, which reports what it cannot read.
        if (pathKind(path) == PathKind::Missing)
            return std::nullopt;
    }
    std::variant<GivenOptions, QString> read = readConfigFile(path);
    if (const QString* error = std::get_if<QString>(&read))
        return Mistake{*error, true};
    // The file gives the base, and the command line is laid over it.
    given = overlay(std::move(std::get<GivenOptions>(read)), given);
    return std::nullopt;
}

std::optional<QString> exclusionError(const GivenOptions& given)
{
    // Every option of a nonzero group is paired with every other option of that group. Only the
    // first clash in table order is reported, naming its two options.
    for (const ReportOption& first : reportOptions()) {
        if (first.group == 0 || !given.contains(first.name))
            continue;
        for (const ReportOption& second : reportOptions()) {
            if (&second != &first && second.group == first.group && given.contains(second.name))
                return QStringLiteral("--%1 und --%2 schließen einander aus.")
                    .arg(first.name, second.name);
        }
    }
    return std::nullopt;
}

// $XDG_CACHE_HOME/ladeuhr, else ~/.cache/ladeuhr; a relative XDG_CACHE_HOME counts as unset,
// as the XDG rules say. Empty when there is no home either.
QByteArray defaultCacheFolder()
{
    QByteArray base = qgetenv("XDG_CACHE_HOME");
    // An unset or empty variable fails startsWith('/') just as a relative one does. So
    // XDG_CACHE_HOME=cache with HOME=/home/u gives "/home/u/.cache/ladeuhr".
    if (!base.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        base = home + "/.cache";
    }
    return base + "/ladeuhr";
}

// What only the options together decide: page mode's order and root, whether standard output
// gets a document, and the cache.
std::optional<QString> settleSettings(ReportSettings& settings, const GivenOptions& given)
{
    // Once files are named by --output, standard output gets a document only if --format asks for
    // one.
    if (!settings.outputs.isEmpty() && !given.contains(QStringLiteral("format")))
        settings.standardOutput = false;
    // The default cache applies only when neither --cache nor --no-cache was given, so --no-cache
    // keeps what the options set.
    if (!given.contains(QStringLiteral("cache")) && !given.contains(QStringLiteral("no-cache")))
        settings.cacheFolder = defaultCacheFolder();
    // Everything below concerns page mode only.
    if (settings.pages.isEmpty())
        return std::nullopt;
    if (!given.contains(QStringLiteral("sort")))
        settings.sort = ReportSort::Page;
    if (!settings.pageRootGiven) {
        const QByteArray& first = settings.pages.first();
        // The root defaults to the first page's folder. "/site/dist/index.html" gives
        // "/site/dist", and "/index.html" has its slash at index 0, which max raises to 1, giving
        // "/".
        settings.pageRoot = first.left(std::max<qsizetype>(first.lastIndexOf('/'), 1));
    }
    // A page outside the root would have every reference "leave" it.
    const QByteArray& root = settings.pageRoot;
    for (const QByteArray& page : settings.pages) {
        // The added '/' keeps "/site/distx/a.html" out of the root "/site/dist". The root "/"
        // holds every absolute page.
        if (root != "/" && !page.startsWith(root + '/'))
            return QStringLiteral("Die Seite '%1' liegt nicht im Stammordner '%2'; --root "
                                  "muss alle Seiten enthalten.")
                .arg(escapeName(page, ControlEscape::All), escapeName(root, ControlEscape::All));
    }
    return std::nullopt;
}

// Reads the arguments into the parser; a German message for one it cannot read.
std::optional<QString> parseArguments(QCommandLineParser& parser, const QStringList& texts)
{
    // With this mode, "-rate" is read as "--rate" rather than as the letters r, a, t, e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const ReportOption& option : reportOptions())
        parser.addOption(commandLineOption(option));
    // A failed parse is diagnosed in order: first an unknown option, then a value missing at the
    // end, then a general message.
    if (parser.parse(texts))
        return std::nullopt;
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        // A one-letter name was typed with one dash, so "x" is reported as "-x" and "rate" as
        // "--rate".
        return QStringLiteral("Unbekannte Option: %1%2")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    // texts is never empty here, because parseCommandLine adds a program name when argv is empty.
    if (texts.last().startsWith(QLatin1Char('-')))
        return missingValueMessage(texts);
    return QStringLiteral("Die Befehlszeile ist fehlerhaft.");
}

// Every option given, in the table's order, into the settings.
std::optional<Mistake> applyOptions(ReportSettings& settings, const GivenOptions& given)
{
    // given already includes the config file, so a --page from the file also counts.
    const bool pagesGiven = given.contains(QStringLiteral("page"));
    // The settings start from profile "4". Options applied later in the loop may replace what it
    // set.
    applyProfile(settings, QStringLiteral("4"));
    // The table's order decides which option is applied first, not the order on the command line.
    for (const ReportOption& option : reportOptions()) {
        if (!option.apply || !given.contains(option.name))
            continue;
        if (option.scope == OptionScope::WithPages && !pagesGiven)
            return Mistake{QStringLiteral("Die Option --%1 gilt nur mit --page.").arg(option.name)};
        for (const OptionValue& value : given.value(option.name)) {
            if (const std::optional<QString> error = option.apply(settings, value)) {
                // A command-line value reports its error as it is. A value with an origin gets
                // that origin as a prefix and counts as a config-file mistake.
                if (value.origin.isEmpty())
                    return Mistake{*error};
                return Mistake{value.origin + QStringLiteral(": ") + *error, true};
            }
        }
    }
    // A growth is measured against something: without a baseline the budget could never fail.
    for (const char* growth : {"growth-budget", "time-growth-budget"}) {
        // Checked only after all options are applied, because the baseline file is itself set by
        // an option.
        if (given.contains(QString::fromLatin1(growth)) && settings.baselineFile.isEmpty())
            return Mistake{QStringLiteral("Die Option --%1 braucht --baseline.")
                               .arg(QString::fromLatin1(growth))};
    }
    return std::nullopt;
}

std::optional<QString> takePaths(const QStringList& given, const QByteArray& currentFolder,
                                 QList<QByteArray>& paths)
{
    for (const QString& path : given) {
        // This reverses the escaping at the start of parseCommandLine, so the bytes are exactly
        // those the shell handed over.
        const QByteArray bytes = unescapeName(path);
        if (bytes.isEmpty())
            return QStringLiteral("Ein leerer Pfad ist kein Datei- oder Ordnername.");
        // A relative path is taken from the current folder; an absolute one counts on its own.
        paths.append(absolutePath(bytes, currentFolder));
    }
    return std::nullopt;
}

} // namespace

CommandLine parseCommandLine(const QList<QByteArray>& arguments)
{
    // The parser works on text, while names are bytes: each argument goes in escaped, and the
    // paths come out again exactly as they were given, whatever their encoding.
    QStringList texts;
    for (const QByteArray& argument : arguments)
        texts.append(escapeName(argument, ControlEscape::All));
    // QCommandLineParser takes the first argument as the program's name, so an empty argv still
    // needs one in that place.
    if (texts.isEmpty())
        texts.append(QStringLiteral("ladeuhr"));
    QCommandLineParser parser;
    if (const std::optional<QString> error = parseArguments(parser, texts))
        return failure(*error);

    const QByteArray currentFolder = currentFolderBytes();
    GivenOptions given = commandLineOptions(parser, currentFolder);
    CommandLine result;
    // These three win over everything else and skip all other checks; "--version --help" gives
    // Help, because help is tested first.
    for (const auto& [name, mode] : {std::pair{"help", CommandLine::Mode::Help},
                                     std::pair{"version", CommandLine::Mode::Version},
                                     std::pair{"list-profiles", CommandLine::Mode::ListProfiles}}) {
        if (given.contains(QString::fromLatin1(name))) {
            result.mode = mode;
            return result;
        }
    }
    const bool reportMode = given.contains(QStringLiteral("report"));
    for (const ReportOption& option : reportOptions()) {
        // Without --report, only options of the Mode scope may appear.
        if (!reportMode && option.scope != OptionScope::Mode && given.contains(option.name))
            return failure(
                QStringLiteral("Die Option --%1 gilt nur mit --report.").arg(option.name));
    }
    std::optional<QString> error = exclusionError(given);
    std::optional<Mistake> mistake;
    // The config file is read only in report mode. An exclusion error skips it and skips applying
    // the options too.
    if (!error && reportMode)
        mistake = addConfigFile(given, currentFolder);
    if (!error && !mistake)
        mistake = applyOptions(result.report, given);
    if (mistake) {
        CommandLine failed = failure(mistake->text);
        // A mistake in the config file is not a usage error, so the usage lines are not offered.
        failed.usageHelps = !mistake->inConfigFile;
        return failed;
    }
    // Positional arguments are read only after the options have been applied without error.
    if (!error)
        error = takePaths(parser.positionalArguments(), currentFolder, result.paths);
    // In page mode the files come from the pages, so paths given beside them are refused.
    if (!error && !result.report.pages.isEmpty() && !result.paths.isEmpty())
        error = QStringLiteral("Mit --page werden die Dateien aus den Seiten genommen; weitere "
                               "Pfade passen nicht dazu.");
    if (!error)
        error = settleSettings(result.report, given);
    if (error)
        return failure(*error);
    // Window mode returns the paths with the default Mode::Window, to be taken in as if dropped.
    if (!reportMode)
        return result;
    // A report needs something to measure: at least one path or one page.
    if (result.paths.isEmpty() && result.report.pages.isEmpty())
        return failure(QStringLiteral("--report braucht mindestens einen Pfad."));
    result.mode = CommandLine::Mode::Report;
    return result;
}

QString usageText()
{
    return QStringLiteral("Aufruf: ladeuhr [PFAD...]\n"
                          "        ladeuhr --report [OPTIONEN] PFAD...\n"
                          "        ladeuhr --list-profiles\n"
                          "        ladeuhr --report [OPTIONEN] --page SEITE.html...\n"
                          "\"ladeuhr --help\" beschreibt alle Optionen.\n");
}

QString versionText()
{
    return programVersionLine() + QLatin1Char('\n');
}

QString profileListText()
{
    QStringList names;
    QStringList rates;
    QStringList roundTrips;
    const TransferProfileTable& table = standardTransferProfiles();
    for (int i = 0; i < TransferProfileCount; ++i) {
        const TransferProfile& profile = table[std::size_t(i)];
        // arg(i + 1, 2) pads the number to two places on the right, so profile 1 reads " 1  Name".
        names.append(QStringLiteral("%1  %2").arg(i + 1, 2).arg(profile.Name));
        rates.append(germanNumber(profile.Rate));
        // The standard profiles are listed with a round trip of 0.
        roundTrips.append(germanNumber(0.0));
    }
    for (const ConnectionPreset& preset : connectionPresets()) {
        names.append(QStringLiteral("    ") + preset.name);
        rates.append(germanNumber(preset.bitsPerSecond));
        roundTrips.append(germanNumber(preset.roundTripMs));
    }
    const QString nameTitle = QStringLiteral("Profil");
    const QString rateTitle = QStringLiteral("bit/s");
    const QString roundTripTitle = QStringLiteral("Umlaufzeit (ms)");
    qsizetype nameWidth = nameTitle.size();
    qsizetype rateWidth = rateTitle.size();
    // The name and rate columns are as wide as their widest entry or title. The round-trip column
    // takes its title's width.
    for (qsizetype i = 0; i < names.size(); ++i) {
        nameWidth = std::max(nameWidth, names[i].size());
        rateWidth = std::max(rateWidth, rates[i].size());
    }
    const auto line = [&](const QString& name, const QString& rate, const QString& roundTrip) {
        // Names are left-aligned, and rates and round trips right-aligned, so their digits line
        // up.
        return name.leftJustified(nameWidth) + QStringLiteral("  ") +
               rate.rightJustified(rateWidth) + QStringLiteral("  ") +
               roundTrip.rightJustified(roundTripTitle.size()) + QLatin1Char('\n');
    };
    QString text = line(nameTitle, rateTitle, roundTripTitle);
    for (qsizetype i = 0; i < names.size(); ++i)
        text += line(names[i], rates[i], roundTrips[i]);
    return text;
}

QString helpText()
{
    QString profiles;
    const TransferProfileTable& table = standardTransferProfiles();
    for (int i = 0; i < TransferProfileCount; ++i) {
        // The same numbering and padding as the profile table, but without rates.
        profiles += QStringLiteral("  %1  %2\n").arg(i + 1, 2).arg(table[std::size_t(i)].Name);
    }
    for (const ConnectionPreset& preset : connectionPresets())
        profiles += QStringLiteral("      %1\n").arg(preset.name);
    return QStringLiteral(
               "Aufruf: ladeuhr [PFAD...]\n"
               "        ladeuhr --report [OPTIONEN] PFAD...\n"
               "        ladeuhr --list-profiles\n"
               "        ladeuhr --report [OPTIONEN] --page SEITE.html [--page ...]\n"
               "\n"
               "Ladeuhr zeigt, wie lange die Dateien einer Webseite bei einer gewählten\n"
               "Verbindung laden. Mit Pfaden öffnet es das Fenster und nimmt sie auf, als ob\n"
               "sie in die Liste gezogen worden wären. Mit --report misst es ohne Fenster und\n"
               "ohne Bildschirm und schreibt die Liste auf die Standardausgabe.\n"
               "\n"
               "Optionen:\n") +
           optionHelp({OptionScope::Mode, OptionScope::Start, OptionScope::Report}) +
           QStringLiteral("\n"
                          "Seitenmodus:\n") +
           optionHelp({OptionScope::Pages, OptionScope::WithPages}) +
           QStringLiteral(
               "  Gezählt wird, was Chromium mit Skripten lädt: img und picture (srcset mit\n"
               "  sizes), Stylesheets und ihre @import, Skripte und Module mit ihren Importen,\n"
               "  video, audio, track, object, embed, iframe, Icons, Preloads; aus Stylesheets\n"
               "  nur Bilder von Regeln, die auf ein dargestelltes Element passen, und Schriften,\n"
               "  die ein Text braucht. Nicht: noscript, template, Links, Prefetch. Dateien\n"
               "  anderer Hosts werden nur genannt, nie geladen. Je Seite ein Ladeverlauf wie\n"
               "  in Chromium mit DevTools-Drosselung: \"Darstellung möglich\" (alles "
               "Blockierende\n"
               "  und der erste Inhalt der Seite da) und \"Seite geladen\" (das load-Ereignis).\n"
               "  Kein Skript läuft, kein Layout, keine CPU-Zeit; --budget gilt dann je Seite\n"
               "  für \"Seite geladen\".\n"
               "  Beispiel:\n"
               "    ladeuhr --report --page dist/index.html --root dist --dpr 2 \\\n"
               "            --budget-file budget.json\n"
               "\n"
               "Profile (\"ladeuhr --list-profiles\" zeigt Raten und Umlaufzeiten):\n") +
           profiles +
           QStringLiteral(
               "\n"
               "Modell ohne --page: jede Datei kostet eine Umlaufzeit und ihre Übertragung,\n"
               "  t = Umlaufzeit + übertragene Bytes / (bit/s / 8 × Verfügbarkeit);\n"
               "Ordner kosten nichts, die Summe zählt die Dateien nacheinander wie das\n"
               "Fenster. Übertragen wird mit --compression die komprimierte Größe der Dateien,\n"
               "die Server komprimieren (html, css, js, json, svg, …); liegt X.br (X.gz,\n"
               "X.zst) neben X, zählt diese Datei für X. Mit einem Profil mit Namen, --rate\n"
               "oder --rtt stehen Dauern auf die Millisekunde genau da (0:00:01,250).\n"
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
               "Einstellungsdatei (--config DATEI, sonst .ladeuhrrc.json im aktuellen Ordner):\n"
               "  ein JSON-Objekt mit den langen Namen der Optionen als Schlüsseln, Schalter\n"
               "  als true/false, --page und --output als Listen; relative Pfade gelten vom\n"
               "  Ordner der Datei aus. Die Befehlszeile geht vor, Option für Option; ein\n"
               "  --page oder --output dort ersetzt die Liste der Datei, --profile ersetzt\n"
               "  auch --rate und umgekehrt, ebenso --cache und --no-cache:\n"
               "    {\"compression\": \"br\", \"budget\": \"0:00:05\",\n"
               "     \"output\": [\"junit=ladeuhr.xml\", \"html=ladeuhr.html\"]}\n"
               "\n"
               "Rückgabewerte mit --report:\n"
               "  0  alles gemessen und geschrieben, alle Budgets eingehalten\n"
               "  1  ein Budget ist überschritten, sonst alles in Ordnung\n"
               "  2  Aufruffehler (auch in der Einstellungsdatei), ein Pfad konnte nicht\n"
               "     gelesen werden, eine Seite verweist auf eine fehlende Datei, oder eine\n"
               "     Ausgabe (Standardausgabe, eine Datei von --output, die Zusammenfassung)\n"
               "     konnte nicht geschrieben werden. 2 geht vor 1: die Budgets werden\n"
               "     trotzdem geprüft und genannt, und jede andere Ausgabe wird geschrieben.\n"
               "\n"
               "Dateinamen werden als UTF-8 geschrieben: ein Backslash als \\\\, jedes Byte,\n"
               "das nicht zu gültigem UTF-8 gehört, als \\xHH; im Textformat auch\n"
               "Steuerzeichen wie Zeilenumbruch und Tabulator. Mehr in \"man ladeuhr\".\n");
}
