/*
 * Reads an earlier JSON report as a baseline, compares the current report with it file by file and
 * page by page, and judges growth budgets against it. readBaseline checks the document and returns
 * rows with figures under names relative to a root. compareWithBaseline matches those rows to the
 * current document's rows by name, marks each as added, removed, grown, shrunk or unchanged, and
 * does the same for pages. checkGrowth turns the totals, or in page mode each page's load time,
 * into verdicts. The remaining functions spell differences as German text. Times are rounded to
 * the microsecond, so a figure read back from JSON equals one freshly measured.
 */
#include "report/report_baseline.h"

#include "core/format/formatting.h"
#include "core/format/json_syntax.h"
#include "core/format/name_escape.h"
#include "report/report_document.h"
#include "report/report_facts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// A report of a million rows is some 300 MB; beyond this it is not one of ours.
constexpr qint64 LargestBaseline = qint64(1) << 30;

QString notAReport(const QByteArray& path, const QString& why)
{
    return QStringLiteral("Die Basis '%1' ist kein JSON-Bericht von Ladeuhr: %2.")
        .arg(escapeName(path, ControlEscape::All), why);
}

// Names in a report are escaped reversibly; the bytes are the file system's again.
QByteArray nameOf(const QJsonValue& value)
{
    return unescapeName(value.toString());
}

// Milliseconds to the microsecond, so that a time read back from JSON equals the one measured.
double microseconds(double ms)
{
    // For example, 12.3456789 ms becomes 12.346 ms.
    return std::round(ms * 1000.0) / 1000.0;
}

// The report stores seconds; they become milliseconds here. A key that is missing reads as 0.
BaselineFigures figuresOf(const QJsonObject& object)
{
    return {qint64(object.value(QStringLiteral("bytes")).toDouble()),
            qint64(object.value(QStringLiteral("transfer_bytes")).toDouble()),
            microseconds(object.value(QStringLiteral("seconds")).toDouble() * 1000.0)};
}

// The folder that holds every path, without its final separator; "/" when only the root does.
QByteArray commonParent(const std::vector<QByteArray>& paths)
{
    // For "/a/b/x" and "/a/c/y" the prefix starts as "/a/b/", narrows to "/a/", and is returned as
    // "/a"; for "/x" and "/y" it stays "/", which is not chopped. Comparing the first path with
    // itself leaves the prefix unchanged.
    if (paths.empty())
        return {};
    QByteArray common = paths.front().left(paths.front().lastIndexOf('/') + 1);
    for (const QByteArray& path : paths) {
        qsizetype same = 0;
        const qsizetype most = std::min(common.size(), path.size());
        while (same < most && common[same] == path[same])
            ++same;
        // Cuts back to the last slash inside the shared run, so only whole folder names remain.
        common.truncate(common.lastIndexOf('/', same - 1) + 1);
    }
    if (common.size() > 1)
        common.chop(1);
    return common;
}

// Which of two figures is the larger, by what a visitor waits for first: the bytes sent, then
// the file's own size, then the time.
Change compared(const BaselineFigures& before, const BaselineFigures& after)
{
    // A tuple comparison in that order: transfer bytes decide first, so 12 KiB sent in 40 ms
    // counts as grown against 10 KiB sent in 50 ms.
    const auto order = [](const BaselineFigures& f) {
        return std::tuple(f.transferBytes, f.bytes, microseconds(f.ms));
    };
    if (order(after) > order(before))
        return Change::Grown;
    if (order(after) < order(before))
        return Change::Shrunk;
    return Change::Unchanged;
}

double growthAllowed(const GrowthLimit& limit, double before)
{
    // A percentage scales with the figure before: 10 % of 200 000 bytes allows 20 000. Otherwise
    // the amount itself is the allowed growth.
    return limit.percent ? before * limit.amount / 100.0 : limit.amount;
}

QString limitText(const GrowthLimit& limit, bool time)
{
    if (limit.percent)
        return germanNumber(limit.amount) + QStringLiteral(" %");
    return time ? germanFixed(limit.amount, 1, true) + QStringLiteral(" ms")
                : binarySize(limit.amount);
}

} // namespace

std::variant<BaselineReport, QString> readBaseline(const QByteArray& path, const QByteArray& root)
{
    const QString shown = escapeName(path, ControlEscape::All);
    // A FIFO or a device would never end; only a regular file can be a report.
    const QFileInfo info(QFile::decodeName(path));
    QFile file(QFile::decodeName(path));
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("Die Basis '%1' konnte nicht gelesen werden.").arg(shown);
    // Reading one byte past the limit tells a file of exactly the limit from a larger one.
    const QByteArray json = file.read(LargestBaseline + 1);
    if (json.size() > LargestBaseline)
        return notAReport(path, QStringLiteral("sie ist größer als 1 GiB"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("Die Basis '%1' ist kein gültiges JSON: %2.")
            .arg(shown, jsonSyntaxError(json, error));
    // Taken before the isObject check; the check below refuses a document that is not an object.
    const QJsonObject top = document.object();
    const QJsonValue format = top.value(QStringLiteral("format"));
    // The four keys must have the right types, and "program" must start with the program's name,
    // before anything is read from the rows.
    if (!document.isObject() || !format.isDouble() ||
        !top.value(QStringLiteral("rows")).isArray() ||
        !top.value(QStringLiteral("totals")).isObject() ||
        !top.value(QStringLiteral("program")).toString().startsWith(QLatin1String("Ladeuhr")))
        return notAReport(path, QStringLiteral("\"format\", \"program\", \"rows\" oder "
                                               "\"totals\" fehlen"));
    BaselineReport report;
    report.file = path;
    report.format = format.toInt();
    // Older formats cannot be compared; the message names the format found.
    if (report.format < 2)
        return QStringLiteral("Die Basis '%1' hat das Format %2; verglichen wird ab Format 2 "
                              "(ein neuerer Bericht mit --format json).")
            .arg(shown)
            .arg(report.format);
    const QJsonObject settings = top.value(QStringLiteral("settings")).toObject();
    // Kept as compact JSON text; a report without settings gives an empty object.
    report.settingsJson = QJsonDocument(settings).toJson(QJsonDocument::Compact);
    const QJsonArray rows = top.value(QStringLiteral("rows")).toArray();
    std::vector<QByteArray> paths;
    for (const QJsonValue& row : rows) {
        // A row that could not be read has no figures to compare.
        const QJsonObject object = row.toObject();
        // Rows without a numeric "bytes" are skipped, so they can only take part in the comparison
        // by their absence.
        if (!object.value(QStringLiteral("bytes")).isDouble())
            continue;
        paths.push_back(nameOf(object.value(QStringLiteral("path"))));
        report.rows.emplace_back(paths.back(), figuresOf(object));
    }
    // From format 4 on, the root is stored in the settings. Older reports hold whole paths, which
    // are made relative here to "page_root" if that is present, otherwise to the current root if
    // every path lies below it, and otherwise to the paths' common parent.
    if (report.format >= 4) {
        report.root = nameOf(settings.value(QStringLiteral("root")));
    } else {
        // The whole paths of an older report, named below the root they had.
        report.root = nameOf(top.value(QStringLiteral("page_root")));
        if (report.root.isEmpty()) {
            // A path counts as below the root when rootRelative changes it.
            const bool belowRoot =
                !root.isEmpty() && std::all_of(paths.begin(), paths.end(), [&root](const auto& p) {
                    return rootRelative(p, root) != p;
                });
            report.root = belowRoot ? root : commonParent(paths);
        }
        for (auto& [name, figures] : report.rows)
            name = rootRelative(name, report.root);
    }
    report.totals = figuresOf(top.value(QStringLiteral("totals")).toObject());
    for (const QJsonValue& value : top.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject page = value.toObject();
        BaselinePage entry;
        entry.name = nameOf(page.value(QStringLiteral("path")));
        const QJsonValue milestones = page.value(QStringLiteral("milestones"));
        // A page without a milestones object counts as not loaded, and its times read as 0.
        entry.loaded = milestones.isObject();
        entry.firstRenderMs = milestones[QStringLiteral("first_render_ms")].toDouble();
        entry.loadMs = milestones[QStringLiteral("load_ms")].toDouble();
        entry.transferBytes = qint64(
            page.value(QStringLiteral("totals"))[QStringLiteral("transfer_bytes")].toDouble());
        report.pages.push_back(std::move(entry));
    }
    return report;
}

int BaselineDiff::count(Change change) const
{
    return int(std::count_if(files.begin(), files.end(),
                             [change](const FileChange& file) { return file.change == change; }));
}

BaselineDiff compareWithBaseline(const BaselineReport& baseline, const ReportDocument& document)
{
    BaselineDiff diff;
    diff.file = baseline.file;
    diff.format = baseline.format;
    diff.root = baseline.root;
    diff.settingsJson = baseline.settingsJson;
    // Keyed by name; emplace keeps the first of several rows with the same name, so a later
    // duplicate stays unmatched and is listed as removed.
    std::unordered_map<std::string, std::size_t> before;
    for (std::size_t i = 0; i < baseline.rows.size(); ++i)
        before.emplace(baseline.rows[i].first.toStdString(), i);
    std::vector<bool> matched(baseline.rows.size(), false);
    const ReportTable& rows = document.rows;
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        // An unmeasured row is neither matched nor added; a baseline row of the same name then
        // ends up as removed.
        if (row.length == NotMeasured)
            continue;
        FileChange change;
        change.name = rowName(document, index);
        change.row = index;
        // Rounded the same way as readBaseline's figures, so equal times compare equal.
        change.after = BaselineFigures{row.length, rows.transferBytes(index),
                                       microseconds(double(row.seconds) * 1000.0)};
        const auto found = before.find(change.name.toStdString());
        if (found == before.end()) {
            change.change = Change::Added;
        } else {
            matched[found->second] = true;
            change.before = baseline.rows[found->second].second;
            change.change = compared(*change.before, *change.after);
        }
        diff.files.push_back(std::move(change));
    }
    for (std::size_t i = 0; i < baseline.rows.size(); ++i) {
        if (!matched[i])
            diff.files.push_back({baseline.rows[i].first, Change::Removed, baseline.rows[i].second,
                                  std::nullopt, -1});
    }
    diff.totalsBefore = baseline.totals;
    diff.totalsAfter = {qint64(document.totals.load.size.value()),
                        qint64(document.totals.transferBytes.value()),
                        microseconds(document.totals.load.seconds * 1000.0)};

    std::vector<bool> pageMatched(baseline.pages.size(), false);
    for (const ReportPage& page : document.pages) {
        PageChange change;
        change.name = page.name;
        change.after = BaselinePage{page.name, page.loaded, microseconds(page.firstRenderMs),
                                    microseconds(page.loadMs), page.transferBytes};
        // Pages are paired by name with a linear scan; pageMatched keeps a baseline page from
        // being paired again by a later page.
        for (std::size_t i = 0; i < baseline.pages.size(); ++i) {
            if (!pageMatched[i] && baseline.pages[i].name == page.name) {
                pageMatched[i] = true;
                change.before = baseline.pages[i];
            }
        }
        if (!change.before) {
            change.change = Change::Added;
        } else {
            // For pages, the load time decides first, then first render, then the bytes sent.
            const auto order = [](const BaselinePage& p) {
                return std::tuple(microseconds(p.loadMs), microseconds(p.firstRenderMs),
                                  p.transferBytes);
            };
            change.change = order(*change.after) > order(*change.before)   ? Change::Grown
                            : order(*change.after) < order(*change.before) ? Change::Shrunk
                                                                           : Change::Unchanged;
        }
        diff.pages.push_back(std::move(change));
    }
    for (std::size_t i = 0; i < baseline.pages.size(); ++i) {
        if (!pageMatched[i])
            diff.pages.push_back(
                {baseline.pages[i].name, Change::Removed, baseline.pages[i], std::nullopt});
    }
    return diff;
}

std::vector<const FileChange*> largestChanges(const BaselineDiff& diff, int limit)
{
    std::vector<const FileChange*> changed;
    for (const FileChange& file : diff.files) {
        if (file.change != Change::Unchanged)
            changed.push_back(&file);
    }
    // A missing side counts as zero figures, so an added or removed file moves by its whole size
    // and time.
    const auto moved = [](const FileChange* file) {
        const BaselineFigures none;
        const BaselineFigures& before = file->before ? *file->before : none;
        const BaselineFigures& after = file->after ? *file->after : none;
        return std::pair(std::llabs(after.transferBytes - before.transferBytes),
                         std::fabs(after.ms - before.ms));
    };
    // Largest move in transfer bytes first, then in time; stable_sort keeps document order among
    // ties.
    std::stable_sort(
        changed.begin(), changed.end(),
        [&moved](const FileChange* a, const FileChange* b) { return moved(a) > moved(b); });
    // A negative limit is treated as 0 and returns nothing.
    if (changed.size() > std::size_t(std::max(limit, 0)))
        changed.resize(std::size_t(std::max(limit, 0)));
    return changed;
}

const char* changeName(Change change)
{
    // Names for machine-readable output; changeTitle gives the German titles.
    switch (change) {
    case Change::Added:
        return "added";
    case Change::Removed:
        return "removed";
    case Change::Grown:
        return "grown";
    case Change::Shrunk:
        return "shrunk";
    case Change::Unchanged:
        return "unchanged";
    }
    // Reached only by a value outside the enumerators.
    return "unchanged";
}

QString changeTitle(Change change)
{
    switch (change) {
    case Change::Added:
        return QStringLiteral("neu");
    case Change::Removed:
        return QStringLiteral("entfernt");
    case Change::Grown:
        return QStringLiteral("größer");
    case Change::Shrunk:
        return QStringLiteral("kleiner");
    case Change::Unchanged:
        return QStringLiteral("gleich");
    }
    return QStringLiteral("gleich");
}

std::vector<GrowthVerdict> checkGrowth(const BaselineDiff& diff, const ReportSettings& settings,
                                       bool pageMode)
{
    std::vector<GrowthVerdict> verdicts;
    const auto judge = [&verdicts](BudgetMeasure measure, BudgetScope scope,
                                   const GrowthLimit& given, const QByteArray& page, double before,
                                   double after) {
        GrowthVerdict verdict;
        // The budget's limit is the allowed growth worked out from the figure before, and holds()
        // judges the change after minus before against it. A 10 % limit on 500 000 bytes before
        // allows 50 000.
        verdict.budget = {measure, scope, BudgetSource::Baseline, growthAllowed(given, before)};
        verdict.given = given;
        verdict.page = page;
        verdict.before = before;
        verdict.after = after;
        verdict.held = holds(verdict.budget, after - before);
        const bool time = measure == BudgetMeasure::Time;
        verdict.title = time ? QStringLiteral("Wachstumsbudget der Zeit")
                             : QStringLiteral("Wachstumsbudget der Größe");
        QString what = time ? (page.isEmpty() ? QStringLiteral("die Gesamtzeit")
                                              : QStringLiteral("\"Seite geladen\" von %1")
                                                    .arg(escapeName(page, ControlEscape::All)))
                            : QStringLiteral("die übertragene Gesamtgröße");
        // When the budget holds, the sentence begins with this phrase, so its first letter is
        // capitalised; otherwise a prefix comes first.
        if (verdict.held)
            what[0] = what[0].toUpper();
        const QString change = time ? signedMs(after - before) : signedBytes(after - before);
        // Empty when the figure before is 0, and then left out of the text.
        const QString percent = signedPercent(before, after);
        verdict.text =
            QStringLiteral("%1%2 hat sich gegenüber der Basis um %3%4 geändert; erlaubt sind %5 "
                           "Wachstum.")
                .arg(verdict.held ? QString() : QStringLiteral("Über dem Wachstumsbudget: "), what,
                     change, percent.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(percent),
                     limitText(given, time));
        verdicts.push_back(std::move(verdict));
    };
    if (settings.growthBudget) {
        judge(BudgetMeasure::TransferBytes, BudgetScope::Total, *settings.growthBudget, {},
              double(diff.totalsBefore.transferBytes), double(diff.totalsAfter.transferBytes));
    }
    if (settings.timeGrowthBudget) {
        // Outside page mode the total time is judged. In page mode only pages found in both
        // reports and loaded in both are judged, each on its own load time.
        if (!pageMode) {
            judge(BudgetMeasure::Time, BudgetScope::Total, *settings.timeGrowthBudget, {},
                  diff.totalsBefore.ms, diff.totalsAfter.ms);
        } else {
            // A page new since the baseline has nothing to have grown from.
            for (const PageChange& page : diff.pages) {
                if (page.before && page.after && page.before->loaded && page.after->loaded)
                    judge(BudgetMeasure::Time, BudgetScope::Page, *settings.timeGrowthBudget,
                          page.name, page.before->loadMs, page.after->loadMs);
            }
        }
    }
    return verdicts;
}

QString signedBytes(double bytes)
{
    if (bytes == 0.0)
        return QStringLiteral("±0 Bytes");
    // The minus is the typographic sign, and the size is formatted from the absolute value.
    return (bytes > 0 ? QStringLiteral("+") : QStringLiteral("−")) + binarySize(std::fabs(bytes));
}

QString signedMs(double ms)
{
    // The rounded value is tested, so differences below a microsecond show as ±0 ms.
    if (microseconds(ms) == 0.0)
        return QStringLiteral("±0 ms");
    return (ms > 0 ? QStringLiteral("+") : QStringLiteral("−")) +
           germanFixed(std::fabs(ms), 1, true) + QStringLiteral(" ms");
}

QString signedPercent(double before, double after)
{
    if (before == 0.0)
        return {};
    const double percent = (after - before) / before * 100.0;
    // Anything under 0.05 % would round to 0.0 at one decimal, so it is shown as ±0 % without a
    // sign.
    if (std::fabs(percent) < 0.05)
        return QStringLiteral("±0 %");
    return (percent > 0 ? QStringLiteral("+") : QStringLiteral("−")) +
           germanFixed(std::fabs(percent), 1, true) + QStringLiteral(" %");
}

QString changeText(const FileChange& file)
{
    // Only grown and shrunk files have figures on both sides; the others are named by their title.
    if (file.change != Change::Grown && file.change != Change::Shrunk)
        return changeTitle(file.change);
    return signedBytes(double(file.after->transferBytes - file.before->transferBytes)) +
           QStringLiteral(", ") + signedMs(file.after->ms - file.before->ms);
}

QString pageChangeText(const PageChange& page)
{
    if (!page.before || !page.after)
        return changeTitle(page.change);
    // A page not loaded in one of the two reports has no milestones to compare, so only the bytes
    // sent are shown.
    if (!page.before->loaded || !page.after->loaded)
        return signedBytes(double(page.after->transferBytes - page.before->transferBytes));
    const auto milestone = [](const QString& name, double before, double after) {
        const QString percent = signedPercent(before, after);
        return name + QLatin1Char(' ') + signedMs(after - before) +
               (percent.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(percent));
    };
    return milestone(QStringLiteral("Seite geladen"), page.before->loadMs, page.after->loadMs) +
           QStringLiteral(", ") +
           milestone(QStringLiteral("Darstellung möglich"), page.before->firstRenderMs,
                     page.after->firstRenderMs);
}

QString baselineSummary(const BaselineDiff& diff)
{
    const auto withPercent = [](const QString& change, double before, double after) {
        const QString percent = signedPercent(before, after);
        return percent.isEmpty() ? change : QStringLiteral("%1 (%2)").arg(change, percent);
    };
    const BaselineFigures& before = diff.totalsBefore;
    const BaselineFigures& after = diff.totalsAfter;
    // The totals show their change and, where the figure before is not 0, the percentage; the four
    // counts come from the file changes.
    return QStringLiteral("Gegenüber der Basis: übertragen %1, Zeit %2; %3 neu, %4 entfernt, "
                          "%5 größer, %6 kleiner")
        .arg(withPercent(signedBytes(double(after.transferBytes - before.transferBytes)),
                         double(before.transferBytes), double(after.transferBytes)),
             withPercent(signedMs(after.ms - before.ms), before.ms, after.ms))
        .arg(diff.count(Change::Added))
        .arg(diff.count(Change::Removed))
        .arg(diff.count(Change::Grown))
        .arg(diff.count(Change::Shrunk));
}
