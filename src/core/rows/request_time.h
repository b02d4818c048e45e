#pragma once

#include <QtGlobal>

// The time one file row costs: a round trip for its request, then its transfer bytes at the
// connection's speed, one request after another. With no round trip it is exactly the window's
// download time, in the same single precision.
float requestSeconds(qint64 transferBytes, double roundTripMs, float bytesPerSecond);
