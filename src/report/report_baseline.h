#pragma once

#include "core/budget/budget_model.h"
#include "report/report_settings.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

struct ReportDocument;

// The figures of a file, a page or the total that a comparison looks at.
struct BaselineFigures
{
    qint64 bytes = 0;
    qint64 transferBytes = 0;
    double ms = 0.0;
};

// A page's milestones and what it sends, in page mode.
struct BaselinePage
{
    QByteArray name; // "/index.html", as the pages are named below the root
    bool loaded = false;
    double firstRenderMs = 0.0;
    double loadMs = 0.0;
    qint64 transferBytes = 0;
};

// What an earlier JSON report of Ladeuhr holds that a comparison needs. Its rows are named below
// its root, whatever format wrote them.
struct BaselineReport
{
    QByteArray file; // absolute
    int format = 0;
    QByteArray root;
    QByteArray settingsJson; // its settings object as one line of JSON
    std::vector<std::pair<QByteArray, BaselineFigures>> rows;
    BaselineFigures totals;
    std::vector<BaselinePage> pages;
};

// Reads a JSON report of format 2 or later. Reports before format 4 name their rows by whole
// paths: they are named below their page root, else below `root` (the new report's) when all
// lie there, else below the folder they have in common. A German message naming the file
// otherwise, with line and column for a syntax error.
std::variant<BaselineReport, QString> readBaseline(const QByteArray& path, const QByteArray& root);

enum class Change { Added, Removed, Grown, Shrunk, Unchanged };

struct FileChange
{
    QByteArray name;
    Change change = Change::Unchanged;
    std::optional<BaselineFigures> before;
    std::optional<BaselineFigures> after;
    int row = -1; // the new report's row, -1 for a file removed
};

struct PageChange
{
    QByteArray name;
    Change change = Change::Unchanged;
    std::optional<BaselinePage> before;
    std::optional<BaselinePage> after;
};

// The new report against the baseline: each file and page matched by its name below the root
// (a file renamed is one removed and one added), and the totals.
struct BaselineDiff
{
    QByteArray file;
    int format = 0;
    QByteArray root;
    QByteArray settingsJson;
    std::vector<FileChange> files; // every file, in the new report's order, then the removed
    std::vector<PageChange> pages;
    BaselineFigures totalsBefore;
    BaselineFigures totalsAfter;
    int count(Change change) const;
};

BaselineDiff compareWithBaseline(const BaselineReport& baseline, const ReportDocument& document);

// The changes that moved most (by transfer bytes, then time), at most `limit`, Unchanged left out.
std::vector<const FileChange*> largestChanges(const BaselineDiff& diff, int limit);

// "added", "removed", "grown", "shrunk", "unchanged", as JSON names them.
const char* changeName(Change change);
// "neu", "entfernt", "größer", "kleiner", "gleich".
QString changeTitle(Change change);

// A growth budget's verdict: a limit on the change of a measure since the baseline.
struct GrowthVerdict
{
    BudgetLimit budget;  // measure TransferBytes or Time, scope Total or Page, source Baseline
    GrowthLimit given;   // as the option gave it
    QByteArray page;     // the page's name in page mode for a time, else empty
    double before = 0.0; // bytes or milliseconds
    double after = 0.0;
    bool held = true;
    QString text;  // German: what grew, by how much, against what was allowed
    QString title; // "Wachstum der Übertragung", "Wachstum der Ladezeit"
};

std::vector<GrowthVerdict> checkGrowth(const BaselineDiff& diff, const ReportSettings& settings,
                                       bool pageMode);

// What a file's change is in words: "neu", "entfernt", "gleich", or the differences in transfer
// size and time: "+1,2 KB, +240 ms".
QString changeText(const FileChange& file);
// A page's milestones against the baseline's: "Seite geladen +120 ms (+5 %), Darstellung
// möglich ±0 ms", or "neu" and "entfernt".
QString pageChangeText(const PageChange& page);
// "Gegenüber der Basis: übertragen +1,2 KiB (+3 %), Zeit +120 ms (+2 %); 1 neu, 1 entfernt,
// 2 größer, 0 kleiner"
QString baselineSummary(const BaselineDiff& diff);

// "+1,2 KiB", "−300 Bytes", "±0 Bytes"; "+0:00:01,250"-style for times in milliseconds.
QString signedBytes(double bytes);
QString signedMs(double ms);
// "+12,5 %", or an empty text when the baseline's value is 0.
QString signedPercent(double before, double after);
