#include "report/command_line.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "core/program/version_text.h"
#include "core/rows/transfer_profiles.h"
#include "core/transfer/connection_presets.h"
#include "core/walk/file_system.h"
#include "report/given_path.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {

struct ValueOption
{
    const char* name;
    const char* valueName;
};

// The options that only make sense with --report.
constexpr ValueOption ReportValueOptions[] = {{"profile", "N|NAME"},
                                              {"rate", "R"},
                                              {"availability", "P"},
                                              {"sort", "KEY"},
                                              {"format", "FORMAT"},
                                              {"budget", "DAUER"},
                                              {"file-budget", "DAUER"},
                                              {"rtt", "MS"},
                                              {"compression", "NAME[:STUFE]"},
                                              {"size-budget", "GRÖSSE"},
                                              {"file-size-budget", "GRÖSSE"},
                                              {"page", "SEITE.html"},
                                              {"root", "ORDNER"},
                                              {"dpr", "N"},
                                              {"viewport", "PX"},
                                              {"http", "VERSION"},
                                              {"budget-file", "DATEI"}};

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

// A path option's value as the file system's bytes, absolute; nothing when it is empty.
std::optional<QByteArray> pathValue(const QString& value, const QByteArray& currentFolder)
{
    const QByteArray bytes = unescapeName(value);
    if (bytes.isEmpty())
        return std::nullopt;
    return absolutePath(bytes, currentFolder);
}

std::optional<QString> applyPageOptions(const QCommandLineParser& parser, ReportSettings& settings,
                                        const QByteArray& currentFolder, bool pathsGiven)
{
    const auto isSet = [&parser](const char* name) {
        return parser.isSet(QString::fromLatin1(name));
    };
    const auto value = [&parser](const char* name) {
        return parser.value(QString::fromLatin1(name));
    };
    for (const QString& page : parser.values(QStringLiteral("page"))) {
        const std::optional<QByteArray> path = pathValue(page, currentFolder);
        if (!path)
            return QStringLiteral("Die Option --page braucht eine HTML-Datei.");
        if (!settings.pages.contains(*path))
            settings.pages.append(*path);
    }
    if (settings.pages.isEmpty()) {
        for (const char* name : {"root", "dpr", "viewport", "http", "connection-setup"}) {
            if (isSet(name))
                return QStringLiteral("Die Option --%1 gilt nur mit --page.")
                    .arg(QString::fromLatin1(name));
        }
    } else if (pathsGiven) {
        return QStringLiteral("Mit --page werden die Dateien aus den Seiten genommen; weitere "
                              "Pfade passen nicht dazu.");
    }
    if (isSet("budget-file")) {
        const std::optional<QByteArray> path = pathValue(value("budget-file"), currentFolder);
        if (!path)
            return QStringLiteral("Die Option --budget-file braucht eine Datei.");
        settings.budgetFile = *path;
    }
    if (settings.pages.isEmpty())
        return std::nullopt;

    if (!isSet("sort"))
        settings.sort = ReportSort::Page;
    if (isSet("dpr")) {
        const Parsed<double> parsed = parseDevicePixelRatio(value("dpr"));
        if (const QString* error = std::get_if<QString>(&parsed))
            return *error;
        settings.devicePixelRatio = std::get<double>(parsed);
    }
    if (isSet("viewport")) {
        const Parsed<int> parsed = parseViewportWidth(value("viewport"));
        if (const QString* error = std::get_if<QString>(&parsed))
            return *error;
        settings.viewportWidth = std::get<int>(parsed);
    }
    if (isSet("http")) {
        const Parsed<HttpVersion> parsed = parseHttpVersion(value("http"));
        if (const QString* error = std::get_if<QString>(&parsed))
            return *error;
        settings.http = std::get<HttpVersion>(parsed);
    }
    settings.connectionSetup = isSet("connection-setup");
    if (isSet("root")) {
        const std::optional<QByteArray> root = pathValue(value("root"), currentFolder);
        if (!root)
            return QStringLiteral("Die Option --root braucht einen Ordner.");
        settings.pageRoot = *root;
        settings.pageRootGiven = true;
    } else {
        const QByteArray& first = settings.pages.first();
        settings.pageRoot = first.left(std::max<qsizetype>(first.lastIndexOf('/'), 1));
    }
    // A page outside the root would have every reference "leave" it.
    const QByteArray& root = settings.pageRoot;
    for (const QByteArray& page : settings.pages) {
        if (root != "/" && !page.startsWith(root + '/'))
            return QStringLiteral("Die Seite '%1' liegt nicht im Stammordner '%2'; --root "
                                  "muss alle Seiten enthalten.")
                .arg(escapeName(page, ControlEscape::All), escapeName(root, ControlEscape::All));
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
    if (texts.isEmpty())
        texts.append(QStringLiteral("ladeuhr"));

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption report(QStringLiteral("report"));
    const QCommandLineOption reverse(QStringLiteral("reverse"));
    const QCommandLineOption listProfiles(QStringLiteral("list-profiles"));
    const QCommandLineOption connectionSetup(QStringLiteral("connection-setup"));
    parser.addOption(connectionSetup);
    parser.addOption(listProfiles);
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
    if (parser.isSet(listProfiles)) {
        result.mode = CommandLine::Mode::ListProfiles;
        return result;
    }

    const bool reportMode = parser.isSet(report);
    if (!reportMode) {
        if (parser.isSet(reverse))
            return failure(QStringLiteral("Die Option --reverse gilt nur mit --report."));
        if (parser.isSet(connectionSetup))
            return failure(QStringLiteral("Die Option --connection-setup gilt nur mit --report."));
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
    if (parser.isSet(QStringLiteral("rtt"))) {
        const Parsed<double> parsed = parseRoundTrip(value("rtt"));
        if (const QString* error = std::get_if<QString>(&parsed))
            return failure(*error);
        settings.roundTripMs = std::get<double>(parsed);
        settings.millisecondTexts = true;
    }
    if (parser.isSet(QStringLiteral("compression"))) {
        const Parsed<Compression> parsed = parseCompression(value("compression"));
        if (const QString* error = std::get_if<QString>(&parsed))
            return failure(*error);
        settings.compression = std::get<Compression>(parsed);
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
    struct BudgetOption
    {
        const char* name;
        Parsed<qint64> (*parse)(const QString& option, const QString& text);
        std::optional<qint64>& limit;
    };
    const BudgetOption budgets[] = {{"budget", parseBudget, settings.budgetMs},
                                    {"file-budget", parseBudget, settings.fileBudgetMs},
                                    {"size-budget", parseSize, settings.sizeBudgetBytes},
                                    {"file-size-budget", parseSize, settings.fileSizeBudgetBytes}};
    for (const BudgetOption& budget : budgets) {
        if (!parser.isSet(QString::fromLatin1(budget.name)))
            continue;
        const Parsed<qint64> parsed = budget.parse(
            QStringLiteral("--") + QString::fromLatin1(budget.name), value(budget.name));
        if (const QString* error = std::get_if<QString>(&parsed))
            return failure(*error);
        budget.limit = std::get<qint64>(parsed);
    }

    const QByteArray currentFolder = currentFolderBytes();
    for (const QString& path : parser.positionalArguments()) {
        const QByteArray bytes = unescapeName(path);
        if (bytes.isEmpty())
            return failure(QStringLiteral("Ein leerer Pfad ist kein Datei- oder Ordnername."));
        result.paths.append(absolutePath(bytes, currentFolder));
    }
    if (const std::optional<QString> error =
            applyPageOptions(parser, settings, currentFolder, !result.paths.isEmpty()))
        return failure(*error);
    if (reportMode && result.paths.isEmpty() && !settings.pages.isEmpty()) {
        result.mode = CommandLine::Mode::Report;
        return result;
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
        names.append(QStringLiteral("%1  %2").arg(i + 1, 2).arg(profile.Name));
        rates.append(germanNumber(profile.Rate));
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
    for (qsizetype i = 0; i < names.size(); ++i) {
        nameWidth = std::max(nameWidth, names[i].size());
        rateWidth = std::max(rateWidth, rates[i].size());
    }
    const auto line = [&](const QString& name, const QString& rate, const QString& roundTrip) {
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
               "Optionen:\n"
               "  -h, --help              diese Hilfe zeigen\n"
               "  -v, --version           die Version zeigen\n"
               "  --list-profiles         alle Profile mit Rate und Umlaufzeit zeigen\n"
               "  --report                ohne Fenster messen und ausgeben\n"
               "  --profile N|NAME        Verbindungsprofil, Nummer oder Name (Vorgabe: 4)\n"
               "  --rate R                Rate in bit/s statt eines Profils, mit k, M oder G:\n"
               "                          \"1.6M\" sind 1.600.000 bit/s\n"
               "  --rtt MS                Umlaufzeit je Anfrage in Millisekunden, 0 bis 60000\n"
               "  --availability P        Verfügbarkeit des Servers in Prozent, 10 bis 100\n"
               "                          (Vorgabe: 90, bei den Profilen mit Namen 100)\n"
               "  --compression NAME[:STUFE]  Übertragungsgröße nach none, gzip, br oder zstd\n"
               "                          (Vorgabe: none; Stufen: gzip 9, br 11, zstd 19)\n"
               "  --sort name|size|date|time  Sortierung nach Name, Größe, Datum oder Dauer\n"
               "                          (Vorgabe: name; mit --page die des Browsers)\n"
               "  --reverse               absteigend sortieren\n"
               "  --format FORMAT         Ausgabeformat: text, csv, json, html, junit oder\n"
               "                          github (Vorgabe: text)\n"
               "  --budget DAUER          fehlschlagen, wenn die Gesamtzeit darüber liegt\n"
               "  --file-budget DAUER     fehlschlagen, wenn eine einzelne Datei darüber liegt\n"
               "                          DAUER: 0:00:08, 0:00:01,250, 1,5s, 1.5s oder 450ms\n"
               "  --size-budget GRÖSSE    fehlschlagen, wenn die übertragene Gesamtgröße\n"
               "                          darüber liegt\n"
               "  --file-size-budget GRÖSSE  fehlschlagen, wenn eine einzelne Datei übertragen\n"
               "                          darüber liegt; GRÖSSE: Bytes, oder mit B, KB, KiB,\n"
               "                          MB, MiB (1 KB = 1 KiB = 1024 Bytes), z. B. 170KB\n"
               "  --budget-file DATEI     die Budgets einer budget.json von Lighthouse CI prüfen\n"
               "                          (Größen in KiB und Anzahlen je Typ; ohne --page für\n"
               "                          den ganzen Bericht mit dem Pfad \"/\")\n"
               "\n"
               "Seitenmodus:\n"
               "  --page SEITE.html       die Seite und jede lokale Datei messen, die sie einen\n"
               "                          Browser laden lässt, in der Reihenfolge des Browsers;\n"
               "                          mehrmals: alle Seiten, jede Datei einmal\n"
               "  --root ORDNER           Stammordner für Verweise mit \"/\" (Vorgabe: der\n"
               "                          Ordner der ersten Seite)\n"
               "  --dpr N                 Pixelverhältnis für srcset (Vorgabe: 1)\n"
               "  --viewport PX           Fensterbreite für srcset und media (Vorgabe: 1280)\n"
               "  --http 1.1|2            HTTP/1.1 mit 6 Verbindungen je Host oder HTTP/2 mit\n"
               "                          einer (Vorgabe: 2)\n"
               "  --connection-setup      neue Verbindungen zahlen DNS, TCP, TLS und Slow Start\n"
               "  Gezählt wird, was Chromium mit Skripten lädt: img und picture (srcset mit\n"
               "  sizes), Stylesheets und ihre @import, Skripte und Module mit ihren Importen,\n"
               "  video, audio, track, object, embed, iframe, Icons, Preloads; aus Stylesheets\n"
               "  nur Bilder von Regeln, die auf ein dargestelltes Element passen, und Schriften,\n"
               "  die ein Text braucht. Nicht: noscript, template, Links, Prefetch. Dateien\n"
               "  anderer Hosts werden nur genannt, nie geladen. Je Seite ein Ladeverlauf wie\n"
               "  in Chromium mit DevTools-Drosselung: \"Darstellung möglich\" (Seite und alles\n"
               "  Blockierende da) und \"Seite geladen\" (das load-Ereignis). Kein Skript läuft,\n"
               "  kein Layout, keine CPU-Zeit; --budget gilt dann je Seite für \"Seite geladen\".\n"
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
               "Rückgabewerte mit --report:\n"
               "  0  alles innerhalb der Budgets\n"
               "  1  ein Budget ist überschritten\n"
               "  2  Aufruffehler, oder ein Pfad konnte nicht gelesen werden, oder eine Seite\n"
               "     verweist auf eine fehlende Datei (der Rest wird trotzdem ausgegeben)\n"
               "\n"
               "Dateinamen werden als UTF-8 geschrieben: ein Backslash als \\\\, jedes Byte,\n"
               "das nicht zu gültigem UTF-8 gehört, als \\xHH; im Textformat auch\n"
               "Steuerzeichen wie Zeilenumbruch und Tabulator. Mehr in \"man ladeuhr\".\n");
}
