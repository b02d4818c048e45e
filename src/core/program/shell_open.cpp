#include "core/program/shell_open.h"

#include "core/program/web_addresses.h"

#include <QDesktopServices>
#include <QDir>

#include <utility>

namespace {

bool openWithDesktop(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

UrlOpener& currentOpener()
{
    static UrlOpener opener = openWithDesktop;
    return opener;
}

} // namespace

void setUrlOpener(UrlOpener opener)
{
    currentOpener() = opener ? std::move(opener) : UrlOpener(openWithDesktop);
}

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

void ShellOpen(const QString& target, int showMode)
{
    // A show mode of 0 would mean a normal window and 3 a maximised one, but a desktop's open
    // operation takes no window state: the browser or mail program decides for itself.
    Q_UNUSED(showMode);
    // Whether anything opened is not examined: without a browser or mail program the click
    // simply does nothing, and the program goes on.
    currentOpener()(shellTargetUrl(target));
}

void OpenMakerSite()
{
    ShellOpen(QString::fromLatin1(MakerHost), 3);
}

void OpenMagazinSite()
{
    ShellOpen(QString::fromLatin1(MagazineHost), 0);
}
