// The walk behind a drop, on real trees. The suite is built twice: against the POSIX
// file-system layer and against the portable one, so both walk alike.

#include "core/walk/file_system.h"
#include "file_tree_support.h"
#include "walk_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <sys/stat.h>

namespace {

// The walk's order written the plain way, recursive with a listing per folder, to hold the
// explicit-stack walk against on any tree.
void recursiveWalk(const QByteArray& folder, Paths& files, Paths& folders)
{
    std::vector<FolderEntry> entries;
    listFolder(folder, entries);
    Paths pending;
    for (const FolderEntry& entry : entries) {
        if (entry.name.startsWith('.'))
            continue;
        const QByteArray path = folder + '/' + entry.name;
        if (entry.isFolder) {
            folders.append(path);
            pending.append(path);
        } else {
            files.append(path);
        }
    }
    while (!pending.isEmpty()) {
        recursiveWalk(pending.last(), files, folders);
        pending.removeLast();
    }
}

} // namespace

class WalkTest : public QObject
{
    Q_OBJECT

private slots:
    void walkListsFilesInListingOrderAndSubfoldersLastListedFirst();
    void walkMatchesTheRecursiveWalkOnADeepTree();
    void linkLoopsEndAndNoFolderIsWalkedTwice();
    void manySiblingFoldersAreAllWalked();
    void measuredListingAgreesWithTheSingleCalls();
};

void WalkTest::walkListsFilesInListingOrderAndSubfoldersLastListedFirst()
{
    QTemporaryDir dir;
    const QString root = makeSmallSite(dir.path());
    const QByteArray w = bytes(root);

    // The file system decides the listing order; the walk must follow it, whatever it is.
    std::vector<FolderEntry> listing;
    QVERIFY(listFolder(w, listing));
    QCOMPARE(listing.size(), std::size_t(4));
    Paths expectedFiles;
    Paths expectedFolders;
    for (const FolderEntry& entry : listing)
        (entry.isFolder ? expectedFolders : expectedFiles).append(w + '/' + entry.name);
    QCOMPARE(expectedFolders.size(), 2);
    const QByteArray inside[2] = {expectedFolders[1].endsWith("S1") ? "/d.gif" : "/c.gif",
                                  expectedFolders[0].endsWith("S1") ? "/d.gif" : "/c.gif"};
    expectedFiles.append(expectedFolders[1] + inside[0]);
    expectedFiles.append(expectedFolders[0] + inside[1]);

    const Walked walked = walkOf({w});
    QCOMPARE(walked.files, expectedFiles);
    QCOMPARE(walked.folders, expectedFolders);
    // Once per walked folder (W, S1 and S2) and once for the path dropped.
    QCOMPARE(walked.pauses, 4);
}

void WalkTest::walkMatchesTheRecursiveWalkOnADeepTree()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Web"));
    makeTree(root, {QStringLiteral("index.html"), QStringLiteral("img/a.gif"),
                    QStringLiteral("img/icons/x.png"), QStringLiteral("img/icons/y.png"),
                    QStringLiteral("img/photos/2003/p.jpg"), QStringLiteral("img/photos/q.jpg"),
                    QStringLiteral("css/site.css"), QStringLiteral("css/print/p.css"),
                    QStringLiteral("js/"), QStringLiteral("docs/en/readme.html"),
                    QStringLiteral("docs/de/liesmich.html"), QStringLiteral("z.html")});

    Paths files;
    Paths folders;
    recursiveWalk(bytes(root), files, folders);
    QCOMPARE(files.size(), 12 - 1);
    QCOMPARE(folders.size(), 10);

    const Walked walked = walkOf({bytes(root)});
    QCOMPARE(walked.files, files);
    QCOMPARE(walked.folders, folders);

    // A new drop walks a folder afresh; within one drop a folder walked already is not walked
    // again, whichever path leads there.
    const Walked img = walkOf({bytes(root + QStringLiteral("/img"))});
    QCOMPARE(img.files.size(), 5);
    QCOMPARE(img.folders.size(), 3);
    const Walked twice = walkOf({bytes(root), bytes(root + QStringLiteral("/img"))});
    QCOMPARE(twice.files, files);
    QCOMPARE(twice.folders, folders);
}

void WalkTest::linkLoopsEndAndNoFolderIsWalkedTwice()
{
    QTemporaryDir dir;
    const QString root = makeSiteWithLinkLoops(dir.path());

    const Walked walked = walkOf({bytes(root)});
    // Two real folders, each walked once, whichever way into S the listing offers first.
    QCOMPARE(walked.pauses, 2 + 1);
    QCOMPARE(walked.files.size() + walked.folders.size(), qsizetype(6));
}

void WalkTest::manySiblingFoldersAreAllWalked()
{
    // Every folder has an identity of its own; none is skipped as "walked already".
    QTemporaryDir dir;
    QStringList names;
    for (int folder = 0; folder < 500; ++folder)
        names.append(QStringLiteral("ordner%1/seite.html").arg(folder));
    makeTree(dir.path(), names);

    const Walked walked = walkOf({bytes(dir.path())});
    QCOMPARE(walked.folders.size(), qsizetype(500));
    QCOMPARE(walked.files.size(), qsizetype(500));
}

void WalkTest::measuredListingAgreesWithTheSingleCalls()
{
    // The report reads a folder's entries and their facts in one go; it must see what the
    // window's calls for each whole path see, links, loops and all.
    QTemporaryDir dir;
    const QString root = makeSiteWithLinkLoops(dir.path());
    makeTree(root, {".versteckt", "S/.git/config"});
    makeLink(root + "/nirgends", root + "/tot");
    QCOMPARE(::mkfifo(QFile::encodeName(root + "/rohr").constData(), 0644), 0);
    const QByteArray w = bytes(root);

    std::vector<FolderEntry> listing;
    QVERIFY(listFolder(w, listing));
    Paths expectedNames;
    for (const FolderEntry& entry : listing) {
        if (!entry.name.startsWith('.'))
            expectedNames.append(entry.name);
    }

    Paths names;
    const bool listed = measureFolder(w, [&](QByteArrayView name, const EntryFacts& entry) {
        const QByteArray path = w + '/' + name.toByteArray();
        names.append(name.toByteArray());
        QCOMPARE(entry.isFolder, isFolder(path));
        const std::optional<FileFacts> facts = readFileFacts(path);
        QCOMPARE(entry.facts.has_value(), facts.has_value());
        if (facts) {
            QCOMPARE(entry.facts->length, facts->length);
            QCOMPARE(entry.facts->modified, facts->modified);
        }
        QCOMPARE(entry.identity, entry.isFolder ? folderIdentity(path) : std::nullopt);
    });
    QVERIFY(listed);
    QCOMPARE(names, expectedNames);
    QVERIFY(names.contains("tot") && names.contains("rohr") && names.contains("L"));
    QVERIFY(!measureFolder(w + "/fehlt", [](QByteArrayView, const EntryFacts&) {}));
}

QTEST_APPLESS_MAIN(WalkTest)
#include "tst_folder_scan.moc"
