// RFC 4180: a header line, CRLF line ends, a field quoted when it holds a comma, a quote or a
// line break, quotes inside doubled. Names keep tabs and line breaks inside their quotes.

#include "report/report_document.h"

#include "core/format/local_time.h"
#include "core/format/name_escape.h"
#include "core/rows/row_texts.h"
#include "report/report_durations.h"
#include "report/report_facts.h"

#include <algorithm>

namespace {

// Appends `field`, quoted when it holds a comma, a quote or a line break.
void appendField(std::string& line, QByteArrayView field)
{
    const bool quoted = std::any_of(field.begin(), field.end(), [](char c) {
        return c == ',' || c == '"' || c == '\n' || c == '\r';
    });
    if (!quoted) {
        line.append(field.data(), std::size_t(field.size()));
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

} // namespace

void writeCsvReport(const ReportDocument& document, ReportOutput& out)
{
    const ReportTable& rows = document.rows;
    out << QByteArrayView("path,bytes,size_text,modified,date_text,seconds,duration_text,"
                          "transfer_bytes,encoding,type\r\n");
    // Every text is made in place in these buffers, so a row costs no allocation.
    std::string line;
    std::string field;
    const auto appendMade = [&line, &field](auto make) {
        field.clear();
        make(field);
        appendField(line, QByteArrayView(field.data(), qsizetype(field.size())));
    };
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        line.clear();
        appendMade([&document, index](std::string& text) {
            appendEscapedName(text, rowName(document, index), ControlEscape::KeepLineBreaks);
        });
        // A row that could not be read has no figures, as in the window: empty fields.
        if (row.length != NotMeasured) {
            const LocalTime modified = localTime(row.modified);
            line += ',';
            appendNumber(line, row.length);
            line += ',';
            appendMade([&row](std::string& text) { appendSizeText(text, row); });
            line += ',';
            appendIsoText(line, modified);
            line += ',';
            appendMade([&modified](std::string& text) { appendDateText(text, modified); });
            line += ',';
            appendNumber(line, row.seconds);
            line += ',';
            appendMade([&row, &rows](std::string& text) {
                appendReportDuration(text, row.seconds, rows.millisecondTexts());
            });
            line += ',';
            appendNumber(line, rows.transferBytes(index));
            line += ',';
            line += encodingName(rows.encoding(index));
        } else {
            line += ",,,,,,,,";
        }
        line += ',';
        line += resourceTypeName(rows.type(index));
        line += "\r\n";
        out << QByteArrayView(line.data(), qsizetype(line.size()));
    }
}
