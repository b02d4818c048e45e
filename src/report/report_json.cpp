// One JSON document, written as it goes: a million rows would not fit a QJsonDocument in
// reasonable memory. Its layout is versioned by the "format" field.

#include "report/report_document.h"

#include "info_dialog/version_text.h"
#include "report/name_escape.h"
#include "utility/formatting.h"

namespace {

QByteArray jsonString(const QString& text)
{
    static const char digits[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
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
            if (byte < 0x20) {
                out += "\\u00";
                out += digits[byte >> 4];
                out += digits[byte & 0x0F];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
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

    QByteArray line;
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        line = index == 0 ? "\n    {" : ",\n    {";
        line += field("path", jsonString(escapeName(row.path)));
        if (row.length != NotMeasured) {
            line += ", " + field("bytes", QByteArray::number(row.length));
            line +=
                ", " + field("size_text", jsonString(rows.text(index, FileListModel::SizeColumn)));
            line += ", " + field("modified", jsonString(isoTime(row.modified)));
            line +=
                ", " + field("date_text", jsonString(rows.text(index, FileListModel::DateColumn)));
            line += ", " + field("seconds", numberText(row.seconds));
            line += ", " + field("duration_text",
                                 jsonString(rows.text(index, FileListModel::DurationColumn)));
        } else {
            // Unreadable: the window shows the row without figures.
            line += ", \"bytes\": null, \"size_text\": null, \"modified\": null, "
                    "\"date_text\": null, \"seconds\": null, \"duration_text\": null";
        }
        line += '}';
        out << line;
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
