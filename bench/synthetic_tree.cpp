/*
 * Builds, and later recognizes, a reproducible benchmark tree of sparse files under a given root.
 * plannedTree and createTree use the same layout arithmetic, so the folder count plannedTree
 * reports matches what createTree makes. createTree makes all top folders first, then leaf folders
 * spread over them in turn, each filled with files whose kind, size and times come from one seeded
 * picker. A marker file written last records the file count, and isReusableTree accepts a root
 * only when that marker holds exactly the same text.
 */
#include "synthetic_tree.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 FilesPerFolder = 100;
constexpr qint64 FoldersPerTopFolder = 100;
constexpr char MarkerName[] = "/.ladeuhr_bench_tree";

qint64 leafFolderCount(qint64 files)
{
    // There is at least one leaf even for fewer than 100 files, and integer division drops the
    // rest: 1,000,050 files give 10,000 leaves.
    return std::max<qint64>(1, files / FilesPerFolder);
}

qint64 topFolderCount(qint64 files)
{
    // Rounds up: 10,000 leaves give 100 top folders, and 10,001 give 101.
    return (leafFolderCount(files) + FoldersPerTopFolder - 1) / FoldersPerTopFolder;
}

QByteArray markerText(qint64 files)
{
    return "files=" + QByteArray::number(files) + '\n';
}

QString systemError(const char* what, const QByteArray& path)
{
    return QString::fromUtf8(what) + QStringLiteral(" ") + QFile::decodeName(path) +
           QStringLiteral(": ") + QString::fromUtf8(std::strerror(errno));
}

struct FileKind
{
    const char* stem;
    const char* extension;
    qint64 length;
};

// The mix of a typical site: mostly pages and pictures, some style sheets and scripts, a few
// empty pages and a few large downloads. Fixed seed, so every run gets the same tree.
class FileKindPicker
{
public:
    // Each call takes one uniform draw to choose the kind, then more engine draws for size or
    // picture type, so the tree depends on the exact order of calls to next() and modified().
    FileKind next()
    {
        const double kind = unit_(engine_);
        // The thresholds are cumulative: 0.5 % empty pages, 0.5 % videos, 49 % pages, 10 % style
        // sheets, 5 % scripts, and the remaining 35 % pictures.
        if (kind < 0.005)
            return {"leer", "html", 0};
        if (kind < 0.01)
            return {"video", "mp4", between(20LL << 20, 300LL << 20)};
        if (kind < 0.50)
            return {"seite", "html", between(2 << 10, 60 << 10)};
        if (kind < 0.60)
            return {"stil", "css", between(1 << 10, 120 << 10)};
        if (kind < 0.65)
            return {"skript", "js", between(1 << 10, 120 << 10)};
        static const char* const pictureTypes[] = {"jpg", "png", "gif"};
        // Picture sizes spread evenly over their orders of magnitude, 5 KB to 2 MB.
        const double exponent =
            std::log(5.0 * 1024) +
            unit_(engine_) * (std::log(2.0 * 1024 * 1024) - std::log(5.0 * 1024));
        return {"bild", pictureTypes[engine_() % 3], static_cast<qint64>(std::exp(exponent))};
    }

    // Modification times spread over five years, so that sorting by date has work to do.
    qint64 modified() { return 1'700'000'000 - static_cast<qint64>(engine_() % (5 * 365 * 86400)); }

private:
    qint64 between(qint64 low, qint64 high)
    {
        // Both ends are inclusive, with high - low + 1 possible results: between(1, 3) yields 1, 2
        // or 3.
        return low + static_cast<qint64>(engine_() % static_cast<quint64>(high - low + 1));
    }

    std::mt19937_64 engine_{20240611};
    std::uniform_real_distribution<double> unit_{0.0, 1.0};
};

QByteArray numbered(const char* stem, qint64 number, int width)
{
    // Pads with zeros but never cuts: numbered("kapitel", 7, 4) gives kapitel_0007, while 12345
    // keeps all five digits.
    return QByteArray(stem) + '_' + QByteArray::number(number).rightJustified(width, '0');
}

} // namespace

SyntheticTree plannedTree(const QByteArray& root, qint64 files)
{
    return {root, files, topFolderCount(files) + leafFolderCount(files)};
}

std::optional<QString> createTree(const SyntheticTree& tree)
{
    const qint64 leaves = leafFolderCount(tree.files);
    const qint64 tops = topFolderCount(tree.files);
    FileKindPicker picker;
    qint64 fileNumber = 0;

    for (qint64 top = 0; top < tops; ++top) {
        const QByteArray topPath = tree.root + '/' + numbered("bereich", top, 3);
        // mkdir fails on an existing folder, so a second run over the same root stops here.
        if (::mkdir(topPath.constData(), 0755) != 0)
            return systemError("mkdir", topPath);
    }
    for (qint64 leaf = 0; leaf < leaves; ++leaf) {
        // Leaf n goes under top folder n % tops, so with 101 top folders leaf 205 lands in
        // bereich_003.
        const QByteArray folder = tree.root + '/' + numbered("bereich", leaf % tops, 3) + '/' +
                                  numbered("kapitel", leaf, 4);
        if (::mkdir(folder.constData(), 0755) != 0)
            return systemError("mkdir", folder);
        // The remainder goes one file each to the first leaves: 1,000,050 files in 10,000 leaves
        // give 101 files to leaves 0 to 49 and 100 to the rest.
        const qint64 count = tree.files / leaves + (leaf < tree.files % leaves ? 1 : 0);
        for (qint64 i = 0; i < count; ++i, ++fileNumber) {
            const FileKind kind = picker.next();
            const QByteArray path =
                folder + '/' + numbered(kind.stem, fileNumber, 6) + '.' + kind.extension;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                return systemError("open", path);
            // A sparse file: the length is set without writing any data.
            const timespec times[2] = {{picker.modified(), 0}, {picker.modified(), 0}};
            // The short circuit skips futimens when ftruncate fails, and the descriptor is closed
            // either way before the result is checked.
            const bool ok = ::ftruncate(fd, kind.length) == 0 && ::futimens(fd, times) == 0;
            ::close(fd);
            if (!ok)
                return systemError("ftruncate", path);
        }
    }

    // The marker is written only after every file exists, so an interrupted run leaves no marker
    // and isReusableTree refuses that root.
    QFile marker(QFile::decodeName(tree.root + MarkerName));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(markerText(tree.files)) < 0)
        return QStringLiteral("cannot write ") + marker.fileName();
    return std::nullopt;
}

bool isReusableTree(const SyntheticTree& tree)
{
    QFile marker(QFile::decodeName(tree.root + MarkerName));
    // The text is compared exactly with what createTree writes, so a tree made for another file
    // count, or a missing marker, is not reused.
    return marker.open(QIODevice::ReadOnly) && marker.readAll() == markerText(tree.files);
}
