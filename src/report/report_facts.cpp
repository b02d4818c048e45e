#include "report/report_facts.h"

#include "core/rows/row_measuring.h"
#include "core/walk/file_system.h"
#include "report/report_document.h"

#include <QDir>

#include <algorithm>

qint64 transferBytes(const FileRow& row)
{
    return row.length;
}

ResourceType rowType(const FileRow& row)
{
    const qsizetype slash = row.path.lastIndexOf('/');
    return resourceTypeForName(QByteArrayView(row.path).sliced(slash + 1));
}

std::vector<ReportGroup> reportGroups(const ReportTable& rows)
{
    return {ReportGroup{QStringLiteral("Ladeuhr"), 0, rows.count()}};
}

QByteArray commonFolder(const ReportTable& rows)
{
    if (rows.count() == 0)
        return {};
    QByteArray common = rows.row(0).path;
    common.truncate(common.lastIndexOf('/') + 1);
    for (int index = 1; index < rows.count() && !common.isEmpty(); ++index) {
        const QByteArray& path = rows.row(index).path;
        qsizetype same = 0;
        const qsizetype most = std::min(common.size(), path.size());
        while (same < most && common[same] == path[same])
            ++same;
        // Only whole folder names count: "/site/a" and "/site/ab" share "/site/".
        common.truncate(common.lastIndexOf('/', same - 1) + 1);
    }
    return common == "/" ? QByteArray() : common;
}

QByteArray currentFolderPrefix()
{
    QByteArray folder = nativePathBytes(QDir::currentPath());
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QByteArray relativePath(const QByteArray& path, const QByteArray& folder)
{
    if (!folder.isEmpty() && path.startsWith(folder) && path.size() > folder.size())
        return path.mid(folder.size());
    return path;
}

std::vector<int> slowestRows(const ReportTable& rows, int limit)
{
    struct Timed
    {
        qint64 tenths;
        int index;
    };
    std::vector<Timed> timed;
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        // An empty file, or a folder the file system gives no size, takes no time to show.
        if (row.length != NotMeasured && row.seconds > 0.0f)
            timed.push_back({loadTimeTenths(row.seconds), index});
    }
    const auto slower = [](const Timed& a, const Timed& b) {
        return a.tenths != b.tenths ? a.tenths > b.tenths : a.index < b.index;
    };
    const std::size_t kept = std::min(timed.size(), std::size_t(std::max(limit, 0)));
    std::partial_sort(timed.begin(), timed.begin() + std::ptrdiff_t(kept), timed.end(), slower);
    std::vector<int> slowest;
    for (std::size_t i = 0; i < kept; ++i)
        slowest.push_back(timed[i].index);
    return slowest;
}

TypeTotals typeTotals(const ReportTable& rows)
{
    TypeTotals totals{};
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        if (row.length == NotMeasured)
            continue;
        TypeTotal& total = totals[std::size_t(rowType(row))];
        ++total.files;
        total.bytes += row.length;
        total.transferBytes += transferBytes(row);
        total.seconds += row.seconds;
    }
    return totals;
}

bool hasTypedRows(const TypeTotals& totals)
{
    for (int type = 0; type < ResourceTypeCount; ++type) {
        const auto kind = ResourceType(type);
        if (kind != ResourceType::Other && kind != ResourceType::Folder &&
            totals[std::size_t(type)].files > 0)
            return true;
    }
    return false;
}

QString typeTitle(ResourceType type)
{
    switch (type) {
    case ResourceType::Document:
        return QStringLiteral("Dokumente");
    case ResourceType::Stylesheet:
        return QStringLiteral("Stilvorlagen");
    case ResourceType::Script:
        return QStringLiteral("Skripte");
    case ResourceType::Image:
        return QStringLiteral("Bilder");
    case ResourceType::Font:
        return QStringLiteral("Schriften");
    case ResourceType::Media:
        return QStringLiteral("Audio und Video");
    case ResourceType::Folder:
        return QStringLiteral("Ordner");
    case ResourceType::ThirdParty:
        return QStringLiteral("Fremde Server");
    default:
        return QStringLiteral("Sonstiges");
    }
}

LoadTotals tableTotals(const ReportTable& rows)
{
    LoadTotals totals;
    for (int index = 0; index < rows.count(); ++index)
        totals.add(rows.row(index));
    return totals;
}

QString settingsLine(const ReportSettings& settings)
{
    return QStringLiteral("%1, Verfügbarkeit %2 %")
        .arg(connectionText(settings))
        .arg(settings.availability);
}
