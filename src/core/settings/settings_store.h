#pragma once

#include "core/program/program_names.h"
#include "core/transfer/content_encoding.h"

#include <QString>
#include <QtGlobal>

// The values Ladeuhr keeps between runs, in the user's settings file of organisation
// "VELMORA Software", application "Ladeuhr" (settings_file.h). Values are decimal texts.
struct SliderSetting
{
    const char* key;
    int defaultPosition;
    int minimum;
    int maximum;
};

inline constexpr SliderSetting TransferRateSetting{"Regler0", 4, 1, 12};
inline constexpr SliderSetting AvailabilitySetting{"Regler1", 90, 10, 100};

inline constexpr char TopKey[] = "_Top";
inline constexpr char LeftKey[] = "_Left";
// The main window's outer size, in twips, beside its corner.
inline constexpr char WidthKey[] = "_Width";
inline constexpr char HeightKey[] = "_Height";
inline constexpr qint64 AbsentCoordinate = -1;
// The connection by its name ("Chrome Slow 4G"); anything that names no preset is the slider's
// profile.
inline constexpr char ConnectionKey[] = "Verbindung";
// "none", "gzip", "br" or "zstd", as the Content-Encoding header names them.
inline constexpr char CompressionKey[] = "Kompression";
// 1 when a dropped page brings the files it loads.
inline constexpr char PageModeKey[] = "AlsSeite";
// The list's column widths in pixels, comma-separated, as the user left them.
inline constexpr char ColumnWidthsKey[] = "Spaltenbreiten";

inline constexpr const char* SettingsOrganisation = MakerName;
inline constexpr const char* SettingsApplication = ProgramName;

void SetEinstellung(const QString& key, const QString& value);
void SetEinstellung(const QString& key, qint64 value);
// For a value the user changes with a click or a drag, a slider's position or a choice in a
// combo box: held and written once the value has rested for half a second, before the store is
// read or written again, by writeHeldSettings() and when the application quits, so that no click
// waits for the disk. Written at once when called outside the application's thread.
void storeSettingSoon(const QString& key, const QString& value);
void storeSettingSoon(const QString& key, qint64 value);
void writeHeldSettings();
QString GetEinstellung(const QString& key, const QString& defaultValue);
QString GetEinstellung(const QString& key, qint64 defaultValue);

// The number at the start of `text` the way a BASIC Val() reads it: leading blanks skipped, an
// optional sign, digits with an optional decimal point and exponent; no number gives 0.
double leadingNumber(const QString& text);

// The stored slider position, or the setting's default when it is absent, not a number or out
// of range.
int readSliderPosition(const SliderSetting& setting);

// The stored connection preset's name as the presets spell it; empty for the slider's profile,
// also when the stored text names no preset.
QString readConnectionName();
// The stored encoding; None when absent or unknown.
ContentEncoding readCompression();
bool readPageMode();

// A stored window coordinate in twips; AbsentCoordinate when absent or not a number at all,
// which the placement rules treat as "centre the window".
qint64 readStoredCoordinate(const char* key);
