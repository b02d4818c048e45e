/*
 * Test helpers that build file trees on disk: plain files of a set length, trees containing link
 * loops, text generated from a seed, and a site whose file names use awkward characters and bytes.
 * HostileSite creates and removes its own temporary folder byte by byte. passesUnprivileged runs
 * one test function of this same executable as another user, using a fresh writable home folder.
 */
#include "file_tree_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray bytes(const QString& path)
{
    // Converts a path to the local file name encoding that the POSIX calls below expect.
    return QFile::encodeName(path);
}

Paths sorted(Paths paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

void makeTree(const QString& root, const QStringList& names, qint64 size)
{
    for (const QString& name : names) {
        const QString path = root + QLatin1Char('/') + name;
        // A name that ends in '/' makes a folder; any other name makes a file with all of its
        // parent folders.
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        // resize only sets the length, so the contents are whatever the file system supplies.
        QVERIFY(file.resize(size));
    }
}

QString makeSmallSite(const QString& parent)
{
    const QString root = parent + QStringLiteral("/W");
    // Four files: two at the top and one in each of the two subfolders.
    makeTree(root, {QStringLiteral("a.htm"), QStringLiteral("S1/d.gif"), QStringLiteral("b.gif"),
                    QStringLiteral("S2/c.gif")});
    return root;
}

void makeLink(const QString& target, const QString& link)
{
    QVERIFY2(QFile::link(target, link), qPrintable(link));
}

QString makeFile(const QString& path, qint64 size, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A file that cannot be created ends the whole test run instead of failing only one check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        qFatal("cannot create %s", qPrintable(path));
    // An invalid time keeps the time the file was created.
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    file.close();
    return path;
}

QString makeSiteWithLinkLoops(const QString& parent)
{
    const QString root = parent + QStringLiteral("/W");
    makeTree(root, {QStringLiteral("a.htm"), QStringLiteral("S/b.htm")});
    // S/up points back to the root, so following links from the root never ends.
    makeLink(root, root + QStringLiteral("/S/up"));
    // L is a second path to the folder S.
    makeLink(root + QStringLiteral("/S"), root + QStringLiteral("/L"));
    // A link that points to itself and so never resolves.
    makeLink(root + QStringLiteral("/self"), root + QStringLiteral("/self"));
    return root;
}

QByteArray variedText(qsizetype size, quint32 seed)
{
    static const char* const words[] = {
        "<div class=\"karte\">", "</div>",   "laden",       "function", "return", "Seite",
        "{ color: #3a7; }",      "var x = ", "Übertragung", "\n",       "  ",     "0123456789",
        "href=\"/a/b\""};
    // Seeding the generator makes the same size and seed give the same bytes every time.
    QRandomGenerator random(seed);
    QByteArray text;
    text.reserve(size);
    // Each step adds one fragment and one lowercase letter, so the text may run over the size
    // before it is cut back.
    while (text.size() < size) {
        text += words[random.bounded(int(std::size(words)))];
        text += char('a' + random.bounded(26));
    }
    text.truncate(size);
    return text;
}

QString writeTextFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write is treated as failure, just like an open that fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

namespace {

// Callback for nftw that removes each entry it is given; a nonzero result stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

QString newTemporaryFolder()
{
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder.
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/ladeuhr-hostile-XXXXXX";
    return QFile::decodeName(::mkdtemp(pattern.data()));
}

} // namespace

HostileSite::HostileSite()
    : base(newTemporaryFolder())
    , root(bytes(base) + "/site")
    , files{{"<i>fett<i>&amp;<img src=x>.html", 120000},
            {"zeile\nzwei\r.css", 30000},
            {"komma,doppel:punkt.js", 9000},
            {"prozent%0A%25.png", 250000},
            {"zitat\"apostroph'.svg", 2000},
            {"kaputt\xff\xfe.woff2", 64000},
            {"nicht\xef\xbf\xbe"
             "zeichen.txt",
             500},
            {"unter/ordner/tief.html", 4000}}
{
    // For each name, its folders are created first, taken from the part of the path before the
    // last '/'.
    for (const auto& [name, size] : files) {
        const QByteArray path = root + '/' + name;
        QVERIFY(QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/')))));
        // QFile cannot name every byte sequence; the POSIX calls can.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY2(fd >= 0, path.constData());
        // Each file gets its length by truncation, without writing any data.
        QCOMPARE(::ftruncate(fd, size), 0);
        ::close(fd);
    }
}

// FTW_DEPTH visits the contents before their folder, so each folder is already empty when it is
// removed; FTW_PHYS removes links rather than following them.
HostileSite::~HostileSite()
{
    // QTemporaryDir removes by text names and would leave the names that are not UTF-8 behind.
    ::nftw(bytes(base).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool passesUnprivileged(const QString& testFunction, QByteArray& output)
{
    // A home and temporary folder the unprivileged run may write; the settings go there too.
    QTemporaryDir home;
    // Permissions for everyone are needed because the child process runs as a different user, who
    // must be able to write here.
    if (!home.isValid() ||
        !QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther)) {
        output = "no temporary folder for the unprivileged run";
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // The settings go to a subfolder of the fresh home folder, so the user's own settings are not
    // touched.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv switches the real and effective user and group ids and clears the extra groups
    // before it starts this same executable, found through /proc/self/exe, with only the named
    // test function.
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                   QStringLiteral("--clear-groups"),
                   QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), testFunction});
    // Waits up to two minutes; a run that hangs counts as a failure, and output holds stdout and
    // stderr merged together.
    const bool finished = process.waitForFinished(120000);
    output = process.readAll();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
