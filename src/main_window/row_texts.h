#pragma once

#include "main_window/file_row.h"

#include <QString>

// The texts of a measured row's size and duration columns, shared by the list and the report
// so that both always read alike.
QString sizeText(const FileRow& row);
QString durationText(const FileRow& row);
