// The window's figures for today's connections: how long the window is held up when the
// connection or the compression changes over a long list. Not a test (its numbers depend on the
// machine); see README.md.
//
// Usage: ladeuhr_connection_bench [--files N]   (N files are written for the compression
// figures, 100,000 by default, none with 0; the connection is timed over 100,000 and 1,000,000
// rows)

#include "core/program/freed_memory.h"
#include "core/rows/file_list_model.h"
#include "form1_probe.h"
#include "process_status.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The processor time this thread has had, in ms: on a busy machine a block of the event loop is
// partly the window's own work and partly waiting for a core, and only the first is ours to cut.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// " (load 6.42)": the machine's load average over the last minute, beside each figure, since
// on a shared machine a wall time says as much about the others as about the window.
QByteArray load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return " (load " + file.readAll().split(' ').value(0) + ")";
}

double megabytes(qint64 bytes)
{
    return double(bytes) / 1048576.0;
}

// Rows without files behind them: the connection's recalculation only needs their lengths.
void fillRows(Form1& window, int count)
{
    FileListModel* model = probe(window).listModel();
    const float speed = probe(window).downloadBytesPerSecond();
    for (int i = 0; i < count; ++i) {
        const QByteArray path = "/bench/ordner" + QByteArray::number(i / 1000) + "/datei" +
                                QByteArray::number(i) + ".html";
        model->addPending(path, FileFacts{1000 + (i * 7919) % 200000, 1700000000 + i, 0}, speed);
    }
    model->flushPending();
    probe(window).Liste()->selectAll();
    QCoreApplication::processEvents();
}

// The time the UI thread spends on choosing `index`, with the repaint that follows.
double chooseTimed(QComboBox* box, int index)
{
    QElapsedTimer timer;
    timer.start();
    box->setCurrentIndex(index);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return elapsedMs(timer);
}

void measureConnection(Form1& window, int rows, double limitMs)
{
    fillRows(window, rows);
    double worst = 0.0;
    double worstCpu = 0.0;
    // Each preset and back, as a user tries them one after another.
    for (int index : {2, 5, 1, 0, 9, 0}) {
        const double cpuBefore = threadCpuMs();
        const double ms = chooseTimed(probe(window).VerbindungCombo(), index);
        if (ms > worst) {
            worst = ms;
            worstCpu = threadCpuMs() - cpuBefore;
        }
    }
    std::printf(
        "%-62s %9.1f   limit %.0f ms  %s   (the UI thread's CPU: %.1f ms)%s\n",
        qPrintable(
            QStringLiteral("Verbindung changed, %1 rows (UI thread, all rows shown)").arg(rows)),
        worst, limitMs, worst <= limitMs ? "ok" : "OVER", worstCpu, load().constData());

    // The window's part when compressed sizes arrive for every row: no file is behind these
    // rows, so the worker only finds that out, and the arrival is all that is timed.
    probe(window).KompressionCombo()->setCurrentIndex(2);
    QElapsedTimer arrival;
    arrival.start();
    double arrivalCpu = threadCpuMs();
    while (probe(window).transferSizesPending()) {
        arrival.restart();
        arrivalCpu = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents();
    std::printf("%-62s %9.1f   (the UI thread's CPU: %.1f ms)%s\n",
                qPrintable(QStringLiteral("sizes arriving and shown, %1 rows").arg(rows)),
                elapsedMs(arrival), threadCpuMs() - arrivalCpu, load().constData());
    probe(window).KompressionCombo()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    probe(window).listModel()->clear();
    QCoreApplication::processEvents();
}

void writeSite(const QString& folder, int files)
{
    QByteArray text;
    for (int line = 0; line < 40; ++line)
        text += "<p class=\"zeile\">Eine Zeile Text der Seite, Nummer " + QByteArray::number(line) +
                "</p>\n";
    for (int i = 0; i < files; ++i) {
        const QString sub = QStringLiteral("%1/o%2").arg(folder).arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(sub);
        QFile file(QStringLiteral("%1/s%2.html").arg(sub).arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(text + QByteArray::number(i));
    }
}

void measureCompression(Form1& window, int files, std::pair<qint64, qint64> emptyWindow)
{
    QTemporaryDir site;
    writeSite(site.path(), files);
    window.takePaths({QFile::encodeName(site.path())});
    while (probe(window).intakeRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();

    // The longest the event loop goes without a turn while the sizes are worked out, the
    // processor time the window's thread had in that block, the most it had in any one block,
    // and the block in which the sizes came in.
    QElapsedTimer sinceTurn;
    double longestBlock = 0.0;
    double longestBlockCpu = 0.0;
    double mostCpu = 0.0;
    double arrivalBlock = 0.0;
    double arrivalCpu = 0.0;
    double cpuAtTurn = threadCpuMs();
    bool pending = true;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const double block = elapsedMs(sinceTurn);
        const double cpu = threadCpuMs() - cpuAtTurn;
        if (block > longestBlock) {
            longestBlock = block;
            longestBlockCpu = cpu;
        }
        mostCpu = std::max(mostCpu, cpu);
        if (pending && !probe(window).transferSizesPending()) {
            pending = false;
            arrivalBlock = block;
            arrivalCpu = cpu;
        }
        sinceTurn.restart();
        cpuAtTurn = threadCpuMs();
    });
    QElapsedTimer whole;
    whole.start();
    sinceTurn.start();
    watch.start();
    probe(window).KompressionCombo()->setCurrentIndex(2); // Brotli
    while (probe(window).transferSizesPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double brotliMs = elapsedMs(whole);
    while (pending)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    watch.stop();
    std::printf(
        "%-62s %9.1f   limit 50 ms  %s   (all sizes after %.0f ms)%s\n",
        qPrintable(QStringLiteral("Brotli on %1 files: longest block of the UI").arg(files)),
        longestBlock, longestBlock <= 50.0 ? "ok" : "OVER", brotliMs, load().constData());
    std::printf("%-62s %9.1f   (the longest block's: %.1f ms)\n",
                "  the UI thread's own CPU, most in one block", mostCpu, longestBlockCpu);
    std::printf("%-62s %9.1f   (of it the UI thread's CPU: %.1f ms)\n",
                "  the block in which the sizes came in", arrivalBlock, arrivalCpu);

    chooseTimed(probe(window).KompressionCombo(), 0);
    const double cpuBefore = threadCpuMs();
    const double backMs = chooseTimed(probe(window).KompressionCombo(), 2);
    const double backCpu = threadCpuMs() - cpuBefore;
    const bool shown = probe(window).listModel()->hasTransferSizes();
    QElapsedTimer verify;
    verify.start();
    while (probe(window).transferSizesPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("%-62s %9.1f   limit 100 ms  %s   (the UI thread's CPU: %.1f ms)%s\n",
                "back to Brotli: sizes shown", backMs, shown && backMs <= 100.0 ? "ok" : "OVER",
                backCpu, load().constData());
    std::printf("%-62s %9.1f\n", "  the files looked at again after it", elapsedMs(verify));

    // What the session's sizes hold, and what "Liste löschen" gives back with Brotli chosen.
    while (probe(window).transferWorkersRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 residentBefore = statusBytes("VmRSS");
    const qint64 anonymousBefore = statusBytes("RssAnon");
    probe(window).clickButton(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::printf("%-62s   resident %.1f -> %.1f MB, of it the program's own (RssAnon) %.1f -> "
                "%.1f MB; the empty window had %.1f / %.1f MB\n",
                "Liste löschen with Brotli chosen", megabytes(residentBefore),
                megabytes(statusBytes("VmRSS")), megabytes(anonymousBefore),
                megabytes(statusBytes("RssAnon")), megabytes(emptyWindow.first),
                megabytes(emptyWindow.second));
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does, so that what the workers free can go back to the system.
    shareOneHeapAmongThreads();
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int files = 100000;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--files"));
    if (at >= 0 && at + 1 < arguments.size())
        files = std::max(0, arguments[at + 1].toInt());

    // The benchmark changes the settings; the user's own must not change with them.
    QTemporaryDir settingsFolder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsFolder.path()));
    setMessageBoxAnswerer([](QMessageBox&) {});

    Form1 window;
    window.Form_Load();
    window.show();
    QCoreApplication::processEvents();
    const std::pair<qint64, qint64> emptyWindow{statusBytes("VmRSS"), statusBytes("RssAnon")};
    std::printf("ladeuhr_connection_bench: %d cores, times in ms%s\n", QThread::idealThreadCount(),
                load().constData());
    measureConnection(window, 100000, 50.0);
    measureConnection(window, 1000000, 150.0);
    if (files > 0)
        measureCompression(window, files, emptyWindow);
    return 0;
}
