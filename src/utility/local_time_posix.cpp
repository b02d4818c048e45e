#include "utility/local_time.h"

#include <ctime>

LocalTime localTime(qint64 secondsSinceEpoch)
{
    // Files of one site are often saved in the same second, and localtime_r takes a lock for
    // every call: the last answer of this thread is kept.
    thread_local qint64 lastMoment = 0;
    thread_local LocalTime lastTime;
    thread_local bool known = false;
    if (known && secondsSinceEpoch == lastMoment)
        return lastTime;

    const std::time_t moment = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm parts{};
    if (!::localtime_r(&moment, &parts))
        return {};
    lastTime = {parts.tm_year + 1900,
                parts.tm_mon + 1,
                parts.tm_mday,
                parts.tm_hour,
                parts.tm_min,
                parts.tm_sec,
                static_cast<int>(parts.tm_gmtoff)};
    lastMoment = secondsSinceEpoch;
    known = true;
    return lastTime;
}
