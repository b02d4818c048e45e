/*
 * Reads a JSON settings file and turns it into the same GivenOptions that the command line
 * produces. readConfigFile reads at most LargestConfig bytes through readRegularFile, turns each
 * read problem into a German message, and passes the bytes to parseConfig. parseConfig requires a
 * JSON object and looks each key up as a long option name. It checks each value against the
 * option's kind and turns it into command-line text, kept in an OptionValue together with the
 * file's folder and a label naming file and key. The first error stops the parse, and the message
 * is returned instead of any options.
 */
#include "report/config_file.h"

#include "core/format/json_syntax.h"
#include "core/format/name_escape.h"
#include "core/walk/file_system.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// A config file is a few hundred bytes; anything far larger is not one.
constexpr qint64 LargestConfig = 1024 * 1024;

// Text, Size, Percent and Number options take a JSON number as well as a string; every other kind
// takes only a string here, and Flag is handled on its own by the caller.
bool acceptsNumber(OptionKind kind)
{
    return kind == OptionKind::Text || kind == OptionKind::Size || kind == OptionKind::Percent ||
           kind == OptionKind::Number;
}

// Builds the German phrase for the wrong-type message: a repeatable Size option, for example,
// yields "eine Liste, jeder Eintrag eine Zahl oder Zeichenkette".
QString expectedType(const ReportOption& option)
{
    QString one = option.kind == OptionKind::Flag ? QStringLiteral("true oder false")
                  : acceptsNumber(option.kind)    ? QStringLiteral("eine Zahl oder Zeichenkette")
                                                  : QStringLiteral("eine Zeichenkette");
    if (option.repeatable)
        return QStringLiteral("eine Liste, jeder Eintrag %1").arg(one);
    return one;
}

// A value as the command line would spell it: names escaped the reversible way, numbers in
// their shortest form.
std::optional<QString> argumentText(const ReportOption& option, const QJsonValue& value)
{
    // Strings go through escapeName, so control characters come out in the same escaped spelling
    // that names use elsewhere.
    if (value.isString())
        return escapeName(value.toString().toUtf8(), ControlEscape::All);
    // The shortest 'g' form that reads back to the same double: 2048 becomes "2048" and 0.5
    // becomes "0.5". A bool, null, array or object, or a number for a string-only kind, gives
    // nullopt, which the caller reports as a wrong type.
    if (value.isDouble() && acceptsNumber(option.kind))
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return std::nullopt;
}

} // namespace

std::variant<GivenOptions, QString> parseConfig(const QByteArray& json, const QByteArray& path)
{
    // Escaped once, so every message below shows the path in the same form.
    const QString shownPath = escapeName(path, ControlEscape::All);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("%1: kein gültiges JSON (%2).")
            .arg(shownPath, jsonSyntaxError(json, parseError));
    if (!document.isObject())
        return QStringLiteral("%1: Die Einstellungsdatei ist kein JSON-Objekt mit den Optionen "
                              "als Schlüsseln.")
            .arg(shownPath);

    // The file's folder, against which relative paths in it count: "/a/b.json" gives "/a", and
    // "/b.json" gives "/" because the slash at 0 is raised to length 1.
    const QByteArray folder = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
    GivenOptions given;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        // An editor's schema reference is allowed and ignored rather than refused as an unknown
        // option.
        if (key == QLatin1String("$schema"))
            continue;
        const ReportOption* option = findReportOption(key);
        // Options of Mode or Start scope are refused with the same message as unknown keys, so a
        // file can only set the other options.
        if (!option || option->scope == OptionScope::Mode || option->scope == OptionScope::Start)
            return QStringLiteral("%1: Den Schlüssel \"%2\" gibt es nicht; die Schlüssel sind "
                                  "die langen Namen der Optionen von --report.")
                .arg(shownPath, escapeControls(key));
        // Built before the kind is known because several checks below return it.
        const QString wrongType = QStringLiteral("%1: Der Schlüssel \"%2\" braucht %3.")
                                      .arg(shownPath, key, expectedType(*option));
        // A template copied for each value: the option spelled as on the command line, an empty
        // text filled in later, the folder for relative paths, and the label that names file and
        // key.
        const OptionValue base{QStringLiteral("--") + key, QString(), folder,
                               QStringLiteral("%1: Schlüssel \"%2\"").arg(shownPath, key)};
        if (option->kind == OptionKind::Flag) {
            if (!it.value().isBool())
                return wrongType;
            // false adds nothing, the same as leaving the flag off.
            if (it.value().toBool())
                given[key].append(base);
            continue;
        }
        QJsonArray values;
        // A repeatable option must be a list; a single value is wrapped in a one-element array so
        // that one loop handles both.
        if (option->repeatable) {
            if (!it.value().isArray())
                return wrongType;
            values = it.value().toArray();
        } else {
            values.append(it.value());
        }
        QList<OptionValue>& list = given[key];
        for (const QJsonValue& value : values) {
            const std::optional<QString> text = argumentText(*option, value);
            // One element of the wrong type rejects the whole file, not just that entry.
            if (!text)
                return wrongType;
            OptionValue one = base;
            one.text = *text;
            list.append(one);
        }
        // given[key] above inserted the key; an empty list such as [] must not leave it behind as
        // a given option with no values.
        if (list.isEmpty())
            given.remove(key);
    }
    return given;
}

std::variant<GivenOptions, QString> readConfigFile(const QByteArray& path)
{
    const QString shownPath = escapeName(path, ControlEscape::All);
    // The read stops at LargestConfig bytes and sets cut when there was more, which is reported as
    // too large below.
    const RegularFileRead read = readRegularFile(path, LargestConfig);
    switch (read.problem) {
    case ReadProblem::None:
        break;
    case ReadProblem::Missing:
        return QStringLiteral("Die Einstellungsdatei '%1' gibt es nicht.").arg(shownPath);
    case ReadProblem::NotRegular:
        return QStringLiteral("Die Einstellungsdatei '%1' ist keine gewöhnliche Datei.")
            .arg(shownPath);
    // Every other read problem gets the same general message.
    default:
        return QStringLiteral("Die Einstellungsdatei '%1' konnte nicht gelesen werden.")
            .arg(shownPath);
    }
    if (read.cut)
        return QStringLiteral("Die Einstellungsdatei '%1' ist größer als 1 MiB.").arg(shownPath);
    return parseConfig(read.bytes, path);
}
