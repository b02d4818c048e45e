#pragma once

#include "core/rows/file_row.h"

#include <QString>

#include <string>

// The texts of a measured row's size and duration columns, shared by the list and the report
// so that both always read alike.
QString sizeText(const FileRow& row);
QString durationText(const FileRow& row);
// The same, appended as bytes.
void appendSizeText(std::string& text, const FileRow& row);
void appendDurationText(std::string& text, const FileRow& row);
