#pragma once

#include "core/rows/resource_type.h"
#include "report/report_settings.h"
#include "report/report_table.h"
#include "report/report_totals.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

struct ReportDocument;
struct ReportGroup;

// What the shared formats (HTML, JUnit, GitHub) read from the document beyond the window's
// columns.

// The parts to show one by one: the document's groups (a page each in page mode), or one part
// "Ladeuhr" of every row.
std::vector<ReportGroup> reportGroups(const ReportDocument& document);

// What a person reads beside the verdicts: each problem's sentence, then the warnings.
QStringList documentNotes(const ReportDocument& document);

// The folder that holds every row ("/home/site/"), with its final separator; empty when the
// rows have nothing in common but the root, or there are none.
QByteArray commonFolder(const ReportTable& rows);
// The current folder with its final separator, which paths for CI tools are relative to.
QByteArray currentFolderPrefix();
// `path` without `folder` in front, when it begins with it.
QByteArray relativePath(const QByteArray& path, const QByteArray& folder);
// `path` below `root` ("css/a.css"), "." for the root itself, and unchanged outside it or
// without a root: the name a row has in every format, whichever folder the site was measured in.
QByteArray rootRelative(const QByteArray& path, const QByteArray& root);
// The same without a copy: a part of `path`, or ".".
QByteArrayView rootRelativeView(QByteArrayView path, QByteArrayView root);
// The root of rows that were not given as paths, such as the window's: the folder they have in
// common, without its final separator; "/" when only the root holds them all.
QByteArray rowsRoot(const ReportTable& rows);
// The name of the document's row.
QByteArray rowName(const ReportDocument& document, int index);

// The measured rows that take any time, the slowest first (by the time the duration shows, then
// by their order), at most `limit` of them.
std::vector<int> slowestRows(const ReportTable& rows, int limit);

// True when any row has a type a chart can say something about (not only folders and others).
bool hasTypedRows(const ReportTotals& totals);

// "Modem 56 kBit, Verfügbarkeit 90 %", with the connection's further settings when it has them
// (round trip, compression).
QString settingsLine(const ReportSettings& settings);
// "gzip:9": the encoding and its level.
QString compressionText(const ReportSettings& settings);
// The total's duration as the texts show it.
QString totalDurationText(const ReportTotals& totals, const ReportSettings& settings);
