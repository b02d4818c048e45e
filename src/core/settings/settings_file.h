#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The file behind the settings store: an INI file in the user's configuration folder, in the
// layout QSettings gives it ("[General]", one "key=value" line per value), so that a store written
// by an earlier version reads the same. Values are plain text, whatever the file holds.
using SettingsValues = QList<std::pair<QString, QString>>;

// "<configuration folder>/<organisation>/<application>.conf"; on Linux the configuration folder
// is $XDG_CONFIG_HOME when that is an absolute path, otherwise ~/.config.
QString settingsFilePath(const QString& organisation, const QString& application);

// The values of `keys` found in the file at `path`, in the order of `keys`; none when there is
// no file at all. Nothing (std::nullopt) when something is at that place that could not be read
// as a regular file: no permission, a read error, no descriptor left, a device, a FIFO, a
// folder, a looping link. Such a place must not be written with fewer keys than it may hold.
// Devices and FIFOs are recognised on the opened descriptor, never opened in a way that blocks.
std::optional<SettingsValues> readSettingsFile(const QString& path, const QList<QString>& keys);

// Replaces the file's content with `values`. Writes only to a regular file or to a new file in
// an existing or creatable folder; a link to a regular file is written through and stays a
// link. False when nothing was written: the previous file is then exactly as it was, and no
// temporary file is left behind.
bool writeSettingsFile(const QString& path, const SettingsValues& values);
