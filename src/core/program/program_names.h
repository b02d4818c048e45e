#pragma once

// The program's and its maker's names, as the title bars, message boxes, the about dialog and
// the settings store's address use them.
inline constexpr char ProgramName[] = "Ladeuhr";
inline constexpr char MakerName[] = "VELMORA Software";
