// The one walk behind the window's intake and the report, on real trees: which paths become
// rows with which facts, whatever the names, links and permissions are, and the same rows in
// the same order however many threads list the tree.

#include "core/walk/intake_rules.h"
#include "core/walk/intake_walk.h"
#include "core/walk/measured_tree.h"
#include "file_tree_support.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names are bytes here: QFile cannot name every byte sequence, the POSIX calls can.
void writeFile(const QByteArray& path, qint64 size)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::ftruncate(fd, size), 0);
    ::close(fd);
}

void makeFolder(const QByteArray& path)
{
    QVERIFY2(::mkdir(path.constData(), 0755) == 0, path.constData());
}

void symlinkTo(const QByteArray& target, const QByteArray& link)
{
    QVERIFY2(::symlink(target.constData(), link.constData()) == 0, link.constData());
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// The trees of the cases below the temporary folder `base`.
void buildTree(const QString& kind, const QByteArray& base)
{
    const QByteArray w = base + "/W";
    makeFolder(w);
    if (kind == QLatin1String("names")) {
        writeFile(w + "/grüße.html", 3);
        writeFile(w + "/日本.css", 4);
        writeFile(w + "/kaputt\xff\xfe.js", 5);
        writeFile(w + "/frage?.html", 6); // the "?" rule is for the paths given, not below them
        writeFile(w + "/.versteckt", 1);
        makeFolder(w + "/.punktordner");
        writeFile(w + "/.punktordner/x.html", 1);
        makeFolder(w + "/ordner\xff");
        writeFile(w + "/ordner\xff/a.gif", 2);
        makeFolder(w + "/ordner\xff/.git");
        writeFile(w + "/ordner\xff/.git/config", 1);
    } else if (kind == QLatin1String("links")) {
        makeFolder(base + "/draussen");
        writeFile(base + "/draussen/b.html", 7);
        writeFile(w + "/a.html", 1);
        symlinkTo(base + "/draussen/b.html", w + "/zu-datei");
        symlinkTo(base + "/draussen", w + "/zu-ordner");
        symlinkTo(base + "/nirgends", w + "/tot");
    } else if (kind == QLatin1String("loop")) {
        writeFile(w + "/a.html", 1);
        makeFolder(w + "/S");
        writeFile(w + "/S/b.html", 2);
        symlinkTo(w, w + "/S/hoch");
        symlinkTo(w + "/selbst", w + "/selbst");
    } else if (kind == QLatin1String("facts")) {
        writeFile(w + "/a.html", 6);
        QCOMPARE(::link((w + "/a.html").constData(), (w + "/b.html").constData()), 0);
        // A gigabyte of length on hardly a block of disk: the length counts.
        writeFile(w + "/gross.bin", qint64(1) << 30);
    } else if (kind == QLatin1String("two paths")) {
        writeFile(w + "/a.html", 1);
        makeFolder(w + "/S");
        writeFile(w + "/S/x.html", 2);
        symlinkTo(w + "/S", base + "/L");
    } else {
        writeFile(w + "/a.html", 1);
        makeFolder(w + "/S");
        writeFile(w + "/S/b.html", 2);
        writeFile(base + "/wo?.html", 1);
        if (kind == QLatin1String("unreadable")) {
            makeFolder(w + "/zu");
            writeFile(w + "/zu/geheim.html", 1);
            QCOMPARE(::chmod((w + "/zu").constData(), 0), 0);
        }
    }
}

// A row as the cases write it, relative to the temporary folder: "W/a.html 5" for a file,
// "W/S/" for a folder, "fehlt -" for a path without facts, "wo?.html ?" for an invalid name. A
// network path keeps its two separators: "//W/a.html 1".
QByteArray rowText(const QByteArray& base, const QByteArray& path, bool isFolder,
                   const std::optional<FileFacts>& facts, bool invalidName = false)
{
    QByteArray text = path;
    if (path.startsWith(base + '/'))
        text = path.mid(base.size() + 1);
    else if (path.startsWith('/' + base + '/'))
        text = "//" + path.mid(base.size() + 2);
    if (invalidName)
        return text + " ?";
    if (isFolder && facts)
        return text + '/';
    return text + ' ' + (facts ? QByteArray::number(facts->length) : QByteArray("-"));
}

Paths givenPaths(const QByteArray& base, const QStringList& given)
{
    Paths paths;
    for (const QString& name : given) {
        paths.append(name.startsWith(QLatin1String("//")) ? '/' + base + '/' + bytes(name.mid(2))
                                                          : base + '/' + bytes(name));
    }
    return paths;
}

// What the window's intake takes from the walk, in the order handed out: the rows, and apart
// from them the folders it could not list.
Paths intakeRows(const QByteArray& base, const Paths& paths, Paths* unreadable = nullptr)
{
    std::vector<IntakeWalk::Item> items;
    {
        IntakeWalk walk(paths);
        while (!walk.take(items))
            std::this_thread::yield();
    }
    Paths rows;
    for (const IntakeWalk::Item& item : items) {
        if (item.unreadableFolder) {
            if (unreadable)
                unreadable->append(rowText(base, item.path, true, FileFacts{}));
            continue;
        }
        rows.append(rowText(base, item.path, item.isFolder, item.facts, item.invalidName));
    }
    return rows;
}

enum class Listing { BeforeExpanding, WhileExpanding, OnlyWhenExpanded };

struct TreeRows
{
    Paths rows;       // every entry below the folders given, in the order expanded
    Paths unreadable; // the folders that could not be listed
};

// The tree's rows below the folders given, listed the report's way (all of it first), the
// window's (on listing threads while it is expanded) or by the expanding thread alone.
TreeRows treeRows(const QByteArray& base, const Paths& paths, Listing listing)
{
    MeasuredTree tree;
    std::vector<quint32> folders;
    for (const QByteArray& path : paths) {
        const GivenPath given = classifyGivenPath(path);
        if (isGivenFolder(given.kind))
            folders.push_back(tree.addPath(path, given.entry));
    }
    if (listing == Listing::BeforeExpanding)
        tree.walk({});
    else
        tree.start(listing == Listing::WhileExpanding ? MeasuredTree::listingThreads() + 1 : 0);
    TreeRows result;
    for (const quint32 folder : folders) {
        tree.expand(folder, [&](const QByteArray& path, const MeasuredTree::Folder& listed) {
            if (!listed.readable)
                result.unreadable.append(rowText(base, path, true, FileFacts{}));
            for (const MeasuredTree::Entry& entry : listed.entries) {
                std::optional<FileFacts> facts;
                if (entry.length != NotMeasured)
                    facts = FileFacts{entry.length, entry.modified, entry.nanoseconds};
                const QByteArray entryPath = path + '/' + listed.name(entry).toByteArray();
                result.rows.append(rowText(base, entryPath, entry.isFolder, facts));
            }
        });
    }
    return result;
}

// The rows below the paths given: the intake's rows without the one each path given has of its
// own, if any.
Paths rowsBelow(Paths rows, const QStringList& given)
{
    for (const QString& name : given) {
        const QByteArray path = bytes(name);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == path + '/' || rows[i].startsWith(path + ' ')) {
                rows.removeAt(i);
                break;
            }
        }
    }
    return rows;
}

} // namespace

class TreeWalkTest : public QObject
{
    Q_OBJECT

private slots:
    void givenPathsBecomeTheirRows_data();
    void givenPathsBecomeTheirRows();
    void cancelEndsTheWalkAtTheFolderInHand();
    void cancelEndsTheListingThreads();
};

void TreeWalkTest::givenPathsBecomeTheirRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<Paths>("rows");
    QTest::addColumn<Paths>("unreadable");

    QTest::newRow("Unicode and bytes that are not UTF-8, dot names left out")
        << "names" << QStringList{"W"}
        << Paths{"W/grüße.html 3",  "W/日本.css 4",  "W/kaputt\xff\xfe.js 5",
                 "W/frage?.html 6", "W/ordner\xff/", "W/ordner\xff/a.gif 2"}
        << Paths{};
    QTest::newRow("links to a file and a folder followed, a dangling one without facts")
        << "links" << QStringList{"W"}
        << Paths{"W/a.html 1", "W/zu-datei 7", "W/zu-ordner/", "W/zu-ordner/b.html 7", "W/tot -"}
        << Paths{};
    QTest::newRow("a link back up and a link to itself end")
        << "loop" << QStringList{"W"}
        << Paths{"W/a.html 1", "W/S/", "W/S/b.html 2", "W/S/hoch/", "W/selbst -"} << Paths{};
    QTest::newRow("hard links are two rows, a sparse file counts its length")
        << "facts" << QStringList{"W"}
        << Paths{"W/a.html 6", "W/b.html 6", "W/gross.bin 1073741824"} << Paths{};
    QTest::newRow("two paths to one folder: named through the first to reach it, link first")
        << "two paths" << QStringList{"L", "W"} << Paths{"L/x.html 2", "W/a.html 1", "W/S/"}
        << Paths{};
    QTest::newRow("two paths to one folder: named through the first to reach it, folder first")
        << "two paths" << QStringList{"W", "L"} << Paths{"W/a.html 1", "W/S/", "W/S/x.html 2"}
        << Paths{};
    QTest::newRow("a path with a question mark, a missing path, a file given")
        << "plain" << QStringList{"wo?.html", "fehlt", "W/S/b.html", "W"}
        << Paths{"wo?.html ?", "fehlt -", "W/S/b.html 2", "W/a.html 1", "W/S/", "W/S/b.html 2"}
        << Paths{};
    QTest::newRow("a network folder is a row of its own")
        << "plain" << QStringList{"//W"}
        << Paths{"//W/", "//W/a.html 1", "//W/S/", "//W/S/b.html 2"} << Paths{};
    QTest::newRow("unreadable folder")
        << "unreadable" << QStringList{"W"} << Paths{"W/a.html 1", "W/S/", "W/S/b.html 2", "W/zu/"}
        << Paths{"W/zu/"};
}

void TreeWalkTest::givenPathsBecomeTheirRows()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, given);
    QFETCH(Paths, rows);
    QFETCH(Paths, unreadable);

    // Root lists every folder: the case runs as an ordinary user.
    if (kind == QLatin1String("unreadable") && ::geteuid() == 0) {
        QByteArray output;
        QVERIFY2(passesUnprivileged(QStringLiteral("givenPathsBecomeTheirRows:unreadable folder"),
                                    output),
                 output.constData());
        return;
    }
    QTemporaryDir dir;
    const QByteArray base = bytes(dir.path());
    // The temporary folder goes only with every folder in it readable again and by byte names:
    // it removes by text names, which miss those that are not UTF-8.
    const auto removed = qScopeGuard([&] {
        ::chmod((base + "/W/zu").constData(), 0755);
        ::nftw(base.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    });
    buildTree(kind, base);
    const Paths paths = givenPaths(base, given);

    Paths intakeUnreadable;
    const Paths intake = intakeRows(base, paths, &intakeUnreadable);
    QCOMPARE(sorted(intake), sorted(rows));
    // The folders the window's export names as the report does.
    QCOMPARE(intakeUnreadable, unreadable);

    // The tree behind it names the same entries, in one order however it is listed.
    const TreeRows expected = treeRows(base, paths, Listing::BeforeExpanding);
    QCOMPARE(sorted(expected.rows), sorted(rowsBelow(intake, given)));
    QCOMPARE(expected.unreadable, unreadable);
    for (const Listing listing : {Listing::WhileExpanding, Listing::OnlyWhenExpanded}) {
        const TreeRows tree = treeRows(base, paths, listing);
        QCOMPARE(tree.rows, expected.rows);
        QCOMPARE(tree.unreadable, expected.unreadable);
    }
}

void TreeWalkTest::cancelEndsTheWalkAtTheFolderInHand()
{
    QTemporaryDir dir;
    const QByteArray w = bytes(dir.path()) + "/W";
    makeTree(dir.path() + QStringLiteral("/W"),
             {QStringLiteral("a.html"), QStringLiteral("S/b.html"), QStringLiteral("S/T/c.html")});

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    IntakeWalk::setPause([&](const QByteArray& path, const std::atomic<bool>& cancelled) {
        if (path != w + "/S")
            return;
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        while (!cancelled)
            changed.wait_for(lock, std::chrono::milliseconds(5));
    });
    std::vector<IntakeWalk::Item> items;
    {
        IntakeWalk walk({w});
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return held; });
        }
        walk.cancel();
        while (!walk.take(items))
            std::this_thread::yield();
    }
    IntakeWalk::setPause({});

    // What was handed out before S stays; T, listed after the pause, never is.
    Paths files;
    for (const IntakeWalk::Item& item : items) {
        if (!item.isFolder)
            files.append(item.path);
    }
    QCOMPARE(sorted(files), sorted({w + "/a.html", w + "/S/b.html"}));
}

void TreeWalkTest::cancelEndsTheListingThreads()
{
    QTemporaryDir dir;
    QStringList names;
    for (int folder = 0; folder < 200; ++folder)
        names.append(QStringLiteral("ordner%1/tief/seite.html").arg(folder));
    makeTree(dir.path(), names);

    MeasuredTree tree;
    const QByteArray root = bytes(dir.path());
    const quint32 top = tree.addPath(root, classifyGivenPath(root).entry);
    tree.start(MeasuredTree::listingThreads() + 1);
    tree.cancel();
    int visited = 0;
    QVERIFY(!tree.expand(top, [&](const QByteArray&, const MeasuredTree::Folder&) { ++visited; }));
    QCOMPARE(visited, 0);
    // Leaving the scope joins the listing threads, which have stopped.
}

QTEST_APPLESS_MAIN(TreeWalkTest)
#include "tst_tree_walk.moc"
