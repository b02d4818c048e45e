// Times the window's heavy operations on a large synthetic web tree and compares each with the
// plain file-system work it cannot avoid. Runs headless; see README.md.

#include "process_status.h"
#include "synthetic_tree.h"
#include "text_tree.h"

#include "core/program/freed_memory.h"
#include "core/rows/file_list_model.h"
#include "form1_probe.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/message_box.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr qint64 DefaultFiles = 100'000;
constexpr qint64 MaximumFiles = 1'000'000;
constexpr int Repeats = 3;

// The targets hold for 100,000 files on a two-core machine with a warm cache.
constexpr double DropPerWalk = 1.0;
constexpr double RepeatDropPerWalk = 1.5;
constexpr double ChkPerStat = 1.5;
constexpr double SortMs = 150;
constexpr double InvertMs = 30;
constexpr double DeleteHalfMs = 100;
constexpr double BytesPerRow = 150;
// The part of a slider step on the window's thread: one frame.
constexpr double SliderStepMs = 16;
// "Liste löschen" hands the rows' memory back: resident at most this much above the empty window.
constexpr double ClearedPerEmptyWindow = 1.10;
constexpr double ReportPerWalk = 1.2;
constexpr double ReportBytesPerRow = 250;
// The report's compression on two cores against the reference compressor on one.
constexpr double CompressionPerReference = 0.6;
constexpr qint64 DefaultTextMegabytes = 50;
constexpr double HtmlReportMs = 2000;

struct Options
{
    qint64 files = DefaultFiles;
    QByteArray keptTree;
    bool headerClicks = true;
    qint64 textMegabytes = DefaultTextMegabytes; // 0: no compression timings
    bool treeOnly = false; // make the kept tree for other benchmarks and measure nothing
};

std::optional<Options> parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--files") && hasValue) {
            bool ok = false;
            options.files = arguments[++i].toLongLong(&ok);
            if (!ok || options.files < 1 || options.files > MaximumFiles)
                return std::nullopt;
        } else if (argument == QLatin1String("--text-mb") && hasValue) {
            bool ok = false;
            options.textMegabytes = arguments[++i].toLongLong(&ok);
            if (!ok || options.textMegabytes < 0 || options.textMegabytes > 10000)
                return std::nullopt;
        } else if (argument == QLatin1String("--skip-header-clicks")) {
            options.headerClicks = false;
        } else if (argument == QLatin1String("--keep-tree") && hasValue) {
            options.keptTree = QFile::encodeName(QDir(arguments[++i]).absolutePath());
        } else if (argument == QLatin1String("--make-tree-only")) {
            options.treeOnly = true;
        } else {
            return std::nullopt;
        }
    }
    // A tree made only to be removed again at once would be of no use to anyone.
    if (options.treeOnly && options.keptTree.isEmpty())
        return std::nullopt;
    return options;
}

double elapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// What the user waits for after a handler returns: the view's deferred relayout and repaint.
// Two turns, because a layout request can post the paint that follows it.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct Timing
{
    double ms = 0;
    double eventsMs = 0;
    // The CPU time of this thread over the operation: on a machine where other work queues for
    // the cores, what the operation itself costs the window's thread.
    double cpuMs = 0;
};

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Timing timed(const std::function<void()>& operation)
{
    Timing timing;
    QElapsedTimer timer;
    const double cpuBefore = threadCpuMs();
    timer.start();
    operation();
    timing.ms = elapsedMs(timer);
    timing.cpuMs = threadCpuMs() - cpuBefore;
    timer.restart();
    settle();
    timing.eventsMs = elapsedMs(timer);
    return timing;
}

// Only for operations that leave the state as they found it (or are brought back by `prepare`).
Timing bestOf(const std::function<void()>& prepare, const std::function<void()>& operation)
{
    Timing best{std::numeric_limits<double>::max(), 0};
    for (int round = 0; round < Repeats; ++round) {
        if (prepare) {
            prepare();
            settle();
        }
        const Timing timing = timed(operation);
        if (timing.ms < best.ms)
            best = timing;
    }
    return best;
}

// The plain walk the drop cannot beat: readdir and one stat per entry, one thread, dot-names
// left out as the program leaves them out. Collects every path for the stat loop.
qint64 bareWalk(const QByteArray& root, std::vector<QByteArray>* paths)
{
    qint64 entries = 0;
    std::vector<QByteArray> pending{root};
    while (!pending.empty()) {
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            QByteArray path = folder + '/' + entry->d_name;
            struct stat facts;
            if (::stat(path.constData(), &facts) != 0)
                continue;
            ++entries;
            if (S_ISDIR(facts.st_mode))
                pending.push_back(path);
            if (paths)
                paths->push_back(std::move(path));
        }
        ::closedir(dir);
    }
    return entries;
}

// The plain loop the recalculation cannot beat: one stat per row, one thread.
qint64 bareStatLoop(const std::vector<QByteArray>& paths)
{
    qint64 bytes = 0;
    for (const QByteArray& path : paths) {
        struct stat facts;
        if (::stat(path.constData(), &facts) == 0)
            bytes += facts.st_size;
    }
    return bytes;
}

// A real drop of one folder on the list, entered first, as Qt hands a drop only to the widget
// that accepted the drag's entry. Timed from the drop to the end of the intake it starts, with
// the event loop turning meanwhile as it does for a user.
Timing timedDrop(Form1& window, const QByteArray& folder)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QFile::decodeName(folder))});
    QWidget* viewport = probe(window).Liste()->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    return timed([&] {
        QCoreApplication::sendEvent(viewport, &drop);
        while (probe(window).intakeRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
}

// Selects the rows first, first + step, ... as single-row ranges, the way a user's clicks
// with Ctrl leave them.
void selectEvery(Form1& window, int first, int step)
{
    FileListModel* model = probe(window).listModel();
    // Cleared first: Qt compares a new selection with the old one range by range, which with
    // hundreds of thousands of ranges against a thousand takes minutes, and that is not what
    // this set-up is meant to measure.
    probe(window).Liste()->clearSelection();
    QItemSelection selection;
    for (int row = first; row < model->rowCount(); row += step)
        selection.select(model->index(row, 0), model->index(row, FileListModel::ColumnCount - 1));
    probe(window).Liste()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
}

// How many ranges the view's selection is kept in; every selection and paint step walks them.
qsizetype selectionRanges(const Form1& window)
{
    return probe(window).Liste()->selectionModel()->selection().size();
}

struct ProgramRun
{
    double ms = 0;
    qint64 peakBytes = 0; // the program's own peak resident size (VmHWM)
    double cpuMs = 0;     // user and system time of all its threads
    int exitCode = 0;
};

double childrenCpuMs()
{
    struct rusage usage
    {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs a program to its end with its output thrown away: the time from start to exit, and its
// peak resident size, read from /proc while it runs. The peak is not taken from the children's
// rusage: a child forked from this process inherits its size in that figure.
std::optional<ProgramRun> runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    const double cpuBefore = childrenCpuMs();
    timer.start();
    process.start(program, arguments);
    ProgramRun run;
    const QString pid = QString::number(process.processId());
    while (!process.waitForFinished(2)) {
        if (process.state() == QProcess::NotRunning)
            return std::nullopt;
        run.peakBytes = std::max(run.peakBytes, statusBytes("VmHWM", pid));
    }
    run.ms = elapsedMs(timer);
    run.cpuMs = childrenCpuMs() - cpuBefore;
    run.exitCode = process.exitCode();
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return run;
}

std::optional<ProgramRun> bestRun(const QString& program, const QStringList& arguments)
{
    std::optional<ProgramRun> best;
    for (int round = 0; round < Repeats; ++round) {
        const std::optional<ProgramRun> run = runProgram(program, arguments);
        if (!run)
            return std::nullopt;
        if (!best || run->ms < best->ms)
            best = ProgramRun{run->ms, std::max(best ? best->peakBytes : 0, run->peakBytes)};
        else
            best->peakBytes = std::max(best->peakBytes, run->peakBytes);
    }
    return best;
}

class Report
{
public:
    void heading(const char* text) { std::printf("\n%s\n", text); }

    void line(const char* operation, const Timing& timing, const QByteArray& target = {},
              const QByteArray& verdict = {})
    {
        // Padded by characters, not bytes, so the German column names line up.
        const QByteArray padded = QString::fromUtf8(operation).leftJustified(58).toUtf8();
        std::printf("  %s %10.1f %10.1f   %-22s %s\n", padded.constData(), timing.ms,
                    timing.eventsMs, target.constData(), verdict.constData());
    }

    void note(const QByteArray& text) { std::printf("  %s\n", text.constData()); }

    // The verdict of a measured value against its limit, counted for the summary.
    QByteArray verdict(double value, double limit, int decimals)
    {
        const bool ok = value <= limit;
        if (!ok)
            ++missed_;
        return QByteArray::number(value, 'f', decimals) + (ok ? " ok" : " MISSED");
    }

    int missed() const { return missed_; }

private:
    int missed_ = 0;
};

QByteArray limitText(const char* prefix, double limit, int decimals, const char* suffix)
{
    return QByteArray(prefix) + QByteArray::number(limit, 'f', decimals) + suffix;
}

struct CommandLineFigures
{
    double reportRatio = std::numeric_limits<double>::quiet_NaN();
    double reportPerRow = std::numeric_limits<double>::quiet_NaN();
    double ncduMs = std::numeric_limits<double>::quiet_NaN();
};

// The real program's report over the tree, against the bare walk and ncdu.
CommandLineFigures measureCommandLine(Report& report, const SyntheticTree& tree, double walkMs,
                                      qint64 walked)
{
    report.heading("command line: ladeuhr --report --format csv > /dev/null (best of 3)");
    CommandLineFigures figures;
    {
        const QString program = QStringLiteral(LADEUHR_PROGRAM);
        // The program's own size with an empty list first: the rest of its peak is the rows.
        QTemporaryDir empty;
        const std::optional<ProgramRun> emptyRun =
            runProgram(program, {"--report", "--format", "csv", empty.path()});
        const qint64 emptyPeak = emptyRun ? emptyRun->peakBytes : 0;
        const QString root = QFile::decodeName(tree.root);
        const std::optional<ProgramRun> reportRun =
            bestRun(program, {"--report", "--format", "csv", root});
        const double reportMs =
            reportRun ? reportRun->ms : std::numeric_limits<double>::quiet_NaN();
        const qint64 reportPeak = reportRun ? reportRun->peakBytes : 0;
        if (!reportRun) {
            report.note("ladeuhr --report failed");
        } else {
            figures.reportRatio = reportMs / walkMs;
            report.line("ladeuhr --report --format csv (process start to exit)", {reportMs, 0},
                        limitText("<= ", ReportPerWalk, 1, " x walk"),
                        "x " + report.verdict(figures.reportRatio, ReportPerWalk, 2));
            figures.reportPerRow = static_cast<double>(reportPeak - emptyPeak) / walked;
            std::printf("  peak resident %.1f MB, empty list %.1f MB: %.0f bytes per row "
                        "(target <= %.0f at 1M rows; %s)\n",
                        reportPeak / 1048576.0, emptyPeak / 1048576.0, figures.reportPerRow,
                        ReportBytesPerRow,
                        walked >= 1'000'000
                            ? report.verdict(figures.reportPerRow, ReportBytesPerRow, 0).constData()
                            : "checked only at 1M");
        }
        // The HTML page of the same rows has a time of its own to keep, not one against the walk.
        if (const std::optional<ProgramRun> htmlRun =
                bestRun(program, {"--report", "--format", "html", root})) {
            report.line("ladeuhr --report --format html (process start to exit)", {htmlRun->ms, 0},
                        limitText("<= ", HtmlReportMs, 0, " ms"),
                        report.verdict(htmlRun->ms, HtmlReportMs, 0));
        }
        const QString ncdu = QStandardPaths::findExecutable(QStringLiteral("ncdu"));
        if (ncdu.isEmpty()) {
            report.note("ncdu is not installed (apt-get install ncdu), no comparison");
        } else if (const std::optional<ProgramRun> ncduRun =
                       bestRun(ncdu, {"-0", "-o", "/dev/null", root})) {
            figures.ncduMs = ncduRun->ms;
            report.line("ncdu -0 -o /dev/null (the same tree)", {figures.ncduMs, 0},
                        "report <= ncdu",
                        reportRun ? "report " + report.verdict(reportMs, figures.ncduMs, 1) + " ms"
                                  : QByteArray());
        }
    }
    return figures;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0) : QByteArray("?");
}

struct CompressionFigures
{
    double gzipRatio = std::numeric_limits<double>::quiet_NaN();
    double brotliRatio = std::numeric_limits<double>::quiet_NaN();
};

// The report's transfer sizes over a tree of text, against the reference compressor taking
// the same files one after another.
CompressionFigures measureCompression(Report& report, qint64 megabytes)
{
    CompressionFigures figures;
    if (megabytes == 0)
        return figures;
    report.heading("compression: ladeuhr --report --compression against the reference "
                   "compressor, once each");
    QTemporaryDir folder;
    TextTree tree;
    if (const std::optional<QString> error =
            createTextTree(folder.path() + "/text", megabytes * 1'000'000, tree)) {
        report.note("text tree: " + error->toUtf8());
        return figures;
    }
    report.note("text tree: " + QByteArray::number(tree.files.size()) + " files, " +
                QByteArray::number(double(tree.bytes) / 1e6, 'f', 1) + " MB");
    const QString program = QStringLiteral(LADEUHR_PROGRAM);
    const QString root = folder.path() + "/text";
    struct Pair
    {
        const char* encoding;
        const char* referenceName;
        QStringList referenceOptions;
        double* ratio;
    };
    const Pair pairs[] = {{"gzip", "gzip", {"-9", "-n", "-c"}, &figures.gzipRatio},
                          {"br", "brotli", {"-q", "11", "-c"}, &figures.brotliRatio}};
    for (const Pair& pair : pairs) {
        // An empty cache of its own: the first run compresses everything, as on a new machine,
        // and never finds sizes from the user's own runs.
        const QStringList arguments{"--report",
                                    "--format",
                                    "csv",
                                    "--compression",
                                    QString::fromLatin1(pair.encoding),
                                    "--cache",
                                    folder.path() + "/cache-" + QString::fromLatin1(pair.encoding),
                                    root};
        const std::optional<ProgramRun> ours = runProgram(program, arguments);
        const QByteArray label = QByteArray("ladeuhr --report --compression ") + pair.encoding;
        if (!ours) {
            report.note(label + " failed");
            continue;
        }
        report.line(label.constData(), {ours->ms, 0});
        report.note("  cpu time " + QByteArray::number(ours->cpuMs, 'f', 0) + " ms");
        if (const std::optional<ProgramRun> again = runProgram(program, arguments)) {
            report.line((label + ", again: every size from the cache").constData(), {again->ms, 0});
        }
        const QString reference = QStandardPaths::findExecutable(pair.referenceName);
        if (reference.isEmpty()) {
            report.note(QByteArray(pair.referenceName) + " is not installed, no comparison");
            continue;
        }
        // One process per file: brotli takes only one file to standard output.
        std::optional<ProgramRun> theirs = ProgramRun{};
        for (const QString& file : tree.files) {
            const std::optional<ProgramRun> run =
                runProgram(reference, pair.referenceOptions + QStringList{file});
            if (!run || run->exitCode != 0) {
                theirs.reset();
                break;
            }
            theirs->ms += run->ms;
            theirs->cpuMs += run->cpuMs;
        }
        if (!theirs) {
            report.note(QByteArray(pair.referenceName) + " failed");
            continue;
        }
        *pair.ratio = ours->ms / theirs->ms;
        const QByteArray referenceLabel = QByteArray(pair.referenceName) + " " +
                                          pair.referenceOptions.join(' ').toUtf8() +
                                          " FILE, for each file in turn";
        report.line(referenceLabel.constData(), {theirs->ms, 0},
                    limitText("ladeuhr <= ", CompressionPerReference, 1, " x"),
                    "x " + report.verdict(*pair.ratio, CompressionPerReference, 2));
        // On a busy machine the wall-clock ratio says little; the work per byte is shown too.
        report.note("  cpu time " + QByteArray::number(theirs->cpuMs, 'f', 0) +
                    " ms; ladeuhr's cpu time x " +
                    QByteArray::number(ours->cpuMs / theirs->cpuMs, 'f', 2) + ", load average " +
                    loadAverage());
    }
    return figures;
}

double measureHeaderClicks(Report& report, Form1& window, bool headerClicks)
{
    report.heading("sorting: header clicks, each once, incl. ChkSituation");
    static const char* const columnNames[] = {"", "Dateiname", "Größe", "Datum", "Dauer"};
    double clickMax = headerClicks ? 0 : std::numeric_limits<double>::quiet_NaN();
    if (!headerClicks)
        report.note("skipped (--skip-header-clicks)");
    for (int column = 1; column <= (headerClicks ? 4 : 0); ++column) {
        for (const char* direction : {"first click", "second click (reverse)"}) {
            const Timing click = timed([&] { probe(window).clickHeader(column); });
            clickMax = std::max(clickMax, click.ms);
            const QByteArray label = "Liste_HeaderClick(" + QByteArray::number(column) + ") " +
                                     columnNames[column] + ", " + direction;
            report.line(label.constData(), click, {},
                        "selection ranges " + QByteArray::number(selectionRanges(window)));
        }
    }

    return clickMax;
}

double measureSortingAlone(Report& report, Form1& window)
{
    FileListModel* model = probe(window).listModel();
    report.heading(
        "sorting alone: FileListModel::sortRows after setSortKey / setSortOrder (best of 3, all "
        "rows selected)");
    probe(window).Liste()->selectAll();
    settle();
    double sortMax = 0;
    const std::pair<int, const char*> keys[] = {{FileListModel::PathColumn, "path"},
                                                {FileListModel::LengthKeyColumn, "length"},
                                                {FileListModel::ChangeKeyColumn, "date"},
                                                {FileListModel::LoadTimeKeyColumn, "load time"}};
    for (const auto& [key, name] : keys) {
        // Each sort starts from the order of another key, so it has real work to do.
        const int otherKey = key == FileListModel::PathColumn ? FileListModel::LengthKeyColumn
                                                              : FileListModel::PathColumn;
        const auto prepare = [&, otherKey = otherKey] {
            model->setSortOrder(Qt::AscendingOrder);
            model->setSortKey(otherKey);
            model->sortRows();
        };
        const Timing ascending = bestOf(prepare, [&, key = key] {
            model->setSortKey(key);
            model->sortRows();
        });
        const Timing descending = bestOf(
            [&, key = key] {
                prepare();
                model->setSortKey(key);
                model->sortRows();
            },
            [&] {
                model->setSortOrder(Qt::DescendingOrder);
                model->sortRows();
            });
        for (const auto& [timing, direction] :
             {std::pair{ascending, "ascending"}, std::pair{descending, "reverse"}}) {
            sortMax = std::max(sortMax, timing.ms);
            const QByteArray label = QByteArray("sort by ") + name + ", " + direction;
            report.line(label.constData(), timing, limitText("<= ", SortMs, 0, " ms"),
                        report.verdict(timing.ms, SortMs, 1));
        }
    }
    probe(window).Liste()->clearSelection();
    settle();
    const Timing unselectedSort = bestOf(
        [&] {
            model->setSortOrder(Qt::AscendingOrder);
            model->setSortKey(FileListModel::PathColumn);
            model->sortRows();
        },
        [&] {
            model->setSortKey(FileListModel::LengthKeyColumn);
            model->sortRows();
        });
    report.line("for comparison: sort by length, no row selected", unselectedSort);

    return sortMax;
}

double measureInvert(Report& report, Form1& window)
{
    const int rows = probe(window).listModel()->rowCount();
    report.heading("Ausw. umkehren");
    probe(window).Liste()->selectAll();
    settle();
    const Timing invertAll = timed([&] { probe(window).Liste()->invertSelection(); });
    report.line("ListeSelect(2), all rows selected -> none", invertAll,
                limitText("<= ", InvertMs, 0, " ms"), report.verdict(invertAll.ms, InvertMs, 1));
    const Timing invertNone = timed([&] { probe(window).Liste()->invertSelection(); });
    report.line("ListeSelect(2), no row selected -> all", invertNone,
                limitText("<= ", InvertMs, 0, " ms"), report.verdict(invertNone.ms, InvertMs, 1));
    const int scatteredStep = std::max(1, rows / 1000);
    selectEvery(window, 0, scatteredStep);
    settle();
    const Timing invertScattered = timed([&] { probe(window).Liste()->invertSelection(); });
    const QByteArray scatteredLabel =
        "ListeSelect(2), 1 row in " + QByteArray::number(scatteredStep) + " selected";
    report.line(scatteredLabel.constData(), invertScattered, limitText("<= ", InvertMs, 0, " ms"),
                report.verdict(invertScattered.ms, InvertMs, 1));
    const Timing invertButton = timed([&] { probe(window).clickButton(3); });
    report.line("Btn_Click(3): the same incl. ChkSituation", invertButton);
    const double invertMax = std::max({invertAll.ms, invertNone.ms, invertScattered.ms});

    return invertMax;
}

double measureDeleteHalf(Report& report, Form1& window)
{
    FileListModel* model = probe(window).listModel();
    report.heading("deleting every second row");
    // Qt's selection model takes a selection of single-row ranges in time that grows with
    // their square; half a million of them would keep the set-up busy for hours.
    constexpr int DeleteHalfRowLimit = 200'000;
    double deleteHalfMs = std::numeric_limits<double>::quiet_NaN();
    if (model->rowCount() > DeleteHalfRowLimit) {
        report.note("skipped above " + QByteArray::number(DeleteHalfRowLimit) + " rows");
    } else {
        selectEvery(window, 0, 2);
        settle();
        const int rowsBeforeDelete = model->rowCount();
        const Timing deleteHalf = timed([&] {
            probe(window).listModel()->removeRowRanges(
                ListeView::runsOf(probe(window).selectedRowMask()));
        });
        deleteHalfMs = deleteHalf.ms;
        report.line("ClearAllSelectedItems alone", deleteHalf,
                    limitText("<= ", DeleteHalfMs, 0, " ms"),
                    report.verdict(deleteHalf.ms, DeleteHalfMs, 1));
        const Timing chkAfterDelete = timed([&] { probe(window).recalculate(); });
        report.line("ChkSituation after it", chkAfterDelete);
        report.note("rows left: " + QByteArray::number(model->rowCount()) + " (expected " +
                    QByteArray::number(rowsBeforeDelete / 2) + ")");
    }

    return deleteHalfMs;
}

// What the program holds in memory of its own (RssAnon), apart from the pages of its code and
// libraries (RssFile), which running more of the program pulls in and the system can drop.
struct Resident
{
    qint64 anonymous = statusBytes("RssAnon");
    qint64 files = statusBytes("RssFile");
};

void measureClearing(Report& report, Form1& window, const Resident& emptyWindow)
{
    report.heading("Liste löschen");
    const qint64 residentBeforeClear = statusBytes("VmRSS");
    const Timing clearList = timed([&] { probe(window).clickButton(0); });
    report.line("Btn_Click(0) on the rows left", clearList);
    // The view lets go of its last rows once the event loop turns.
    settle();
    const Resident cleared;
    const qint64 windowBytes = emptyWindow.anonymous + emptyWindow.files;
    const double perEmptyWindow = double(cleared.anonymous + cleared.files) / double(windowBytes);
    std::printf("  resident before %.1f MB, after %.1f MB (the window alone was %.1f MB): x %s "
                "the empty window (target <= %.2f)\n",
                residentBeforeClear / 1048576.0, (cleared.anonymous + cleared.files) / 1048576.0,
                windowBytes / 1048576.0,
                report.verdict(perEmptyWindow, ClearedPerEmptyWindow, 2).constData(),
                ClearedPerEmptyWindow);
    std::printf("  of which the program's own memory (RssAnon) %.1f MB, was %.1f MB; code and "
                "library pages (RssFile) %.1f MB, were %.1f MB\n",
                cleared.anonymous / 1048576.0, emptyWindow.anonymous / 1048576.0,
                cleared.files / 1048576.0, emptyWindow.files / 1048576.0);
}

// The tree to measure on: made in `temporaryFolder`, or in the folder kept from an earlier run.
std::optional<SyntheticTree> prepareTree(const Options& options,
                                         const QTemporaryDir& temporaryFolder)
{
    SyntheticTree tree =
        plannedTree(options.keptTree.isEmpty() ? QFile::encodeName(temporaryFolder.path()) + "/web"
                                               : options.keptTree,
                    options.files);
    QElapsedTimer timer;
    timer.start();
    const bool reused = !options.keptTree.isEmpty() && isReusableTree(tree);
    if (!reused) {
        if (!QDir().mkpath(QFile::decodeName(tree.root)) ||
            !QDir(QFile::decodeName(tree.root))
                 .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            std::fprintf(stderr, "%s must be an empty or new folder\n", tree.root.constData());
            return std::nullopt;
        }
        if (const std::optional<QString> error = createTree(tree)) {
            std::fprintf(stderr, "%s\n", qPrintable(*error));
            return std::nullopt;
        }
    }
    std::printf("tree: %s, %lld files in %lld folders, %s in %.0f ms (not part of the "
                "measurements)\n",
                tree.root.constData(), static_cast<long long>(tree.files),
                static_cast<long long>(tree.folders), reused ? "reused" : "created",
                elapsedMs(timer));
    return tree;
}

struct FileSystemFigures
{
    Timing walk;
    Timing statLoop;
    qint64 walked = 0;
};

// The bare file-system limits, measured on a warm cache.
FileSystemFigures measureFileSystem(Report& report, const SyntheticTree& tree)
{
    std::vector<QByteArray> paths;
    paths.reserve(static_cast<std::size_t>(tree.files + tree.folders));
    bareWalk(tree.root, &paths);
    bareStatLoop(paths);
    report.heading("file system alone (one thread, best of 3)");
    FileSystemFigures figures;
    figures.walk = bestOf({}, [&] { figures.walked = bareWalk(tree.root, nullptr); });
    report.line("bare walk: opendir/readdir + stat of every entry", figures.walk);
    figures.statLoop = bestOf({}, [&] { bareStatLoop(paths); });
    report.line("bare stat loop over every row's path", figures.statLoop);
    report.note("entries walked: " + QByteArray::number(figures.walked));
    return figures;
}

struct IntakeFigures
{
    int rows = 0;
    double dropRatio = 0;
    double repeatRatio = 0;
    qint64 residentAfterDrop = 0;
};

IntakeFigures measureIntake(Report& report, Form1& window, const SyntheticTree& tree, double walkMs)
{
    report.heading("intake");
    IntakeFigures figures;
    const qint64 expectedRows = tree.files + tree.folders;
    const Timing drop = timedDrop(window, tree.root);
    figures.rows = probe(window).listModel()->rowCount();
    figures.residentAfterDrop = statusBytes("VmRSS");
    figures.dropRatio = drop.ms / walkMs;
    report.line("drop of the root folder (Liste_Drop incl. ChkSituation)", drop,
                limitText("<= ", DropPerWalk, 1, " x walk"),
                "x " + report.verdict(figures.dropRatio, DropPerWalk, 2));
    report.note("rows after drop: " + QByteArray::number(figures.rows) + " (expected " +
                QByteArray::number(expectedRows) + ", " +
                (figures.rows == expectedRows ? "ok" : "WRONG") + "), selected " +
                QByteArray::number(probe(window).selectedCount()) + " in " +
                QByteArray::number(selectionRanges(window)) + " selection ranges");
    // Repeatable, since it changes nothing: best of 3 like the walk it is compared with.
    Timing repeatDrop{std::numeric_limits<double>::max(), 0};
    for (int round = 0; round < Repeats; ++round) {
        const Timing timing = timedDrop(window, tree.root);
        if (timing.ms < repeatDrop.ms)
            repeatDrop = timing;
    }
    figures.repeatRatio = repeatDrop.ms / walkMs;
    report.line("same drop again, every path a duplicate (best of 3)", repeatDrop,
                limitText("<= ", RepeatDropPerWalk, 1, " x walk"),
                "x " + report.verdict(figures.repeatRatio, RepeatDropPerWalk, 2));
    report.note("rows after repeat: " + QByteArray::number(probe(window).listModel()->rowCount()));

    return figures;
}

// Bytes per row, counted with the window and without it.
double reportMemory(Report& report, const IntakeFigures& intake, qint64 residentBefore,
                    qint64 residentWindow)
{
    report.heading("memory");
    const double perRow =
        static_cast<double>(intake.residentAfterDrop - residentBefore) / intake.rows;
    const double perRowRowsOnly =
        static_cast<double>(intake.residentAfterDrop - residentWindow) / intake.rows;
    std::printf("  resident before window %.1f MB, with window %.1f MB, after drop %.1f MB, "
                "peak so far %.1f MB\n",
                residentBefore / 1048576.0, residentWindow / 1048576.0,
                intake.residentAfterDrop / 1048576.0, statusBytes("VmHWM") / 1048576.0);
    std::printf("  bytes per row: %.0f incl. window, %.0f rows only (target <= %.0f at 1M rows; "
                "%s)\n",
                perRow, perRowRowsOnly, BytesPerRow,
                intake.rows >= 1'000'000 ? report.verdict(perRow, BytesPerRow, 0).constData()
                                         : "checked only at 1M");
    return perRow;
}

// Returns ChkSituation against the bare stat loop.
double measureRecalculation(Report& report, Form1& window, double statLoopMs)
{
    report.heading("recalculation (best of 3)");
    const Timing chk = bestOf({}, [&] { probe(window).recalculate(); });
    const double chkRatio = chk.ms / statLoopMs;
    report.line("ChkSituation over all rows", chk, limitText("<= ", ChkPerStat, 1, " x stat loop"),
                "x " + report.verdict(chkRatio, ChkPerStat, 2));
    int step = 1;
    const Timing slider = bestOf({}, [&] {
        probe(window).Regler(0)->setValue(probe(window).Regler(0)->value() + step);
        step = -step;
    });
    report.line("slider step Regler(0) +-1 (label, settings, times; UI thread)", slider,
                limitText("<= ", SliderStepMs, 0, " ms"),
                report.verdict(slider.ms, SliderStepMs, 1));
    report.line("  the same, CPU time of the window's thread", {slider.cpuMs, 0});
    const Timing burst = timed([&] {
        for (int i = 0; i < 8; ++i) {
            probe(window).Regler(0)->setValue(probe(window).Regler(0)->value() + step);
            step = -step;
            QCoreApplication::processEvents();
        }
        while (probe(window).recalculationPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    report.line("8 slider steps until the files' fresh read is shown", burst);
    return chkRatio;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program's window does.
    shareOneHeapAmongThreads();
    QApplication application(argc, argv);
    // Line by line, so a slow step shows where the run is while it runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const std::optional<Options> options = parseOptions(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(
            stderr,
            "usage: ladeuhr_bench [--files N (1..%lld)] [--keep-tree DIR [--make-tree-only]] "
            "[--skip-header-clicks] [--text-mb N (0: no compression timings)]\n",
            static_cast<long long>(MaximumFiles));
        return 2;
    }

    // The benchmark moves the sliders; the user's own settings must not move with them.
    QTemporaryDir settingsFolder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsFolder.path()));
    QStringList messages;
    setMessageBoxAnswerer([&messages](QMessageBox& box) { messages.append(box.text()); });

    Report report;
    std::printf("ladeuhr_bench: %lld files, %d cores, times in ms, 'events' = the event loop "
                "turns right after the operation (relayout, repaint), not counted\n",
                static_cast<long long>(options->files), QThread::idealThreadCount());
    const QTemporaryDir treeFolder;
    const std::optional<SyntheticTree> tree = prepareTree(*options, treeFolder);
    if (!tree)
        return 1;
    if (options->treeOnly)
        return 0;

    std::printf("%-60s %10s %10s   %-22s %s\n", "operation", "ms", "events", "target", "result");
    const FileSystemFigures fileSystem = measureFileSystem(report, *tree);
    const CommandLineFigures commandLine =
        measureCommandLine(report, *tree, fileSystem.walk.ms, fileSystem.walked);
    const CompressionFigures compression = measureCompression(report, options->textMegabytes);
    // Hand the benchmark's own freed memory back, so the rows cannot hide in it.
    ::malloc_trim(0);
    const qint64 residentBefore = statusBytes("VmRSS");

    Form1 window;
    window.Form_Load();
    settle();
    const qint64 residentWindow = statusBytes("VmRSS");
    const Resident emptyWindow;
    // On a desktop with a screen reader, or under bench/xdnd_drop.sh, Qt's accessibility bridge
    // hears of every change of the list, which costs the window time of its own. It comes up
    // with the first window.
    std::printf("accessibility bridge: %s\n", QAccessible::isActive() ? "on" : "off");
    const IntakeFigures intake = measureIntake(report, window, *tree, fileSystem.walk.ms);
    const double perRow = reportMemory(report, intake, residentBefore, residentWindow);
    const double chkRatio = measureRecalculation(report, window, fileSystem.statLoop.ms);
    const double clickMax = measureHeaderClicks(report, window, options->headerClicks);
    const double sortMax = measureSortingAlone(report, window);
    const double invertMax = measureInvert(report, window);
    const double deleteHalfMs = measureDeleteHalf(report, window);
    measureClearing(report, window, emptyWindow);

    if (report.missed() > 0)
        std::printf("\ntargets missed: %d\n", report.missed());
    if (!messages.isEmpty()) {
        std::printf("\nmessages shown: %lld, first: %s\n", static_cast<long long>(messages.size()),
                    qPrintable(messages.first()));
    }

    std::printf("\nratios: drop/walk=%.2f (<=%.1f) repeat/walk=%.2f "
                "(<=%.1f) chk/stat=%.2f "
                "(<=%.1f) sort_max_ms=%.0f (<=%.0f) click_max_ms=%.0f invert_ms=%.1f (<=%.0f) "
                "delete_half_ms=%.1f (<=%.0f) bytes_per_row=%.0f (<=%.0f at 1M) "
                "report/walk=%.2f (<=%.1f) ncdu_ms=%.1f report_bytes_per_row=%.0f (<=%.0f at "
                "1M) gzip/reference=%.2f br/reference=%.2f (<=%.1f)\n",
                intake.dropRatio, DropPerWalk, intake.repeatRatio, RepeatDropPerWalk, chkRatio,
                ChkPerStat, sortMax, SortMs, clickMax, invertMax, InvertMs, deleteHalfMs,
                DeleteHalfMs, perRow, BytesPerRow, commandLine.reportRatio, ReportPerWalk,
                commandLine.ncduMs, commandLine.reportPerRow, ReportBytesPerRow,
                compression.gzipRatio, compression.brotliRatio, CompressionPerReference);
    return 0;
}
