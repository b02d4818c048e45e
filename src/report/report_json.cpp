// One JSON document, written as it goes: a million rows would not fit a QJsonDocument in
// reasonable memory. Its layout is versioned by the "format" field.

#include "report/report_document.h"

#include "core/format/formatting.h"
#include "core/format/local_time.h"
#include "core/format/name_escape.h"
#include "core/program/version_text.h"
#include "core/rows/row_texts.h"

#include <string>

namespace {

// Appends UTF-8 text as a JSON string. Every control character (isControlCharacter) is
// written as "\uXXXX", so that the document can be shown on a terminal as it is.
void appendJsonString(std::string& out, QByteArrayView utf8)
{
    static const char digits[] = "0123456789abcdef";
    const auto appendUnicodeEscape = [&out](char32_t character) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(character >> shift) & 0x0F];
    };
    out += '"';
    for (qsizetype at = 0; at < utf8.size(); ++at) {
        const char c = utf8[at];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                appendUnicodeEscape(byte);
            } else if ((byte & 0xE0) == 0xC0 && at + 1 < utf8.size()) {
                // The text is valid UTF-8 here: names arrive escaped, texts come from QString.
                const char32_t character = char32_t(byte & 0x1F) << 6 | (utf8[at + 1] & 0x3F);
                if (isControlCharacter(character))
                    appendUnicodeEscape(character);
                else
                    out.append(utf8.data() + at, 2);
                ++at;
            } else if ((byte & 0xF0) == 0xE0 && at + 2 < utf8.size()) {
                const char32_t character = char32_t(byte & 0x0F) << 12 |
                                           char32_t(utf8[at + 1] & 0x3F) << 6 |
                                           (utf8[at + 2] & 0x3F);
                if (isControlCharacter(character))
                    appendUnicodeEscape(character);
                else
                    out.append(utf8.data() + at, 3);
                at += 2;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

QByteArray jsonString(const QString& text)
{
    std::string out;
    appendJsonString(out, text.toUtf8());
    return QByteArray(out.data(), qsizetype(out.size()));
}

// Appends the text a function makes, as a JSON string.
template <typename Make> void appendJsonText(std::string& line, std::string& scratch, Make make)
{
    scratch.clear();
    make(scratch);
    appendJsonString(line, QByteArrayView(scratch.data(), qsizetype(scratch.size())));
}

QByteArray optionalNumber(const std::optional<qint64>& value)
{
    return value ? QByteArray::number(*value) : QByteArray("null");
}

QByteArray field(const char* name, const QByteArray& value)
{
    return QByteArray("\"") + name + "\": " + value;
}

} // namespace

void writeJsonReport(const ReportRows& rows, const ReportSettings& settings,
                     const LoadTotals& totals, ReportOutput& out)
{
    const ProgramVersion version = programVersion();
    out << QByteArrayView("{\n  ") << field("format", QByteArray::number(JsonReportFormat))
        << QByteArrayView(",\n  ")
        << field("program", jsonString(QStringLiteral("Ladeuhr %1.%2.%3")
                                           .arg(version.major)
                                           .arg(version.minor)
                                           .arg(version.revision)))
        << QByteArrayView(",\n  \"settings\": {\n    ")
        << field("profile",
                 settings.profile > 0 ? QByteArray::number(settings.profile) : QByteArray("null"))
        << QByteArrayView(",\n    ")
        << field("profile_name", settings.profileName.isEmpty() ? QByteArray("null")
                                                                : jsonString(settings.profileName))
        << QByteArrayView(",\n    ")
        << field("rate_bits_per_second", numberText(settings.rateBitsPerSecond))
        << QByteArrayView(",\n    ") << field("bytes_per_second", numberText(settings.rateFactor))
        << QByteArrayView(",\n    ")
        << field("availability_percent", QByteArray::number(settings.availability))
        << QByteArrayView(",\n    ")
        << field("speed_bytes_per_second", numberText(settings.speed()))
        << QByteArrayView(",\n    ") << field("sort", jsonString(sortName(settings.sort)))
        << QByteArrayView(",\n    ")
        << field("reverse", settings.reverse ? QByteArray("true") : QByteArray("false"))
        << QByteArrayView(",\n    ")
        << field("budget_seconds", optionalNumber(settings.budgetSeconds))
        << QByteArrayView(",\n    ")
        << field("file_budget_seconds", optionalNumber(settings.fileBudgetSeconds))
        << QByteArrayView("\n  },\n  \"rows\": [");

    // Each text is made in place in these buffers, so a row costs no allocation.
    std::string line;
    std::string scratch;
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        line = index == 0 ? "\n    {" : ",\n    {";
        line += "\"path\": ";
        appendJsonText(line, scratch,
                       [&row](std::string& name) { appendEscapedName(name, row.path); });
        if (row.length != NotMeasured) {
            const LocalTime modified = localTime(row.modified);
            line += ", \"bytes\": ";
            appendNumber(line, row.length);
            line += ", \"size_text\": ";
            appendJsonText(line, scratch, [&row](std::string& size) { appendSizeText(size, row); });
            line += ", \"modified\": ";
            appendJsonText(line, scratch,
                           [&modified](std::string& iso) { appendIsoText(iso, modified); });
            line += ", \"date_text\": ";
            appendJsonText(line, scratch,
                           [&modified](std::string& date) { appendDateText(date, modified); });
            line += ", \"seconds\": ";
            appendNumber(line, row.seconds);
            line += ", \"duration_text\": ";
            appendJsonText(line, scratch,
                           [&row](std::string& duration) { appendDurationText(duration, row); });
        } else {
            // Unreadable: the window shows the row without figures.
            line += ", \"bytes\": null, \"size_text\": null, \"modified\": null, "
                    "\"date_text\": null, \"seconds\": null, \"duration_text\": null";
        }
        line += '}';
        out << QByteArrayView(line.data(), qsizetype(line.size()));
    }
    out << QByteArrayView(rows.count() > 0 ? "\n  ],\n  \"totals\": {\n    "
                                           : "],\n  \"totals\": {\n    ")
        << field("rows", QByteArray::number(rows.count())) << QByteArrayView(",\n    ")
        << field("bytes", totals.size.decimalText()) << QByteArrayView(",\n    ")
        << field("seconds", numberText(totals.seconds)) << QByteArrayView(",\n    ")
        << field("size_text", jsonString(FormatBytes(totals.size.value(), 1, false)))
        << QByteArrayView(",\n    ")
        << field("duration_text", jsonString(FormatDauer(totals.seconds)))
        << QByteArrayView(",\n    ") << field("text", jsonString(totals.text()))
        << QByteArrayView("\n  },\n  \"problems\": [");
    for (qsizetype i = 0; i < rows.problems().size(); ++i)
        out << QByteArrayView(i == 0 ? "\n    " : ",\n    ") << jsonString(rows.problems()[i]);
    out << QByteArrayView(rows.problems().isEmpty() ? "]\n}\n" : "\n  ]\n}\n");
}
