#include "ui/desktop/shell_open.h"

#include "core/program/web_addresses.h"

#include <QDesktopServices>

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
