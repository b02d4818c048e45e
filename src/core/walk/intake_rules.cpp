/*
 * Sorts a path the user gave into invalid name, local folder, network folder, file or missing, and
 * builds the German messages for invalid and missing paths. Characters are checked first, so a
 * name with '?' is never looked up; one pathFacts call then decides the rest.
 */
#include "core/walk/intake_rules.h"

namespace {

bool isLocalAbsolutePath(const QByteArray& path)
{
    // "/data" is local; "//server/share" is not.
    return path.startsWith('/') && !path.startsWith("//");
}

} // namespace

GivenPath classifyGivenPath(const QByteArray& path)
{
    GivenPath given;
    if (hasInvalidCharacters(path)) {
        given.kind = GivenPathKind::InvalidName;
        return given;
    }
    given.entry = pathFacts(path);
    if (given.entry.isFolder) {
        given.kind =
            isLocalAbsolutePath(path) ? GivenPathKind::LocalFolder : GivenPathKind::NetworkFolder;
    } else {
        // Any existing entry that is not a folder counts as a file here.
        given.kind = given.entry.facts ? GivenPathKind::File : GivenPathKind::Missing;
    }
    return given;
}

bool hasInvalidCharacters(const QByteArray& path)
{
    return path.contains('?');
}

QString invalidCharactersMessage(const QString& path)
{
    return QStringLiteral("Der Verzeichnisname '") + path +
           QStringLiteral("'\nenthält ungültige Zeichen und wird daher nicht berücksichtigt.");
}

QString missingPathMessage(const QString& path)
{
    return QStringLiteral("Die Datei oder der Ordner '") + path +
           QStringLiteral("' wurde nicht gefunden.");
}
