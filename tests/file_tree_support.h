#pragma once

// Real files and folders for the tests of the core: nothing here needs a window.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

using Paths = QList<QByteArray>;

// A path in the file system's own bytes, the way rows and walk results hold it.
QByteArray bytes(const QString& path);

Paths sorted(Paths paths);

// Creates files and folders below `root`: a name ending in "/" is a folder, anything else a
// file of `size` bytes (its folders are created on the way).
void makeTree(const QString& root, const QStringList& names, qint64 size = 1);

// The small site "W" below `parent`: the files a.htm and b.gif and the folders S1 (with d.gif)
// and S2 (with c.gif). Returns its path.
QString makeSmallSite(const QString& parent);

// The site "W" below `parent` with a.htm, the folder S with b.htm, and three links: S/up back
// to W, L as a second way into S, and self, a link to itself. Returns its path.
QString makeSiteWithLinkLoops(const QString& parent);

void makeLink(const QString& target, const QString& link);

// Creates a file of exactly `size` bytes (sparse where the file system allows) and returns its
// path; with `modified` valid, sets its modification time too.
QString makeFile(const QString& path, qint64 size, const QDateTime& modified = {});

// Writes `content` to the file at `path` (its folders are created on the way) and returns the
// path.
QString writeTextFile(const QString& path, const QByteArray& content);

// Text that compresses like a web page's, made of words, markup and script mixed at random from
// `seed`: never a run of one byte, never the same for two seeds.
QByteArray variedText(qsizetype size, quint32 seed);

// The same as writeTextFile, for content that is not text.
inline void writeBytes(const QString& path, const QByteArray& content)
{
    writeTextFile(path, content);
}

// A site in a temporary folder whose file names try to break every format: markup, quotes,
// line breaks, the separators of CSV and of GitHub's commands, a percent escape, bytes that are
// not UTF-8 and code points XML cannot carry. Sizes differ, so that each file takes its own
// time. Removes itself, names that are not valid UTF-8 included.
struct HostileSite
{
    HostileSite();
    ~HostileSite();
    HostileSite(const HostileSite&) = delete;
    HostileSite& operator=(const HostileSite&) = delete;

    QString base;    // the temporary folder
    QByteArray root; // base + "/site"
    // The files below root with their sizes, in no particular order.
    QList<std::pair<QByteArray, qint64>> files;
};

// As root, runs one function of this test program again ("function" or "function:data row")
// as the unprivileged user nobody, through setpriv, so that what only an ordinary user meets (a
// folder it may not read) is tested where the suites run as root. False when that run fails;
// `output` then holds what it wrote.
bool passesUnprivileged(const QString& testFunction, QByteArray& output);
