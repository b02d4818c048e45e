#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

// A moment in the local time of the process (its time zone), taken apart once so that its
// texts cost no more than a few digits each. A report of a hundred thousand rows writes one
// date per row, where a QDateTime would look the time zone up again for every text.
struct LocalTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offsetFromUtc = 0; // seconds east of UTC
};

// One file per platform: the C library's localtime_r where there is one. Every text has a
// four-digit year, as strict ISO 8601 readers expect: a moment before the year 1 or after the
// year 9999 is shown as the first or the last second of that span. The order by date stays that
// of the moments themselves, so texts and order still agree.
LocalTime localTime(qint64 secondsSinceEpoch);

// `time` held within the years 1 to 9999; no time at all, where the system cannot take the
// moment apart, lies beyond the end its sign points to.
LocalTime withinShownYears(const std::optional<LocalTime>& time, qint64 secondsSinceEpoch);

// "05.03.2003 14:07:09", the date column's text.
QString dateText(const LocalTime& time);
void appendDateText(std::string& text, const LocalTime& time);
// "20030305140709", the date's sort key.
QString changeKeyText(const LocalTime& time);
// "2003-03-05T14:07:09+01:00" (or "…Z" at UTC), ISO 8601 with the offset.
QString isoText(const LocalTime& time);
void appendIsoText(std::string& text, const LocalTime& time);
