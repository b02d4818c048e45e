// RFC 4180: a header line, CRLF line ends, a field quoted when it holds a comma, a quote or a
// line break, quotes inside doubled. Names keep tabs and line breaks inside their quotes.

#include "report/report_document.h"

#include "main_window/row_texts.h"
#include "report/name_escape.h"
#include "utility/local_time.h"

namespace {

void appendField(QByteArray& line, const QByteArray& field)
{
    const bool quoted =
        field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r');
    if (!quoted) {
        line += field;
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

void writeCsvReport(const ReportRows& rows, ReportOutput& out)
{
    out << QByteArrayView("path,bytes,size_text,modified,date_text,seconds,duration_text\r\n");
    QByteArray line;
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        line.clear();
        appendField(line, escapedNameBytes(row.path));
        // A row that could not be read has no figures, as in the window: empty fields.
        if (row.length != NotMeasured) {
            const LocalTime modified = localTime(row.modified);
            line += ',' + QByteArray::number(row.length) + ',';
            appendField(line, sizeText(row).toUtf8());
            line += ',' + isoText(modified).toUtf8() + ',';
            appendField(line, dateText(modified).toUtf8());
            line += ',' + numberText(row.seconds) + ',';
            appendField(line, durationText(row).toUtf8());
        } else {
            line += ",,,,,,";
        }
        line += "\r\n";
        out << line;
    }
}
