#include "core/walk/intake_rules.h"

bool isLocalAbsolutePath(const QByteArray& path)
{
    return path.startsWith('/') && !path.startsWith("//");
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
