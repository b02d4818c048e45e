#pragma once

#include <QString>

#include <string>

// Seconds as "H:MM:SS,mmm", rounded to the nearest millisecond, halves to even, with the German
// decimal comma and unpadded, unlimited hours ("0:00:00,108", "1:02:03,450").
QString FormatDauerMillis(double seconds);
void appendFormatDauerMillis(std::string& text, double seconds);
