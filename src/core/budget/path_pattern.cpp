/*
 * Checks a budget path pattern against the robots.txt rules, and matches page paths against a
 * pattern. pathMatches looks only at the first "*" and a trailing "$", so it expects a pattern
 * that pathPatternError accepted.
 */
#include "core/budget/path_pattern.h"

#include "core/format/name_escape.h"

std::optional<QString> pathPatternError(const QString& pattern)
{
    // Each failing check puts its reason into one message that names the escaped pattern.
    const auto error = [&pattern](const QString& reason) {
        return QStringLiteral("Ungültiger Pfad \"%1\" im Budget: %2 Pfade folgen den Mustern "
                              "von robots.txt.")
            .arg(escapeText(pattern), reason);
    };
    if (!pattern.startsWith(QLatin1Char('/')))
        return error(QStringLiteral("Er muss mit \"/\" beginnen."));
    if (pattern.count(QLatin1Char('*')) > 1)
        return error(QStringLiteral("Er darf höchstens ein \"*\" enthalten."));
    if (pattern.count(QLatin1Char('$')) > 1)
        return error(QStringLiteral("Er darf höchstens ein \"$\" enthalten."));
    if (pattern.contains(QLatin1Char('$')) && !pattern.endsWith(QLatin1Char('$')))
        return error(QStringLiteral("Ein \"$\" darf nur am Ende stehen."));
    return std::nullopt;
}

bool pathMatches(const QString& path, const QString& pattern)
{
    const qsizetype star = pattern.indexOf(QLatin1Char('*'));
    const bool anchored = pattern.endsWith(QLatin1Char('$'));
    const QString body = anchored ? pattern.chopped(1) : pattern;
    if (star < 0)
        return anchored ? path == body : path.startsWith(body);
    const QString before = body.left(star);
    const QString after = body.mid(star + 1);
    if (!path.startsWith(before))
        return false;
    const QString rest = path.mid(before.size());
    // The rest after the prefix must contain the suffix, and with "$" must end with it:
    // "/shop/a.html" leaves "a.html", which ends with ".html".
    return anchored ? rest.endsWith(after) : rest.contains(after);
}
