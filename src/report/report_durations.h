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
