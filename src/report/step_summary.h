#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Appends `bytes` to the regular file that already is at `path` (a CI step summary). A missing
// file is not created, and anything but a regular file (a FIFO, a device, a folder) is left
// alone, so a wrong variable never makes the report wait or write where it should not. Returns a
// German message on failure.
std::optional<QString> appendToSummary(const QByteArray& path, QByteArrayView bytes);
