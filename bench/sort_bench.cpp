// How long the list's sorts take at a million rows, the model alone: rows made up in memory
// (no files behind them, no window), so a round takes seconds where a drop of a million files
// takes minutes. Not a test (its numbers depend on the machine); see README.md.
//
// Usage: ladeuhr_sort_bench [--rows N] [--rounds K]

#include "core/rows/file_list_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <random>

namespace {

struct Clocks
{
    double wall = 0;
    double thread = 0;  // the calling thread's CPU: what the window's thread would spend
    double process = 0; // every thread's CPU, the helper's too
};

double cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Clocks timed(const std::function<void()>& operation)
{
    QElapsedTimer timer;
    const double threadBefore = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    timer.start();
    operation();
    return {double(timer.nsecsElapsed()) / 1e6, cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadBefore,
            cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processBefore};
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QByteArray numbered(const char* stem, qint64 number, int width)
{
    return QByteArray(stem) + '_' + QByteArray::number(number).rightJustified(width, '0');
}

// The rows a walk of ladeuhr_bench's tree lists: top folders of a hundred folders of a hundred
// files each, folder rows included, folder by folder; lengths and times from a fixed sequence,
// with the repeats a real site has (many pictures of one size, files saved in the same second).
void fillRows(FileListModel& model, qint64 files)
{
    const qint64 leaves = std::max<qint64>(1, files / 100);
    const qint64 tops = std::max<qint64>(1, leaves / 100);
    std::mt19937_64 engine(20261214);
    static const char* const stems[] = {"seite", "bild", "stil", "skript", "Bild", "video"};
    static const char* const extensions[] = {"html", "jpg", "css", "js", "PNG", "mp4"};
    const QByteArray root = "/bench/web/";
    constexpr float BytesPerSecond = 125000.0f;
    const FileFacts folderFacts{4096, 1700000000, 0};
    for (qint64 top = 0; top < tops; ++top)
        model.addPending(root + numbered("bereich", top, 3), folderFacts, BytesPerSecond);
    qint64 fileNumber = 0;
    for (qint64 leaf = 0; leaf < leaves; ++leaf) {
        const QByteArray folder =
            root + numbered("bereich", leaf % tops, 3) + '/' + numbered("kapitel", leaf, 4);
        model.addPending(folder, folderFacts, BytesPerSecond);
        const qint64 count = files / leaves + (leaf < files % leaves ? 1 : 0);
        for (qint64 i = 0; i < count; ++i, ++fileNumber) {
            const std::size_t kind = engine() % 6;
            const qint64 length = qint64(engine() % 4000) * 37;
            const qint64 modified = 1600000000 + qint64(engine() % 20000000);
            const QByteArray path =
                folder + '/' + numbered(stems[kind], fileNumber, 6) + '.' + extensions[kind];
            model.addPending(path, FileFacts{length, modified, qint32(engine() % 3) * 1000},
                             BytesPerSecond);
        }
    }
    model.flushPending();
}

struct Best
{
    Clocks best{std::numeric_limits<double>::max(), 0, 0};
    void take(const Clocks& clocks)
    {
        if (clocks.wall < best.wall)
            best = clocks;
    }
};

void printLine(const char* label, const Best& best)
{
    std::printf("  %-52s %9.1f %9.1f %9.1f\n", label, best.best.wall, best.best.thread,
                best.best.process);
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    qint64 rows = 1'000'000;
    int rounds = 3;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--rows"))
            rows = std::clamp<qint64>(arguments[i + 1].toLongLong(), 2, 10'000'000);
        else if (arguments[i] == QLatin1String("--rounds"))
            rounds = std::clamp(arguments[i + 1].toInt(), 1, 100);
    }
    std::printf("ladeuhr_sort_bench: %lld files, best of %d by wall time, load %s\n",
                static_cast<long long>(rows), rounds, loadAverage().constData());
    std::printf("  %-52s %9s %9s %9s\n", "ms", "wall", "thread", "process");

    struct Key
    {
        int column;
        const char* name;
    };
    const Key keys[] = {{FileListModel::PathColumn, "path"},
                        {FileListModel::LengthKeyColumn, "length"},
                        {FileListModel::ChangeKeyColumn, "date"},
                        {FileListModel::LoadTimeKeyColumn, "load time"}};
    Best firstByPath;
    Best firstByLength;
    Best ascending[4];
    Best reverse[4];
    qint64 residentRows = 0;
    int listed = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const bool pathFirst : {true, false}) {
            const qint64 residentBefore = residentBytes();
            FileListModel model;
            fillRows(model, rows);
            listed = model.rowCount();
            if (round == 0 && pathFirst)
                residentRows = residentBytes() - residentBefore;
            model.setSortingEnabled(true);
            // The first sort after rows came works out the order by path, which every sort
            // needs (the path breaks ties).
            model.setSortKey(pathFirst ? FileListModel::PathColumn
                                       : FileListModel::LengthKeyColumn);
            (pathFirst ? firstByPath : firstByLength).take(timed([&] { model.sortRows(); }));
            if (!pathFirst)
                continue;
            for (std::size_t k = 0; k < std::size(keys); ++k) {
                // From another key's order, as a click on another header finds the rows.
                model.setSortOrder(Qt::AscendingOrder);
                model.setSortKey(k == 0 ? FileListModel::LengthKeyColumn
                                        : FileListModel::PathColumn);
                model.sortRows();
                model.setSortKey(keys[k].column);
                ascending[k].take(timed([&] { model.sortRows(); }));
                model.setSortOrder(Qt::DescendingOrder);
                reverse[k].take(timed([&] { model.sortRows(); }));
            }
        }
    }
    printLine("first sort by path after the rows came", firstByPath);
    printLine("first sort by length after the rows came", firstByLength);
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        printLine((QByteArray("sort by ") + keys[k].name + ", ascending").constData(),
                  ascending[k]);
        printLine((QByteArray("sort by ") + keys[k].name + ", then reverse").constData(),
                  reverse[k]);
    }
    std::printf("rows listed: %d, resident memory of the rows %.0f bytes a row; load %s\n", listed,
                double(residentRows) / listed, loadAverage().constData());
    return 0;
}
