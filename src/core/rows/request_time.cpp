/*
 * Adds a row's round trip to its transfer time at the connection's speed.
 */
#include "core/rows/request_time.h"

#include "core/rows/row_measuring.h"

float requestSeconds(qint64 transferBytes, double roundTripMs, float bytesPerSecond)
{
    // An exact zero goes through downloadSeconds, so the result is the window's own time.
    if (roundTripMs == 0.0)
        return downloadSeconds(transferBytes, bytesPerSecond);
    return static_cast<float>(roundTripMs / 1000.0 + static_cast<double>(transferBytes) /
                                                         static_cast<double>(bytesPerSecond));
}
