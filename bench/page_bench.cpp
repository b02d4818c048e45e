// Times page mode's parser on pages made to hurt it, each in a process of its own so that its
// peak memory is its own. With --raw the HTML parser is also run the plain way (errors kept, no
// nesting limit) on smaller nestings, which shows why page mode does neither.

#include "core/page/html_depth_guard.h"
#include "core/page/page_crawl.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gumbo.h>

#include <cstdio>

namespace {

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray deepDivs(int count)
{
    return "<!DOCTYPE html><body>" + QByteArray("<div>").repeated(count) + "<img src=found.png>";
}

void makePages(const QString& dir)
{
    write(dir + "/found.png", "x");
    write(dir + "/deep.html", deepDivs(200000));
    QByteArray big = "<!DOCTYPE html><img src=found.png>";
    const QByteArray paragraph = "<p class=text>Lorem ipsum dolor sit amet, <b>consectetur</b> "
                                 "adipiscing elit, <a href=x.html>sed do</a> eiusmod.</p>\n";
    while (big.size() < 50 * 1024 * 1024)
        big += paragraph;
    write(dir + "/big.html", big);
    write(dir + "/self.html", "<link rel=stylesheet href=self.css>");
    write(dir + "/self.css", "@import 'self.css'; body { background: url(found.png) }");
    write(dir + "/a.html", "<iframe src=b.html></iframe><img src=found.png>");
    write(dir + "/b.html", "<iframe src=a.html></iframe>");
}

// The process's peak resident memory. Not getrusage(): its peak survives exec and so would
// count the parent's pages.
long peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// In the child: one case, its time and peak memory on one line.
int runCase(const QString& dir, const QString& name)
{
    const long before = peakKib();
    QElapsedTimer timer;
    timer.start();
    qsizetype found = 0;
    if (name.startsWith(QLatin1String("raw-"))) {
        // "raw-errors-N" keeps the parser's error list, "raw-noerrors-N" does not; neither
        // limits the nesting.
        const bool errors = name.startsWith(QLatin1String("raw-errors-"));
        const QByteArray html = deepDivs(name.section(QLatin1Char('-'), 2).toInt());
        GumboOptions options = kGumboDefaultOptions;
        if (!errors)
            options.max_errors = 0;
        GumboOutput* output =
            gumbo_parse_with_options(&options, html.constData(), std::size_t(html.size()));
        found = qsizetype(output->errors.length);
        gumbo_destroy_output(&options, output);
    } else if (name.startsWith(QLatin1String("guard-"))) {
        // The nesting limit alone, over as much of the page as is read.
        QFile file(dir + QLatin1Char('/') + name.mid(6));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        found = guardNesting(file.read(PageInputLimit)).html.size();
    } else {
        QList<QByteArray> pages;
        for (const QString& page : name.split(QLatin1Char('+')))
            pages.append(QFile::encodeName(dir + QLatin1Char('/') + page));
        const PageCrawl crawl =
            crawlPages(pages, PageOptions{QFile::encodeName(dir), {}, PageInputLimit});
        found = qsizetype(crawl.resources.size());
    }
    std::printf("%-26s %9.0f ms  %8ld KiB peak (%ld KiB before)  %lld found\n", qPrintable(name),
                double(timer.nsecsElapsed()) / 1e6, peakKib(), before,
                static_cast<long long>(found));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--case"))
        return runCase(arguments[2], arguments[3]);

    QTemporaryDir dir;
    makePages(dir.path());
    QStringList cases{QStringLiteral("deep.html"), QStringLiteral("guard-deep.html"),
                      QStringLiteral("big.html"),  QStringLiteral("guard-big.html"),
                      QStringLiteral("self.html"), QStringLiteral("a.html+b.html")};
    if (arguments.contains(QLatin1String("--raw"))) {
        for (const char* count : {"raw-errors-5000", "raw-errors-10000", "raw-noerrors-10000",
                                  "raw-noerrors-20000", "raw-noerrors-40000"})
            cases.append(QString::fromLatin1(count));
    }
    std::printf("page mode on hostile pages (input limit %lld MiB, nesting limit 512)\n",
                static_cast<long long>(PageInputLimit / (1024 * 1024)));
    std::fflush(stdout);
    for (const QString& name : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(application.applicationFilePath(),
                    {QStringLiteral("--case"), dir.path(), name});
        child.waitForFinished(-1);
    }
    return 0;
}
