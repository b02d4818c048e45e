/*
 * Takes a moment apart with QDateTime in the process's local time and passes it, or nothing when
 * Qt gives no valid date, to withinShownYears for clamping.
 */
#include "core/format/local_time.h"

#include <QDateTime>

// The portable variant, for systems without localtime_r.
LocalTime localTime(qint64 secondsSinceEpoch)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch);
    if (!local.isValid())
        return withinShownYears(std::nullopt, secondsSinceEpoch);
    const QDate date = local.date();
    const QTime time = local.time();
    return withinShownYears(LocalTime{date.year(), date.month(), date.day(), time.hour(),
                                      time.minute(), time.second(), local.offsetFromUtc()},
                            secondsSinceEpoch);
}
