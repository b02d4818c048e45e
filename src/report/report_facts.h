#pragma once

#include "core/rows/file_row.h"
#include "core/rows/load_totals.h"
#include "core/rows/resource_type.h"
#include "report/report_settings.h"
#include "report/report_table.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

// What the shared formats (HTML, JUnit, GitHub) read from the rows beyond the window's columns.
// Each figure that a richer row will carry is asked for here once, so the formats follow it.

// The bytes that go over the line: the file's size as long as nothing is compressed.
qint64 transferBytes(const FileRow& row);

// What a browser makes of the row, by its name.
ResourceType rowType(const FileRow& row);

// A run of rows that a document writes as one part (one testsuite, one section).
struct ReportGroup
{
    QString name;
    int first = 0;
    int end = 0; // one past the last row
};
std::vector<ReportGroup> reportGroups(const ReportTable& rows);

// The folder that holds every row ("/home/site/"), with its final separator; empty when the
// rows have nothing in common but the root, or there are none.
QByteArray commonFolder(const ReportTable& rows);
// The current folder with its final separator, which paths for CI tools are relative to.
QByteArray currentFolderPrefix();
// `path` without `folder` in front, when it begins with it.
QByteArray relativePath(const QByteArray& path, const QByteArray& folder);

// The measured rows that take any time, the slowest first (by the time the duration shows, then
// by their order), at most `limit` of them.
std::vector<int> slowestRows(const ReportTable& rows, int limit);

// Size, transfer size and time per resource type, over the measured rows.
struct TypeTotal
{
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 transferBytes = 0;
    double seconds = 0.0;
};
using TypeTotals = std::array<TypeTotal, ResourceTypeCount>;
TypeTotals typeTotals(const ReportTable& rows);
// True when any row has a type a chart can say something about (not only folders and others).
bool hasTypedRows(const TypeTotals& totals);
// The type's German name for people ("Bilder", "Skripte").
QString typeTitle(ResourceType type);

// Totals over every row: each counts, as in the window with every row selected.
LoadTotals tableTotals(const ReportTable& rows);

// "Modem 56 kBit, Verfügbarkeit 90 %", with the connection's further settings when it has them.
QString settingsLine(const ReportSettings& settings);
