/*
 * Builds the report's option table once and serves it to the command line, to --help and to the
 * config schema. Each entry carries a long name, a kind, a scope, help text and, for report
 * options, an apply callback. That callback parses the option's text into ReportSettings or
 * returns a German message without touching them. reportOptions owns the table in a function-local
 * static, and findReportOption searches it by long name. optionHelp lays out the help columns for
 * the scopes asked for, and configSchema derives a JSON Schema from the same entries, so a new
 * option shows up in all three. pathValue turns a path option's text into an absolute path.
 */
#include "report/report_options.h"

#include "core/format/name_escape.h"
#include "report/given_path.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace {

// The first column of --help, with its indent.
constexpr qsizetype HelpColumn = 26;

// Tags options that belong together in the table below: --profile with --rate, and --cache with
// --no-cache. The code that reads ReportOption::group decides what the tag does.
enum Group { NoGroup, ConnectionGroup, CacheGroup };

// A reader's result put into the settings, or its message passed on.
template <typename T, typename Store>
std::optional<QString> store(const Parsed<T>& parsed, Store&& assign)
{
    // Parsed<T> holds either the value or an error text. The error goes back unchanged and the
    // callback is not called.
    if (const QString* error = std::get_if<QString>(&parsed))
        return *error;
    // Only a successful parse reaches the settings, so a rejected value leaves whatever was stored
    // before.
    assign(std::get<T>(parsed));
    return std::nullopt;
}

// A path option's value, absolute, put into the settings; an empty one is an error that says
// what the option wants ("eine Datei").
template <typename Store>
std::optional<QString> storePath(const OptionValue& value, const QString& wanted, Store&& assign)
{
    // Empty text, after unescaping, gives no path. The message then names the option and what it
    // wants, as in "Die Option --cache braucht einen Ordner."
    const std::optional<QByteArray> path = pathValue(value);
    if (!path)
        return QStringLiteral("Die Option %1 braucht %2.").arg(value.option, wanted);
    assign(*path);
    return std::nullopt;
}

// Reads --output's FORMAT=DATEI and appends one ReportTarget. The first '=' splits the text, so
// "json=a=b" gives the format "json" and the file "a=b".
std::optional<QString> applyTarget(ReportSettings& settings, const OptionValue& value)
{
    const qsizetype equals = value.text.indexOf(QLatin1Char('='));
    // equals is -1 when there is no '=' and 0 when the format is empty, as in "=out.json". Both
    // cases get the example message.
    if (equals <= 0)
        return QStringLiteral("Die Option --output braucht FORMAT=DATEI, zum Beispiel "
                              "json=bericht.json, nicht \"%1\".")
            .arg(value.text);
    // Uses the same reader as --format, so an unknown format name gets that reader's message.
    const Parsed<ReportFormat> format = parseFormat(value.text.left(equals));
    if (const QString* error = std::get_if<QString>(&format))
        return *error;
    // Copies the whole value so the file part keeps the option's name and folder. pathValue then
    // resolves it against the same folder as any other path option.
    OptionValue file = value;
    file.text = value.text.mid(equals + 1);
    const std::optional<QByteArray> path = pathValue(file);
    // "json=" lands here: the format is valid, but nothing follows the '='.
    if (!path)
        return QStringLiteral("Die Option --output braucht nach \"%1=\" eine Datei.")
            .arg(value.text.left(equals));
    // A file may be named only once. The absolute paths are compared byte for byte, while two
    // targets may still share a format.
    for (const ReportTarget& target : settings.outputs) {
        if (target.path == *path)
            return QStringLiteral("Die Datei '%1' ist mehr als einmal mit --output genannt.")
                .arg(escapeName(*path, ControlEscape::All));
    }
    // Targets keep the order in which they were given.
    settings.outputs.append({std::get<ReportFormat>(format), *path});
    return std::nullopt;
}

// The order of the entries is the order in which optionHelp lists them. The Mode and Start entries
// carry no apply callback, so nothing here stores them in ReportSettings.
std::vector<ReportOption> makeOptions()
{
    using Kind = OptionKind;
    using Scope = OptionScope;
    using S = ReportSettings;
    using V = OptionValue;
    std::vector<ReportOption> options;
    // Entries are moved into the vector. The designated initializers leave every unnamed member at
    // its default.
    const auto add = [&options](ReportOption option) { options.push_back(std::move(option)); };

    add({.name = "help",
         .shortName = "h",
         .kind = Kind::Flag,
         .scope = Scope::Mode,
         .help = "diese Hilfe zeigen"});
    add({.name = "version",
         .shortName = "v",
         .kind = Kind::Flag,
         .scope = Scope::Mode,
         .help = "die Version zeigen"});
    add({.name = "list-profiles",
         .kind = Kind::Flag,
         .scope = Scope::Mode,
         .help = "alle Profile mit Rate und Umlaufzeit zeigen"});
    add({.name = "report",
         .kind = Kind::Flag,
         .scope = Scope::Mode,
         .help = "ohne Fenster messen und ausgeben"});
    // A Start option, so configSchema leaves it out: a config file cannot name another config
    // file.
    add({.name = "config",
         .kind = Kind::Path,
         .scope = Scope::Start,
         .valueName = "DATEI",
         .help = "die Optionen aus dieser JSON-Datei lesen (Vorgabe:\n"
                 ".ladeuhrrc.json im aktuellen Ordner, wenn es sie gibt)"});
    add({.name = "no-config",
         .kind = Kind::Flag,
         .scope = Scope::Start,
         .help = "keine Einstellungsdatei lesen, auch keine\n"
                 ".ladeuhrrc.json"});
    // The text goes to applyProfile whole, which accepts a number or a name.
    add({.name = "profile",
         .kind = Kind::Text,
         .scope = Scope::Report,
         .valueName = "N|NAME",
         .help = "Verbindungsprofil, Nummer oder Name (Vorgabe: 4)",
         .group = ConnectionGroup,
         .apply = [](S& s, const V& v) { return applyProfile(s, v.text); }});
    // Shares ConnectionGroup with --profile.
    add({.name = "rate",
         .kind = Kind::Number,
         .scope = Scope::Report,
         .valueName = "R",
         .help = "Rate in bit/s statt eines Profils, mit k, M oder G:\n"
                 "\"1.6M\" sind 1.600.000 bit/s",
         .group = ConnectionGroup,
         .apply = [](S& s, const V& v) { return applyRate(s, v.text); }});
    add({.name = "rtt",
         .kind = Kind::Number,
         .scope = Scope::Report,
         .valueName = "MS",
         .help = "Umlaufzeit je Anfrage in Millisekunden, 0 bis 60000",
         .apply = [](S& s, const V& v) {
             // A given --rtt also sets millisecondTexts. Nothing else in this table sets that
             // flag.
             return store(parseRoundTrip(v.text), [&s](double ms) {
                 s.roundTripMs = ms;
                 s.millisecondTexts = true;
             });
         }});
    add({.name = "availability",
         .kind = Kind::Percent,
         .scope = Scope::Report,
         .valueName = "P",
         .help = "Verfügbarkeit des Servers in Prozent, 10 bis 100\n"
                 "(Vorgabe: 90, bei den Profilen mit Namen 100)",
         .apply = [](S& s, const V& v) {
             // Only the integer percent is stored. The range check and the message are
             // parseAvailability's.
             return store(parseAvailability(v.text), [&s](int p) { s.availability = p; });
         }});
    add({.name = "compression",
         .kind = Kind::Text,
         .scope = Scope::Report,
         .valueName = "NAME[:STUFE]",
         .help = "Übertragungsgröße nach none, gzip, br oder zstd\n"
                 "(Vorgabe: none; Stufen: gzip 9, br 11, zstd 19)",
         .apply = [](S& s, const V& v) {
             // The whole Compression value, encoding and level, replaces the earlier one.
             return store(parseCompression(v.text), [&s](Compression c) { s.compression = c; });
         }});
    add({.name = "cache",
         .kind = Kind::Path,
         .scope = Scope::Report,
         .valueName = "ORDNER",
         .help = "komprimierte Größen dort aufheben, nach dem Inhalt\n"
                 "der Dateien (Vorgabe: $XDG_CACHE_HOME/ladeuhr, sonst\n"
                 "~/.cache/ladeuhr)",
         .group = CacheGroup,
         .apply = [](S& s, const V& v) {
             // The folder is made absolute before it is stored.
             return storePath(v, QStringLiteral("einen Ordner"),
                              [&s](const QByteArray& path) { s.cacheFolder = path; });
         }});
    add({.name = "no-cache",
         .kind = Kind::Flag,
         .scope = Scope::Report,
         .help = "jede Datei neu komprimieren, nichts aufheben",
         .group = CacheGroup,
         .apply = [](S& s, const V&) -> std::optional<QString> {
             // Clearing the folder undoes a --cache given earlier, and the two share CacheGroup.
             s.cacheFolder.clear();
             return std::nullopt;
         }});
    // The choices list feeds the schema's enum, so it has to name the same values parseSort
    // accepts.
    add({.name = "sort",
         .kind = Kind::Choice,
         .scope = Scope::Report,
         .valueName = "name|size|date|time",
         .help = "Sortierung nach Name, Größe, Datum oder Dauer\n"
                 "(Vorgabe: name; mit --page die des Browsers)",
         .choices = {"name", "size", "date", "time"},
         .apply = [](S& s, const V& v) {
             return store(parseSort(v.text), [&s](ReportSort sort) { s.sort = sort; });
         }});
    add({.name = "reverse",
         .kind = Kind::Flag,
         .scope = Scope::Report,
         .help = "absteigend sortieren",
         .apply = [](S& s, const V&) -> std::optional<QString> {
             // Only sets the flag. No option in this table turns it back off.
             s.reverse = true;
             return std::nullopt;
         }});
    add({.name = "format",
         .kind = Kind::Choice,
         .scope = Scope::Report,
         .valueName = "FORMAT",
         .help = "Ausgabeformat: text, csv, json, html, junit, github\n"
                 "oder markdown (Vorgabe: text)",
         .choices = {"text", "csv", "json", "html", "junit", "github", "markdown"},
         .apply = [](S& s, const V& v) {
             return store(parseFormat(v.text), [&s](ReportFormat f) { s.format = f; });
         }});
    // Repeatable: each occurrence runs applyTarget and adds another target.
    add({.name = "output",
         .kind = Kind::Target,
         .scope = Scope::Report,
         .repeatable = true,
         .valueName = "FORMAT=DATEI",
         .help = "das Format zusätzlich in diese Datei schreiben, ganz\n"
                 "oder gar nicht; mehrmals: mehrere Formate aus einer\n"
                 "Messung. Ohne --format bleibt die Standardausgabe\n"
                 "dann leer",
         .apply = applyTarget});
    // --budget, --file-budget and the two size budgets hand the option name to their reader so its
    // messages can quote it. Durations are stored in milliseconds and sizes in bytes.
    add({.name = "budget",
         .kind = Kind::Duration,
         .scope = Scope::Report,
         .valueName = "DAUER",
         .help = "fehlschlagen, wenn die Gesamtzeit darüber liegt",
         .apply = [](S& s, const V& v) {
             return store(parseBudget(v.option, v.text), [&s](qint64 ms) { s.budgetMs = ms; });
         }});
    add({.name = "file-budget",
         .kind = Kind::Duration,
         .scope = Scope::Report,
         .valueName = "DAUER",
         .help = "fehlschlagen, wenn eine einzelne Datei darüber liegt\n"
                 "DAUER: 0:00:08, 0:00:01,250, 1,5s, 1.5s oder 450ms",
         .apply = [](S& s, const V& v) {
             // Same reader as --budget, stored separately as the per-file limit.
             return store(parseBudget(v.option, v.text), [&s](qint64 ms) { s.fileBudgetMs = ms; });
         }});
    add({.name = "size-budget",
         .kind = Kind::Size,
         .scope = Scope::Report,
         .valueName = "GRÖSSE",
         .help = "fehlschlagen, wenn die übertragene Gesamtgröße\n"
                 "darüber liegt",
         .apply = [](S& s, const V& v) {
             return store(parseSize(v.option, v.text),
                          [&s](qint64 bytes) { s.sizeBudgetBytes = bytes; });
         }});
    add({.name = "file-size-budget",
         .kind = Kind::Size,
         .scope = Scope::Report,
         .valueName = "GRÖSSE",
         .help = "fehlschlagen, wenn eine einzelne Datei übertragen\n"
                 "darüber liegt; GRÖSSE: Bytes, oder mit B, KB, KiB,\n"
                 "MB, MiB (1 KB = 1 KiB = 1024 Bytes), z. B. 170KB",
         .apply = [](S& s, const V& v) {
             // Same reader as --size-budget, stored as the per-file limit.
             return store(parseSize(v.option, v.text),
                          [&s](qint64 bytes) { s.fileSizeBudgetBytes = bytes; });
         }});
    add({.name = "budget-file",
         .kind = Kind::Path,
         .scope = Scope::Report,
         .valueName = "DATEI",
         .help = "die Budgets einer budget.json von Lighthouse CI prüfen\n"
                 "(Größen in KiB und Anzahlen je Typ; ohne --page für\n"
                 "den ganzen Bericht mit dem Pfad \"/\")",
         .apply = [](S& s, const V& v) {
             // The budget file's path is stored absolute; reading it happens elsewhere.
             return storePath(v, QStringLiteral("eine Datei"),
                              [&s](const QByteArray& path) { s.budgetFile = path; });
         }});
    add({.name = "baseline",
         .kind = Kind::Path,
         .scope = Scope::Report,
         .valueName = "ALT.json",
         .help = "mit einem früheren JSON-Bericht vergleichen (ab\n"
                 "Format 2): neue, entfernte, größere und kleinere\n"
                 "Dateien und Seiten, nach dem Pfad unter dem Stamm",
         .apply = [](S& s, const V& v) {
             return storePath(v, QStringLiteral("eine JSON-Datei"),
                              [&s](const QByteArray& path) { s.baselineFile = path; });
         }});
    add({.name = "growth-budget",
         .kind = Kind::Text,
         .scope = Scope::Report,
         .valueName = "GRÖSSE|PCT",
         .help = "mit --baseline fehlschlagen, wenn die übertragene\n"
                 "Gesamtgröße um mehr wächst, z. B. 10KiB oder 5%",
         .apply = [](S& s, const V& v) {
             // The size reader is passed uncalled, so parseGrowth decides whether it runs. The
             // same pattern with parseBudget serves --time-growth-budget.
             return store(parseGrowth(v.text, [&v] { return parseSize(v.option, v.text); }),
                          [&s](GrowthLimit limit) { s.growthBudget = limit; });
         }});
    add({.name = "time-growth-budget",
         .kind = Kind::Text,
         .scope = Scope::Report,
         .valueName = "DAUER|PCT",
         .help = "mit --baseline fehlschlagen, wenn die\n"
                 "Gesamtzeit (mit --page: \"Seite geladen\" je Seite)\n"
                 "um mehr wächst, z. B. 250ms oder 10%",
         .apply = [](S& s, const V& v) {
             return store(parseGrowth(v.text, [&v] { return parseBudget(v.option, v.text); }),
                          [&s](GrowthLimit limit) { s.timeGrowthBudget = limit; });
         }});
    // Page mode: --page is applied before the options that only count with it.
    add({.name = "page",
         .kind = Kind::Path,
         .scope = Scope::Pages,
         .repeatable = true,
         .valueName = "SEITE.html",
         .help = "die Seite und jede lokale Datei messen, die sie einen\n"
                 "Browser laden lässt, in der Reihenfolge des Browsers;\n"
                 "mehrmals: alle Seiten, jede Datei einmal",
         .apply = [](S& s, const V& v) {
             // A repeated page keeps its first position: --page a.html --page b.html --page a.html
             // gives [a, b].
             return storePath(v, QStringLiteral("eine HTML-Datei"), [&s](const QByteArray& path) {
                 if (!s.pages.contains(path))
                     s.pages.append(path);
             });
         }});
    add({.name = "root",
         .kind = Kind::Path,
         .scope = Scope::WithPages,
         .valueName = "ORDNER",
         .help = "Stammordner für Verweise mit \"/\" (Vorgabe: der\n"
                 "Ordner der ersten Seite)",
         .apply = [](S& s, const V& v) {
             // pageRootGiven records that the root came from the option rather than from the
             // default, even if both name the same folder.
             return storePath(v, QStringLiteral("einen Ordner"), [&s](const QByteArray& path) {
                 s.pageRoot = path;
                 s.pageRootGiven = true;
             });
         }});
    add({.name = "dpr",
         .kind = Kind::Number,
         .scope = Scope::WithPages,
         .valueName = "N",
         .help = "Pixelverhältnis für srcset (Vorgabe: 1)",
         .apply = [](S& s, const V& v) {
             // The range check belongs to parseDevicePixelRatio; only the double is stored.
             return store(parseDevicePixelRatio(v.text),
                          [&s](double ratio) { s.devicePixelRatio = ratio; });
         }});
    add({.name = "viewport",
         .kind = Kind::Number,
         .scope = Scope::WithPages,
         .valueName = "PX",
         .help = "Fensterbreite für srcset und media (Vorgabe: 1280)",
         .apply = [](S& s, const V& v) {
             // The width is stored as whole pixels.
             return store(parseViewportWidth(v.text), [&s](int px) { s.viewportWidth = px; });
         }});
    add({.name = "http",
         .kind = Kind::Choice,
         .scope = Scope::WithPages,
         .valueName = "1.1|2",
         .help = "HTTP/1.1 mit 6 Verbindungen je Host oder HTTP/2 mit\n"
                 "einer (Vorgabe: 2)",
         .choices = {"1.1", "2"},
         .apply = [](S& s, const V& v) {
             // The choices "1.1" and "2" appear in the schema's enum, and parseHttpVersion reads
             // them.
             return store(parseHttpVersion(v.text), [&s](HttpVersion h) { s.http = h; });
         }});
    add({.name = "connection-setup",
         .kind = Kind::Flag,
         .scope = Scope::WithPages,
         .help = "neue Verbindungen zahlen DNS, TCP, TLS und Slow Start",
         .apply = [](S& s, const V&) -> std::optional<QString> {
             // Like --reverse, this only switches the setting on.
             s.connectionSetup = true;
             return std::nullopt;
         }});
    return options;
}

// Maps an option's kind to the JSON Schema of one value. configSchema wraps it in an array for
// repeatable options.
QJsonObject valueSchema(const ReportOption& option)
{
    QJsonObject schema;
    switch (option.kind) {
    case OptionKind::Flag:
        schema.insert(QStringLiteral("type"), QStringLiteral("boolean"));
        break;
    // These kinds accept both a string and a number in the schema, so 90 and "90" both validate
    // for --availability.
    case OptionKind::Text:
    case OptionKind::Size:
    case OptionKind::Percent:
    case OptionKind::Number:
        schema.insert(QStringLiteral("type"),
                      QJsonArray{QStringLiteral("string"), QStringLiteral("number")});
        break;
    // Choice options are strings limited to their choices list.
    case OptionKind::Choice:
        schema.insert(QStringLiteral("type"), QStringLiteral("string"));
        schema.insert(QStringLiteral("enum"), QJsonArray::fromStringList(option.choices));
        break;
    // Path, Target and Duration, like any kind not listed above, fall here as plain strings.
    default:
        schema.insert(QStringLiteral("type"), QStringLiteral("string"));
        break;
    }
    return schema;
}

} // namespace

// The table is built on the first call and lives for the rest of the program. C++ initialises the
// static once even with concurrent callers, and the span stays valid throughout.
std::span<const ReportOption> reportOptions()
{
    static const std::vector<ReportOption> options = makeOptions();
    return options;
}

// A linear search by long name only: "h" finds nothing even though --help has it as its short
// name. An unknown name returns nullptr.
const ReportOption* findReportOption(const QString& name)
{
    const std::span<const ReportOption> options = reportOptions();
    const auto found =
        std::find_if(options.begin(), options.end(),
                     [&name](const ReportOption& option) { return option.name == name; });
    return found == options.end() ? nullptr : &*found;
}

// Lists the options of the given scopes in table order. The option column is padded to HelpColumn,
// and each further line of help is indented to that column.
QString optionHelp(std::initializer_list<OptionScope> scopes)
{
    QString text;
    for (const ReportOption& option : reportOptions()) {
        if (std::find(scopes.begin(), scopes.end(), option.scope) == scopes.end())
            continue;
        QString left = QStringLiteral("  ");
        // Example: "  -h, --help" is 12 characters and is padded to 26.
        if (!option.shortName.isEmpty())
            left += QStringLiteral("-%1, ").arg(option.shortName);
        left += QStringLiteral("--") + option.name;
        if (!option.valueName.isEmpty())
            left += QLatin1Char(' ') + option.valueName;
        const QStringList lines = option.help.split(QLatin1Char('\n'));
        // Two spaces must separate the option from its help. "  --time-growth-budget DAUER|PCT"
        // has 32 characters, more than 24, so it gets just two spaces and its first help line
        // follows on the same line.
        text += left.size() + 2 <= HelpColumn ? left.leftJustified(HelpColumn)
                                              : left + QStringLiteral("  ");
        text += lines.first() + QLatin1Char('\n');
        // Lines after the first start at column 26, under the first line's text.
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(HelpColumn, QLatin1Char(' ')) + lines[i] + QLatin1Char('\n');
    }
    return text;
}

// Derives the JSON Schema for .ladeuhrrc.json from the option table.
QJsonObject configSchema()
{
    QJsonObject properties;
    // Editors find the schema by this key; the program passes it by.
    properties.insert(QStringLiteral("$schema"),
                      QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}});
    for (const ReportOption& option : reportOptions()) {
        // Mode and Start options, such as --help, --report and --config, are not config keys.
        if (option.scope == OptionScope::Mode || option.scope == OptionScope::Start)
            continue;
        QJsonObject schema = valueSchema(option);
        // Repeatable options (--output and --page) become arrays of their value schema.
        if (option.repeatable) {
            schema = QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                                 {QStringLiteral("items"), schema}};
        }
        // The help's line breaks exist only for the terminal, so the description joins them with
        // spaces.
        schema.insert(QStringLiteral("description"),
                      option.help.split(QLatin1Char('\n')).join(QLatin1Char(' ')));
        properties.insert(option.name, schema);
    }
    // additionalProperties false means a validating editor flags any key that is neither an option
    // nor "$schema".
    return QJsonObject{
        {QStringLiteral("$schema"), QStringLiteral("https://json-schema.org/draft/2020-12/schema")},
        {QStringLiteral("title"), QStringLiteral("Ladeuhr: .ladeuhrrc.json")},
        {QStringLiteral("description"),
         QStringLiteral("Die Optionen von ladeuhr --report unter ihren langen Namen; "
                        "Optionen auf der Befehlszeile gehen vor.")},
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("properties"), properties}};
}

// Unescapes the option's text into path bytes and resolves them against value.folder. Text that
// unescapes to nothing gives nullopt, which storePath and applyTarget turn into their messages.
std::optional<QByteArray> pathValue(const OptionValue& value)
{
    const QByteArray bytes = unescapeName(value.text);
    if (bytes.isEmpty())
        return std::nullopt;
    return absolutePath(bytes, value.folder);
}
