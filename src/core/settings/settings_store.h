#pragma once

#include "core/program/program_names.h"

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

inline constexpr const char* SettingsOrganisation = MakerName;
inline constexpr const char* SettingsApplication = ProgramName;

void SetEinstellung(const QString& key, const QString& value);
void SetEinstellung(const QString& key, qint64 value);
QString GetEinstellung(const QString& key, const QString& defaultValue);
QString GetEinstellung(const QString& key, qint64 defaultValue);

// The number at the start of `text` the way a BASIC Val() reads it: leading blanks skipped, an
// optional sign, digits with an optional decimal point and exponent; no number gives 0.
double leadingNumber(const QString& text);

// The stored slider position, or the setting's default when it is absent, not a number or out
// of range.
int readSliderPosition(const SliderSetting& setting);

// A stored window coordinate in twips; AbsentCoordinate when absent or not a number at all,
// which the placement rules treat as "centre the window".
qint64 readStoredCoordinate(const char* key);
