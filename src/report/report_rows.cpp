#include "report/report_rows.h"

#include "main_window/file_system.h"
#include "main_window/folder_scan.h"
#include "main_window/intake_rules.h"
#include "report/name_escape.h"

namespace {

int sortKeyColumn(ReportSort sort)
{
    // The same keys as a click on the column headers "Größe", "Datum" and "Dauer h:mm:ss".
    switch (sort) {
    case ReportSort::Size:
        return FileListModel::LengthKeyColumn;
    case ReportSort::Date:
        return FileListModel::ChangeKeyColumn;
    case ReportSort::Time:
        return FileListModel::LoadTimeKeyColumn;
    default:
        return FileListModel::PathColumn;
    }
}

// Names in messages stay on one line, whatever they contain.
QString shownName(const QByteArray& path)
{
    return escapeName(path, true);
}

} // namespace

ReportRows::ReportRows() = default;

QString ReportRows::text(int index, FileListModel::Column column) const
{
    return model_.data(model_.index(index, column)).toString();
}

void ReportRows::take(const QList<QByteArray>& paths, const ReportSettings& settings,
                      const Progress& progress)
{
    FolderScan scan;
    if (progress) {
        scan.setYield([&scan, &progress] {
            progress(scan.GefundeneDateien.size() + scan.GefundeneVerzeichnisse.size(),
                     scan.currentFolder());
            return true;
        });
    }

    // The order of the window's intake: each path in turn, a folder's files before its folders.
    for (const QByteArray& path : paths) {
        if (hasInvalidCharacters(path)) {
            problems_.append(invalidCharactersMessage(shownName(path)));
            continue;
        }
        if (isFolder(path)) {
            if (!isLocalAbsolutePath(path))
                model_.addPending(path);
            scan.ScanVerzeichnis(path, true);
            for (const QByteArray& folder : std::as_const(scan.unreadableFolders)) {
                problems_.append(QStringLiteral("Der Ordner '%1' konnte nicht gelesen werden.")
                                     .arg(shownName(folder)));
            }
            model_.reserveDuplicateIndex(scan.GefundeneDateien.size() +
                                         scan.GefundeneVerzeichnisse.size());
            for (const QByteArray& file : std::as_const(scan.GefundeneDateien))
                model_.addPending(file);
            for (const QByteArray& folder : std::as_const(scan.GefundeneVerzeichnisse))
                model_.addPending(folder);
            // The walk's lists are given back before the next path, so the peak holds each
            // path once in the model and once in the walk's lists at most.
            scan.GefundeneDateien = {};
            scan.GefundeneVerzeichnisse = {};
        } else if (readFileFacts(path)) {
            model_.addPending(path);
        } else {
            problems_.append(missingPathMessage(shownName(path)));
        }
    }
    model_.flushPending();

    // As after a drop: sorting on (by name, ascending), recalculated, then the header clicks.
    model_.setSortingEnabled(true);
    model_.sortRows();
    model_.measureAll(settings.speed());
    model_.setSortKey(sortKeyColumn(settings.sort));
    model_.sortRows();
    if (settings.reverse) {
        model_.setSortOrder(Qt::DescendingOrder);
        model_.sortRows();
    }

    for (int index = 0; index < model_.rowCount(); ++index) {
        if (model_.fileRow(index).length == NotMeasured) {
            problems_.append(QStringLiteral("Die Datei '%1' konnte nicht gelesen werden.")
                                 .arg(shownName(model_.fileRow(index).path)));
        }
    }
}
