#pragma once

#include "core/format/formatting.h"
#include "core/format/millisecond_duration.h"

#include <QString>

#include <string>

// A duration in the report's style: the window's whole seconds, or with milliseconds.
inline QString reportDurationText(double seconds, bool milliseconds)
{
    return milliseconds ? FormatDauerMillis(seconds) : FormatDauer(seconds);
}

inline void appendReportDuration(std::string& text, double seconds, bool milliseconds)
{
    if (milliseconds)
        appendFormatDauerMillis(text, seconds);
    else
        appendFormatDauer(text, seconds);
}

// "0:00:21 für 97,7 KiB": a time and the size it is for, as every total of the report reads.
inline QString durationForSize(double seconds, double bytes, bool milliseconds)
{
    return reportDurationText(seconds, milliseconds) + QStringLiteral(" für ") + binarySize(bytes);
}
