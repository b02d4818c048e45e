/*
 * Throttles and formats the terminal progress line. Each update or compressing call asks due,
 * which stays silent for the first second and then allows at most one line per 100 ms. Every line
 * begins with a carriage return and an erase to the end of the line, so it overwrites the last
 * one. due and finish tell setProgressLineShown whether a line stands, so that a signal can clear
 * it.
 */
#include "report/walk_progress.h"

#include "core/format/formatting.h"
#include "core/format/name_escape.h"
#include "report/terminal.h"

#include <QString>

namespace {

constexpr qint64 QuietMs = 1000;
constexpr qint64 IntervalMs = 100;
// Wider than this, the line would wrap on a standard terminal and no longer rewrite itself.
constexpr qsizetype LineWidth = 79;
const QByteArray ClearLine = "\r\x1b[K";

} // namespace

WalkProgress::WalkProgress(Write write, bool enabled)
    : write_(std::move(write))
    , enabled_(enabled)
{
    sinceStart_.start();
}

bool WalkProgress::due()
{
    if (!enabled_)
        return false;
    const qint64 now = sinceStart_.elapsed();
    if (now < QuietMs || (shown_ && now - lastShown_ < IntervalMs))
        return false;
    lastShown_ = now;
    shown_ = true;
    setProgressLineShown(true);
    return true;
}

void WalkProgress::compressing(qint64 bytesRead, qint64 bytesTotal)
{
    if (!due())
        return;
    write_(ClearLine + QStringLiteral("Komprimiert: %1 von %2")
                           .arg(binarySize(static_cast<double>(bytesRead)),
                                binarySize(static_cast<double>(bytesTotal)))
                           .toUtf8());
}

void WalkProgress::update(qsizetype entries, const QByteArray& folder)
{
    if (!due())
        return;
    QString line = QStringLiteral("%1 Einträge gefunden, Ordner ").arg(entries);
    QString name = escapeName(folder, ControlEscape::All);
    const qsizetype room = LineWidth - line.size();
    // Example: "1234 Einträge gefunden, Ordner " is 31 characters, leaving 48. A longer folder
    // keeps its last 47 characters behind the ellipsis, so the line is exactly 79.
    if (name.size() > room)
        name = QStringLiteral("…") + name.right(room - 1);
    write_(ClearLine + (line + name).toUtf8());
}

void WalkProgress::finish()
{
    if (shown_)
        write_(ClearLine);
    shown_ = false;
    setProgressLineShown(false);
}
