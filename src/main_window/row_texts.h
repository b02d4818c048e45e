#pragma once

#include "main_window/file_row.h"

#include <QString>

// The texts of a measured row's size and duration columns, shared by the list and the report
// so that both always read alike.
QString sizeText(const FileRow& row);
QString durationText(const FileRow& row);
// The same, appended as bytes.
void appendSizeText(QByteArray& text, const FileRow& row);
void appendDurationText(QByteArray& text, const FileRow& row);
