#include "core/program/shell_target.h"

#include <QDir>

QUrl shellTargetUrl(const QString& target)
{
    if (target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
        // Blanks and parentheses stay in the subject; QUrl encodes them only for transport, and
        // the mail program decodes them again.
        return QUrl(target, QUrl::TolerantMode);
    }
    if (QDir::isAbsolutePath(target))
        return QUrl::fromLocalFile(QDir::fromNativeSeparators(target));
    // Web addresses are kept as bare hosts (with path and query), the way the user reads them.
    return QUrl(QStringLiteral("https://") + target, QUrl::TolerantMode);
}
