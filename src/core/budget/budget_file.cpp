/*
 * Reads a Lighthouse-style budget JSON file into a BudgetList and finds the budget for a page
 * path. readBudgetFile caps the size and puts the file name in front of errors. parseBudgets walks
 * the array budget by budget, hands options, size and count limits and timings to the readers
 * here, and stops at the first problem with a German message naming its place as budgets[i] and
 * the key. Text taken from the file goes through shownValue or the escape functions before it
 * enters a message.
 */
#include "core/budget/budget_file.h"

#include "core/budget/path_pattern.h"
#include "core/format/json_syntax.h"
#include "core/format/name_escape.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

struct TypeName
{
    const char* name;
    BudgetResourceType type;
};

// The request types by their Lighthouse keys, and "total" for all of them, in the order of
// their names, as the error message lists them.
std::vector<TypeName> budgetTypeNames()
{
    std::vector<TypeName> names;
    // Every resource type except Folder, under its own name and with total false.
    for (int type = 0; type < ResourceTypeCount; ++type) {
        // A folder is never a request.
        if (ResourceType(type) != ResourceType::Folder)
            names.push_back({resourceTypeName(ResourceType(type)), {false, ResourceType(type)}});
    }
    // total carries ResourceType::Other only to fill the field, since PageSums::of tests total
    // first.
    names.push_back({"total", {true, ResourceType::Other}});
    // Sorting by name makes the list of valid names in the error come out alphabetical, with total
    // among them.
    std::sort(names.begin(), names.end(), [](const TypeName& a, const TypeName& b) {
        return std::string_view(a.name) < std::string_view(b.name);
    });
    return names;
}

// These are the accepted metric names; checkBudgets judges only first-contentful-paint and reports
// the rest as unchecked.
const char* const timingMetrics[] = {
    "first-contentful-paint", "interactive", "first-meaningful-paint",   "max-potential-fid",
    "total-blocking-time",    "speed-index", "largest-contentful-paint", "cumulative-layout-shift",
};

// A value as the message shows it: a string in quotes, anything else as JSON writes it. The file
// may come with a pull request, so what it says is escaped before it reaches a terminal or a CI
// log, where a line break could start a workflow command of its own.
QString shownValue(const QJsonValue& value)
{
    if (value.isString())
        return QStringLiteral("\"%1\"").arg(escapeText(value.toString()));
    if (value.isUndefined())
        return QStringLiteral("(fehlt)");
    // QJsonDocument holds only arrays or objects, so a number, bool or null is wrapped in a
    // one-element array and the brackets are cut off: 12 becomes [12], then 12.
    QJsonArray wrapper{value};
    QByteArray json = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return escapeControls(QString::fromUtf8(json.mid(1, json.size() - 2)));
}

std::optional<QString> unknownKeys(const QJsonObject& object, const QStringList& known,
                                   const QString& where)
{
    QStringList unknown;
    // Collects every unknown key, not just the first, so one message names them all.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key()))
            unknown.append(QStringLiteral("\"%1\"").arg(escapeText(it.key())));
    }
    if (unknown.isEmpty())
        return std::nullopt;
    return QStringLiteral("%1 hat unbekannte Schlüssel: %2.").arg(where, unknown.join(u", "));
}

bool isArrayOfObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    // An empty array counts as a list of objects.
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject())
            return false;
    }
    return true;
}

std::optional<QString> readResourceLimits(const QJsonValue& value, const QString& where,
                                          std::vector<ResourceLimit>& limits)
{
    // A missing list is no error and adds no limits.
    if (value.isUndefined())
        return std::nullopt;
    if (!isArrayOfObjects(value))
        return QStringLiteral("%1 ist keine Liste von Objekten.").arg(where);
    QSet<QString> seen;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject object = item.toObject();
        // The checks run in a fixed order (unknown keys, type, number, duplicate), and the first
        // failure ends the whole parse.
        if (auto error = unknownKeys(
                object, {QStringLiteral("resourceType"), QStringLiteral("budget")}, where))
            return error;
        const QJsonValue typeValue = object.value(QStringLiteral("resourceType"));
        const TypeName* found = nullptr;
        // Built once on first use and shared by later calls.
        static const std::vector<TypeName> typeNames = budgetTypeNames();
        for (const TypeName& entry : typeNames) {
            // A non-string resourceType never matches, so it falls through to the unknown-type
            // message, which shows it through shownValue.
            if (typeValue.isString() && typeValue.toString() == QLatin1String(entry.name))
                found = &entry;
        }
        if (!found) {
            QStringList names;
            for (const TypeName& entry : typeNames)
                names.append(QString::fromLatin1(entry.name));
            return QStringLiteral("%1: unbekannter resourceType %2; gültig sind %3.")
                .arg(where, shownValue(typeValue), names.join(u", "));
        }
        const QJsonValue budget = object.value(QStringLiteral("budget"));
        // Any JSON number passes, whole or not, while a string such as "100 KiB" is rejected with
        // a hint that there is no unit.
        if (!budget.isDouble()) {
            return QStringLiteral("%1: das Budget für \"%2\" ist keine Zahl: %3 (Größen in KiB, "
                                  "Anzahlen in Anfragen, ohne Einheit).")
                .arg(where, QString::fromLatin1(found->name), shownValue(budget));
        }
        const QString name = QString::fromLatin1(found->name);
        // The same type twice in one list is an error, but the same type in resourceSizes and
        // resourceCounts is allowed, since each call has its own set.
        if (seen.contains(name))
            return QStringLiteral("%1 nennt den Typ \"%2\" zweimal.").arg(where, name);
        seen.insert(name);
        limits.push_back({found->type, name, budget.toDouble()});
    }
    return std::nullopt;
}

std::optional<QString> readTimings(const QJsonValue& value, const QString& where,
                                   std::vector<TimingLimit>& timings)
{
    if (value.isUndefined())
        return std::nullopt;
    if (!isArrayOfObjects(value))
        return QStringLiteral("%1 ist keine Liste von Objekten.").arg(where);
    QSet<QString> seen;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject object = item.toObject();
        if (auto error =
                unknownKeys(object, {QStringLiteral("metric"), QStringLiteral("budget")}, where))
            return error;
        const QJsonValue metric = object.value(QStringLiteral("metric"));
        bool known = false;
        QStringList names;
        for (const char* name : timingMetrics) {
            names.append(QString::fromLatin1(name));
            // known collects over the whole loop so that names still gathers every metric for the
            // message.
            known = known || (metric.isString() && metric.toString() == QLatin1String(name));
        }
        if (!known) {
            return QStringLiteral("%1: unbekannte Metrik %2; gültig sind %3.")
                .arg(where, shownValue(metric), names.join(u", "));
        }
        const QJsonValue budget = object.value(QStringLiteral("budget"));
        if (!budget.isDouble()) {
            return QStringLiteral("%1: das Budget für \"%2\" ist keine Zahl: %3 (Millisekunden, "
                                  "ohne Einheit).")
                .arg(where, metric.toString(), shownValue(budget));
        }
        if (seen.contains(metric.toString()))
            return QStringLiteral("%1 nennt die Metrik \"%2\" zweimal.")
                .arg(where, metric.toString());
        seen.insert(metric.toString());
        timings.push_back({metric.toString(), budget.toDouble()});
    }
    return std::nullopt;
}

std::optional<QString> readOptions(const QJsonValue& value, int index)
{
    if (value.isUndefined())
        return std::nullopt;
    const QString where = QStringLiteral("budgets[%1].options").arg(index);
    if (!value.isObject())
        return QStringLiteral("%1 ist kein Objekt.").arg(where);
    const QJsonObject options = value.toObject();
    if (auto error = unknownKeys(options, {QStringLiteral("firstPartyHostnames")}, where))
        return error;
    const QJsonValue hosts = options.value(QStringLiteral("firstPartyHostnames"));
    if (hosts.isUndefined())
        return std::nullopt;
    const QString hostsError =
        QStringLiteral("%1.firstPartyHostnames ist keine Liste von Rechnernamen.").arg(where);
    if (!hosts.isArray())
        return hostsError;
    for (const QJsonValue& host : hosts.toArray()) {
        const QString name = host.toString();
        // A '*' is allowed only as a leading "*.": "*.bilder.test" passes, while "a.*.test" and
        // "**.test" fail because the last '*' must sit at index 0.
        const bool wildcardOk =
            !name.contains(QLatin1Char('*')) ||
            (name.startsWith(QStringLiteral("*.")) && name.lastIndexOf(QLatin1Char('*')) == 0);
        // A non-string entry converts to an empty name, so isEmpty catches it too; '/' and ':'
        // rule out paths, URLs and ports.
        if (!host.isString() || name.isEmpty() || name.contains(QLatin1Char('/')) ||
            name.contains(QLatin1Char(':')) || !wildcardOk)
            return QStringLiteral("%1: %2 ist kein gültiger Rechnername.")
                .arg(where, shownValue(host));
    }
    return std::nullopt;
}

} // namespace

std::variant<BudgetList, QString> parseBudgets(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return QStringLiteral("Die Budgetdatei ist kein gültiges JSON (%1).")
            .arg(jsonSyntaxError(json, parseError));
    }
    // A document that is an object rather than an array is passed as an undefined value, so the
    // same check reports it.
    if (!isArrayOfObjects(document.isArray() ? QJsonValue(document.array()) : QJsonValue()))
        return QStringLiteral("Die Budgetdatei ist keine Liste von Budgets.");

    BudgetList budgets;
    const QJsonArray array = document.array();
    // The index counts from zero, matching budgets[%1] in these messages and the budget numbers
    // unmatchedPathMessages shows.
    for (int index = 0; index < array.size(); ++index) {
        const QJsonObject object = array[index].toObject();
        const QString where = QStringLiteral("budgets[%1]").arg(index);
        if (auto error = unknownKeys(object,
                                     {QStringLiteral("path"), QStringLiteral("options"),
                                      QStringLiteral("resourceSizes"),
                                      QStringLiteral("resourceCounts"), QStringLiteral("timings")},
                                     where))
            return *error;
        Budget budget;
        const QJsonValue path = object.value(QStringLiteral("path"));
        // A budget without a path keeps an empty optional; budgetForPath treats it as "/", and
        // checkBudgets skips it when looking for unmatched paths.
        if (!path.isUndefined()) {
            if (!path.isString()) {
                return QStringLiteral("%1: der Pfad %2 ist keine Zeichenkette.")
                    .arg(where, shownValue(path));
            }
            // An invalid pattern stops the parse with pathPatternError's message as it stands,
            // without a budgets[i] prefix.
            if (auto error = pathPatternError(path.toString()))
                return *error;
            budget.path = path.toString();
        }
        if (auto error = readOptions(object.value(QStringLiteral("options")), index))
            return *error;
        if (auto error =
                readResourceLimits(object.value(QStringLiteral("resourceSizes")),
                                   where + QStringLiteral(".resourceSizes"), budget.resourceSizes))
            return *error;
        if (auto error = readResourceLimits(object.value(QStringLiteral("resourceCounts")),
                                            where + QStringLiteral(".resourceCounts"),
                                            budget.resourceCounts))
            return *error;
        if (auto error = readTimings(object.value(QStringLiteral("timings")),
                                     where + QStringLiteral(".timings"), budget.timings))
            return *error;
        budgets.push_back(std::move(budget));
    }
    return budgets;
}

std::variant<BudgetList, QString> readBudgetFile(const QByteArray& path)
{
    // A budget file is a few hundred bytes; anything far larger is not one.
    constexpr qint64 largest = 4 * 1024 * 1024;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Die Budgetdatei '%1' konnte nicht gelesen werden.")
            .arg(escapeName(path, ControlEscape::All));
    }
    // Reading one byte past the cap detects an oversized file without reading all of it: a file of
    // exactly 4 MiB passes, and one byte more fails.
    const QByteArray json = file.read(largest + 1);
    if (json.size() > largest) {
        return QStringLiteral("Die Budgetdatei '%1' ist größer als 4 MiB.")
            .arg(escapeName(path, ControlEscape::All));
    }
    std::variant<BudgetList, QString> parsed = parseBudgets(json);
    // Parse errors get the escaped file name in front, while a BudgetList passes through
    // unchanged.
    if (QString* error = std::get_if<QString>(&parsed))
        *error = QStringLiteral("%1: %2").arg(escapeName(path, ControlEscape::All), *error);
    return parsed;
}

const Budget* budgetForPath(const BudgetList& budgets, const QString& path)
{
    // Searching from the end makes the last matching budget win when several paths match, such as
    // a general one followed by a more specific one.
    for (auto it = budgets.rbegin(); it != budgets.rend(); ++it) {
        if (pathMatches(path, it->path.value_or(QStringLiteral("/"))))
            return &*it;
    }
    return nullptr;
}
