/*
 * Derives what the shared formats need beyond the table's columns: the groups to show, the notes
 * beside the verdicts, the names of rows, the slowest rows and the settings' sentences. The path
 * helpers work on bytes. commonFolder finds the deepest folder shared by every row. rowsRoot turns
 * that folder into a root without its final separator. rootRelativeView and rootRelative cut such
 * a root off a path, and rowName applies the document's root to one row.
 */
#include "report/report_facts.h"

#include "core/format/problem_text.h"
#include "core/rows/row_measuring.h"
#include "core/walk/file_system.h"
#include "report/report_document.h"
#include "report/report_durations.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<ReportGroup> reportGroups(const ReportDocument& document)
{
    // In page mode only the pages' rows are grouped, so a row that belongs to no page appears in
    // no group.
    if (!document.pages.empty()) {
        std::vector<ReportGroup> groups;
        for (const ReportPage& page : document.pages)
            groups.push_back({page.name, page.rows});
        return groups;
    }
    // Otherwise one group holds every index in order: three rows give {0, 1, 2}.
    ReportGroup all{"Ladeuhr", {}};
    all.rows.resize(std::size_t(document.rows.count()));
    std::iota(all.rows.begin(), all.rows.end(), 0);
    return {std::move(all)};
}

QStringList documentNotes(const ReportDocument& document)
{
    // Problems come first, then the warnings, each list in its own order.
    return problemTexts(document.rows.problems()) + document.warnings;
}

QByteArray commonFolder(const ReportTable& rows)
{
    if (rows.count() == 0)
        return {};
    // Starts from the first row's folder: "/site/css/a.css" becomes "/site/css/"; a path without
    // '/' becomes empty and ends the loop at once.
    QByteArray common = rows.row(0).path;
    common.truncate(common.lastIndexOf('/') + 1);
    for (int index = 1; index < rows.count() && !common.isEmpty(); ++index) {
        const QByteArray& path = rows.row(index).path;
        qsizetype same = 0;
        const qsizetype most = std::min(common.size(), path.size());
        // With common "/site/css/" and path "/site/js/b.js", same stops at 6 and the truncation
        // below keeps "/site/".
        while (same < most && common[same] == path[same])
            ++same;
        // Only whole folder names count: "/site/a" and "/site/ab" share "/site/".
        common.truncate(common.lastIndexOf('/', same - 1) + 1);
    }
    // Sharing only "/" counts as nothing in common.
    return common == "/" ? QByteArray() : common;
}

QByteArray currentFolderPrefix()
{
    QByteArray folder = nativePathBytes(QDir::currentPath());
    // The separator is appended so that relativePath strips it together with the folder.
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QByteArray relativePath(const QByteArray& path, const QByteArray& folder)
{
    // A path equal to the folder, or shorter than it, stays whole, so the result is never empty:
    // "/w/a" below "/w/" gives "a".
    if (!folder.isEmpty() && path.startsWith(folder) && path.size() > folder.size())
        return path.mid(folder.size());
    return path;
}

QByteArrayView rootRelativeView(QByteArrayView path, QByteArrayView root)
{
    if (root.isEmpty())
        return path;
    if (path == root)
        return ".";
    // Below "/" only the leading slash goes: "/etc/x" gives "etc/x".
    if (root == "/")
        return path.startsWith('/') && path.size() > 1 ? path.sliced(1) : path;
    // The root has no final separator, so a '/' must follow it: "/site" gives "css/a.css" for
    // "/site/css/a.css" but leaves "/siteb/x" alone.
    if (path.size() > root.size() + 1 && path.startsWith(root) && path[root.size()] == '/')
        return path.sliced(root.size() + 1);
    return path;
}

QByteArray rootRelative(const QByteArray& path, const QByteArray& root)
{
    const QByteArrayView relative = rootRelativeView(path, root);
    // The path itself is shared rather than copied.
    return relative.data() == path.constData() && relative.size() == path.size()
               ? path
               : relative.toByteArray();
}

QByteArray rowsRoot(const ReportTable& rows)
{
    if (rows.count() == 0)
        return {};
    const QByteArray common = commonFolder(rows);
    // "/home/site/" becomes "/home/site"; an empty common folder becomes "/".
    return common.isEmpty() ? QByteArray("/") : common.left(common.size() - 1);
}

QByteArray rowName(const ReportDocument& document, int index)
{
    // With an empty document root the row keeps its whole path.
    return rootRelative(document.rows.row(index).path, document.root);
}

std::vector<int> slowestRows(const ReportTable& rows, int limit)
{
    struct Timed
    {
        qint64 shown; // tenths of a second, or milliseconds where the texts show them
        int index;
    };
    // Ranking by the unit the texts show makes two rows whose durations read alike tie, and the
    // tie keeps the table's order.
    const bool ms = rows.millisecondTexts();
    std::vector<Timed> timed;
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        // An empty file, or a folder the file system gives no size, takes no time to show.
        if (row.length != NotMeasured && row.seconds > 0.0f)
            timed.push_back({ms ? qint64(std::llround(double(row.seconds) * 1000.0))
                                : loadTimeTenths(row.seconds),
                             index});
    }
    const auto slower = [](const Timed& a, const Timed& b) {
        return a.shown != b.shown ? a.shown > b.shown : a.index < b.index;
    };
    // A negative limit keeps none, and a limit above the count keeps every timed row.
    const std::size_t kept = std::min(timed.size(), std::size_t(std::max(limit, 0)));
    // Only the first `kept` entries are put in order: with 50 timed rows and a limit of 10, just
    // the top 10 are sorted.
    std::partial_sort(timed.begin(), timed.begin() + std::ptrdiff_t(kept), timed.end(), slower);
    std::vector<int> slowest;
    for (std::size_t i = 0; i < kept; ++i)
        slowest.push_back(timed[i].index);
    return slowest;
}

bool hasTypedRows(const ReportTotals& totals)
{
    for (const ResourceType type : totals.typesPresent()) {
        if (type != ResourceType::Other && type != ResourceType::Folder)
            return true;
    }
    return false;
}

QString settingsLine(const ReportSettings& settings)
{
    // The availability is printed as it is stored, followed by " %".
    QString line = QStringLiteral("%1, Verfügbarkeit %2 %")
                       .arg(connectionText(settings))
                       .arg(settings.availability);
    // Compression is named only when an encoding other than None is set.
    if (settings.compression.encoding != ContentEncoding::None)
        line += QStringLiteral(", Kompression ") + compressionText(settings);
    return line;
}

QString compressionText(const ReportSettings& settings)
{
    return QStringLiteral("%1:%2")
        .arg(QLatin1String(encodingName(settings.compression.encoding)))
        .arg(settings.compression.level);
}

QString totalDurationText(const ReportTotals& totals, const ReportSettings& settings)
{
    return reportDurationText(totals.load.seconds, settings.millisecondTexts);
}
