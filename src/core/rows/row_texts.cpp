/*
 * Formats a row's length and download seconds through the shared byte and duration formatters, as
 * a QString or appended to a byte string.
 */
#include "core/rows/row_texts.h"

#include "core/format/formatting.h"

QString sizeText(const FileRow& row)
{
    return FormatBytes(static_cast<double>(row.length), 1, false);
}

QString durationText(const FileRow& row)
{
    return FormatDauer(row.seconds);
}

void appendSizeText(std::string& text, const FileRow& row)
{
    appendFormatBytes(text, static_cast<double>(row.length), 1, false);
}

void appendDurationText(std::string& text, const FileRow& row)
{
    appendFormatDauer(text, row.seconds);
}
