// Times page mode's parser on pages made to hurt it, each in a process of its own so that its
// peak memory is its own, against the budget of 1 s and 256 MB for any page up to the input
// limit. With --compare every page is also given, unguarded, to myhtml (page mode's parser)
// and, where built with it, to libxml2's HTML parser (which does not build the tree an HTML5
// browser builds), each stopped after 20 s: the need for the guard in figures. Real
// pages from /usr/share/doc are among them, so that the hostile ones have something to be
// compared with.

#include "core/page/html_depth_guard.h"
#include "core/page/html_document.h"
#include "core/page/html_references.h"
#include "core/page/page_crawl.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#ifdef LADEUHR_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#endif

#include <cstdio>
#include <functional>

namespace {

// Stops the whole run through qFatal when the file cannot be opened or is not written in full, so
// a child never reads a partial page.
void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Places the hostile markup between a doctype-and-body head of 21 bytes and one image of 19 bytes
// that refers to found.png, the file main writes beside the pages. The one known reference
// therefore sits behind everything the parser must get through first.
QByteArray page(const QByteArray& hostile)
{
    return "<!DOCTYPE html><body>" + hostile + "<img src=found.png>";
}

// Opens `pairs` b and i elements and never closes them, each with its own class value. For pairs =
// 2 the text is <b class=0><i class=0><b class=1><i class=1>.
QByteArray formattingPairs(int pairs)
{
    QByteArray text;
    for (int i = 0; i < pairs; ++i)
        text += "<b class=" + QByteArray::number(i) + "><i class=" + QByteArray::number(i) + ">";
    return text;
}

// Makes `count` image tags, one per line, each with its own absolute https address. For count = 2
// the images are i0.png and i1.png.
QByteArray thirdParty(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "<img src=https://cdn.example.com/i" + QByteArray::number(i) + ".png>\n";
    return text;
}

// A style element of `count` rules made by `rule`, each fetching the same image, above `body`.
QByteArray styled(int count, const std::function<QByteArray(int)>& rule, const QByteArray& body)
{
    QByteArray css;
    for (int i = 0; i < count; ++i)
        css += rule(i) + "{background:url(found.png)}\n";
    return "<!DOCTYPE html><style>" + css + "</style><body>" + body;
}

// The name also names the case's file, as name plus ".html". main calls make exactly once, when it
// writes that file.
struct HostilePage
{
    const char* name;
    std::function<QByteArray()> make;
};

// Built on the first call in a function-local static. The vector's order is the order in which
// main writes and runs the cases. For example, comments-4mib is 590000 copies of a 7-byte comment,
// 4,130,000 bytes, plus the 40 bytes page adds.
const std::vector<HostilePage>& hostilePages()
{
    static const std::vector<HostilePage> pages = {
        {"deep-divs", [] { return page(QByteArray("<div>").repeated(200000)); }},
        {"math-style-q", [] { return page("<math><style>" + QByteArray("<q>").repeated(300000)); }},
        {"comments", [] { return page(QByteArray("<!---->").repeated(100000)); }},
        {"comments-4mib", [] { return page(QByteArray("<!---->").repeated(590000)); }},
        {"svg-style-divs",
         [] { return page("<svg><style>" + QByteArray("<div>").repeated(200000)); }},
        {"svg-style-divs-4mib",
         [] { return page("<svg><style>" + QByteArray("<div>").repeated(830000)); }},
        {"picture",
         [] {
             return page(
                 "<picture>" +
                 QByteArray("<source srcset=s.png media='(max-width: 1px)'>").repeated(10000) +
                 QByteArray("<img src=i.png>").repeated(10000) + "</picture>");
         }},
        {"formatting-divs",
         [] { return page(formattingPairs(2000) + QByteArray("<div>").repeated(10000)); }},
        {"formatting-4mib", [] { return page(formattingPairs(130000)); }},
        {"svg-paths-512-deep",
         [] {
             // The 511 g elements under svg put each of the 250000 self-closed paths 512 elements
             // deep, counting svg itself.
             return page("<svg>" + QByteArray("<g>").repeated(511) +
                         QByteArray("<path d='M0 0'/>").repeated(250000) + "</svg>");
         }},
        {"nested-tables", [] { return page(QByteArray("<table><tr><td>").repeated(270000)); }},
        {"third-party-80000", [] { return page(thirdParty(80000)); }},
        {"styles-absent-classes",
         [] {
             return styled(
                 50000, [](int i) { return ".a" + QByteArray::number(i) + " div div div:not(.b)"; },
                 QByteArray("<div>").repeated(500));
         }},
        {"styles-every-element",
         [] {
             // No element in the styled document has a class attribute, so each of the 50000
             // selectors matches every element.
             return styled(
                 50000, [](int i) { return "*:not(.c" + QByteArray::number(i) + ")"; },
                 QByteArray("<div>").repeated(500));
         }},
        {"styles-has-chains",
         [] {
             // An empty article comes before the 500 nested divs, so each :has chain has an
             // article to start from.
             return styled(
                 2000,
                 [](int i) {
                     return "div:has(article div div div:not(.q" + QByteArray::number(i) + "))";
                 },
                 "<article></article>" + QByteArray("<div>").repeated(500));
         }},
    };
    return pages;
}

// The process's peak resident memory. Not getrusage(): its peak survives exec and so would
// count the parent's pages.
long peakKib()
{
    // VmHWM is the kernel's high-water mark of resident memory, in kB. For "VmHWM:   123456 kB",
    // mid(6) and trimmed give "123456 kB", and the first word gives 123456. Returns -1 when the
    // file cannot be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// For myhtml the result is the element count of a full parse given NoNestingLimit. For libxml2 it
// is 1 when a document came back and 0 when none did, and the document is freed before returning.
// Any other parser name gives -1, which runCase prints as the found count.
qsizetype parseWith(const QString& parser, const QByteArray& html)
{
    if (parser == QLatin1String("myhtml")) {
        return qsizetype(HtmlDocument::parse(html, NoNestingLimit).elements().size());
    }
#ifdef LADEUHR_BENCH_LIBXML2
    if (parser == QLatin1String("libxml2")) {
        htmlDocPtr document =
            htmlReadMemory(html.constData(), int(html.size()), nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                               HTML_PARSE_NONET | XML_PARSE_HUGE);
        const bool parsed = document != nullptr;
        xmlFreeDoc(document);
        return parsed ? 1 : 0;
    }
#endif
    return -1;
}

// In the child: one case, its time and peak memory on one line.
int runCase(const QString& dir, const QString& parser, const QString& name)
{
    // An unreadable file returns 1 and prints nothing. The parent reports only timeouts and
    // crashes, so such a case leaves no line.
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // html.size() is the size every parser's line reports. The page parser reopens the file by
    // path and is given the same PageInputLimit in its options.
    const QByteArray html = file.read(PageInputLimit);
    file.close();
    // Taken after the file is read, so it covers startup and the input bytes. peak is the absolute
    // high-water mark, not a difference from this one.
    const long before = peakKib();
    QElapsedTimer timer;
    timer.start();
    qsizetype found = 0;
    // Only the page parser runs the whole crawl and counts the resources it found. The others only
    // parse the bytes read above.
    if (parser == QLatin1String("page")) {
        const PageCrawl crawl = crawlPages({QFile::encodeName(dir + QLatin1Char('/') + name)},
                                           PageOptions{QFile::encodeName(dir), {}, PageInputLimit});
        found = qsizetype(crawl.resources.size());
    } else {
        found = parseWith(parser, html);
    }
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
    const long peak = peakKib();
    // 256 * 1024 KiB is 262144 KiB. Only a line from the page parser can be marked OVER BUDGET.
    const bool withinBudget = milliseconds <= 1000 && peak <= 256 * 1024;
    std::printf("%-22s %-8s %7.2f MiB %9.0f ms %8ld KiB peak (%ld before) %7lld found%s\n",
                qPrintable(name), qPrintable(parser), double(html.size()) / 1048576.0, milliseconds,
                peak, before, static_cast<long long>(found),
                parser == QLatin1String("page") && !withinBudget ? "  OVER BUDGET" : "");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Child mode: main starts this same executable with --case, the directory, the parser and the
    // file name.
    if (arguments.size() == 5 && arguments[1] == QLatin1String("--case"))
        return runCase(arguments[2], arguments[3], arguments[4]);

    // The directory and its pages live until main returns, after every child has run.
    QTemporaryDir dir;
    // A file with a single byte, so the pages' references to found.png point at a file that
    // exists.
    write(dir.filePath(QStringLiteral("found.png")), "x");
    QStringList names;
    for (const HostilePage& hostile : hostilePages()) {
        write(dir.filePath(QString::fromLatin1(hostile.name) + QStringLiteral(".html")),
              hostile.make());
        names.append(QString::fromLatin1(hostile.name) + QStringLiteral(".html"));
    }
    QByteArray big = "<!DOCTYPE html><img src=found.png>";
    const QByteArray paragraph = "<p class=text>Lorem ipsum dolor sit amet, <b>consectetur</b> "
                                 "adipiscing elit, <a href=x.html>sed do</a> eiusmod.</p>\n";
    // Paragraphs are appended until the page reaches 52,428,800 bytes. The last one can overshoot
    // that by less than one paragraph.
    while (big.size() < 50 * 1024 * 1024)
        big += paragraph;
    write(dir.filePath(QStringLiteral("big.html")), big);
    // Releases the page's bytes so the parent does not hold them while the children run.
    big.clear();
    names.append(QStringLiteral("big.html"));
    // Real pages nobody here wrote, where the system has them.
    for (const char* path :
         {"/usr/share/doc/nettle-dev/nettle.html", "/usr/share/doc/libjs-underscore/index.html",
          "/usr/share/doc/libxslt1-dev/html/xslt.html"}) {
        QFile real(QString::fromLatin1(path));
        if (real.open(QIODevice::ReadOnly)) {
            // The name comes from the file's folder. For example,
            // /usr/share/doc/libxslt1-dev/html/xslt.html becomes real-html.html.
            const QString name =
                QStringLiteral("real-") + QFileInfo(real).dir().dirName() + QStringLiteral(".html");
            write(dir.filePath(name), real.readAll());
            names.append(name);
        }
    }

    QStringList parsers{QStringLiteral("page")};
    if (arguments.contains(QLatin1String("--compare"))) {
        parsers << QStringLiteral("myhtml");
#ifdef LADEUHR_BENCH_LIBXML2
        parsers << QStringLiteral("libxml2");
#endif
    }
    std::printf("page mode on hostile pages (input limit %lld MiB, nesting limit %d, budget 1 s "
                "and 256 MB per page; other parsers unguarded, stopped after 20 s)\n",
                static_cast<long long>(PageInputLimit / (1024 * 1024)), HtmlNestingLimit);
    // The children write to this same stdout. Flushing first keeps the header above their lines.
    std::fflush(stdout);
    for (const QString& name : names) {
        for (const QString& parser : parsers) {
            QProcess child;
            // The child prints its own result line straight through, so the parent prints nothing
            // for a case that finishes.
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(application.applicationFilePath(),
                        {QStringLiteral("--case"), dir.path(), parser, name});
            // The 20 s limit holds for every parser, page included. After kill, the second wait
            // reaps the child before the next one starts.
            if (!child.waitForFinished(20000)) {
                child.kill();
                child.waitForFinished(-1);
                std::printf("%-22s %-8s   stopped after 20 s\n", qPrintable(name),
                            qPrintable(parser));
                std::fflush(stdout);
            } else if (child.exitStatus() == QProcess::CrashExit) {
                std::printf("%-22s %-8s   CRASHED\n", qPrintable(name), qPrintable(parser));
                std::fflush(stdout);
            }
        }
    }
    // Returns 0 whatever the cases found, over budget, stopped or crashed.
    return 0;
}
