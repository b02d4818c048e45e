#pragma once

#include <QByteArray>

// A thin layer over the C library's open() for this suite: armed, the next open of `path` first
// exchanges it with `other` (both names stay, their files trade places), exactly between
// whatever the program looked at before and the open itself, the way a race with another
// program would. Once it has swapped, it is disarmed.
void swapOnNextOpen(const QByteArray& path, const QByteArray& other);
bool swapHappened();
