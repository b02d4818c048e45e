// One JSON document, written as it goes: a million rows would not fit a QJsonDocument in
// reasonable memory. Its layout is versioned by the "format" field.

#include "report/report_document.h"

#include "core/format/formatting.h"
#include "core/format/local_time.h"
#include "core/format/name_escape.h"
#include "core/format/problem_text.h"
#include "core/program/version_text.h"
#include "core/rows/row_texts.h"
#include "report/report_durations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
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

// Milliseconds as seconds: whole ones as an integer, as they were written before.
QByteArray optionalSeconds(const std::optional<qint64>& milliseconds)
{
    if (!milliseconds)
        return QByteArray("null");
    if (*milliseconds % 1000 == 0)
        return QByteArray::number(*milliseconds / 1000);
    return numberText(static_cast<double>(*milliseconds) / 1000.0);
}

QByteArray field(const char* name, const QByteArray& value)
{
    return QByteArray("\"") + name + "\": " + value;
}

QString shown(const QByteArray& name)
{
    return escapeName(name, ControlEscape::All);
}

// Page mode's parts are small beside the rows: they are put together as JSON values.
QByteArray compact(const QJsonValue& value)
{
    QJsonArray wrapper{value};
    const QByteArray json = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2);
}

// Milliseconds to the microsecond: finer than any network measures, and stable in print.
double roundedMs(double ms)
{
    return std::round(ms * 1000.0) / 1000.0;
}

// A budget file's verdict as an entry of the budgets list.
QByteArray budgetFileEntry(const BudgetVerdict& verdict)
{
    QJsonObject object;
    object.insert(QStringLiteral("source"), QLatin1String("budget-file"));
    object.insert(QStringLiteral("page"), shown(verdict.page));
    object.insert(QStringLiteral("limit"), verdict.limit);
    object.insert(QStringLiteral("held"), !verdict.over);
    object.insert(QStringLiteral("measure"),
                  QLatin1String(budgetMeasureName(verdict.budget.measure)));
    object.insert(QStringLiteral("scope"), QLatin1String(budgetScopeName(verdict.budget.scope)));
    if (verdict.budget.measure == BudgetMeasure::Time) {
        object.insert(QStringLiteral("kind"), QLatin1String("timing"));
        object.insert(QStringLiteral("metric"), verdict.resourceType);
        object.insert(QStringLiteral("unit"), QLatin1String("ms"));
        object.insert(QStringLiteral("measured"), roundedMs(verdict.measuredMs));
        return compact(object);
    }
    const bool size = verdict.budget.measure == BudgetMeasure::TransferBytes;
    object.insert(QStringLiteral("kind"),
                  size ? QLatin1String("type-size") : QLatin1String("type-count"));
    object.insert(QStringLiteral("resource_type"), verdict.resourceType);
    object.insert(QStringLiteral("unit"), size ? QLatin1String("KiB") : QLatin1String("requests"));
    object.insert(QStringLiteral("measured"),
                  size ? double(verdict.measured) / 1024.0 : double(verdict.measured));
    object.insert(size ? QStringLiteral("measured_bytes") : QStringLiteral("measured_requests"),
                  double(verdict.measured));
    return compact(object);
}

QJsonObject pageObject(const ReportPage& page, const ReportSettings& settings)
{
    QJsonArray files;
    for (const ReportPageRequest& request : page.requests) {
        QJsonObject file;
        if (request.timed) {
            file.insert(QStringLiteral("start_ms"), roundedMs(request.startMs));
            file.insert(QStringLiteral("end_ms"), roundedMs(request.endMs));
            file.insert(QStringLiteral("connection"), request.connection);
            file.insert(QStringLiteral("render_blocking"), request.renderBlocking);
        }
        if (request.type == ResourceType::ThirdParty) {
            file.insert(QStringLiteral("url"), shown(request.path));
            file.insert(QStringLiteral("type"), QLatin1String("third-party"));
            file.insert(QStringLiteral("request_type"),
                        QLatin1String(resourceTypeName(request.requestType)));
        } else {
            file.insert(QStringLiteral("path"), shown(request.path));
            file.insert(QStringLiteral("type"), QLatin1String(resourceTypeName(request.type)));
        }
        files.append(file);
    }
    QJsonObject totals;
    totals.insert(QStringLiteral("files"), page.files);
    totals.insert(QStringLiteral("third_party"), page.thirdParty);
    totals.insert(QStringLiteral("requests"), page.files + page.thirdParty);
    totals.insert(QStringLiteral("bytes"), double(page.totals.size.value()));
    totals.insert(QStringLiteral("transfer_bytes"), double(page.transferBytes));
    totals.insert(QStringLiteral("seconds"), page.totals.seconds);
    totals.insert(QStringLiteral("text"), loadTotalsText(page.totals, settings.millisecondTexts));
    QJsonObject object;
    object.insert(QStringLiteral("page"), shown(page.file));
    object.insert(QStringLiteral("path"), shown(page.name));
    object.insert(QStringLiteral("files"), files);
    object.insert(QStringLiteral("totals"), totals);
    if (page.loaded) {
        object.insert(
            QStringLiteral("milestones"),
            QJsonObject{{QStringLiteral("first_render_ms"), roundedMs(page.firstRenderMs)},
                        {QStringLiteral("load_ms"), roundedMs(page.loadMs)}});
    }
    return object;
}

// Page mode's fields and a budget file's notes, each starting with ",".
void writeMoreFields(const ReportDocument& document, ReportOutput& out)
{
    if (document.pageMode) {
        out << QByteArrayView(",\n  \"page_root\": ") << compact(shown(document.pageRoot))
            << QByteArrayView(",\n  \"device_pixel_ratio\": ")
            << numberText(document.settings.devicePixelRatio)
            << QByteArrayView(",\n  \"viewport_width\": ")
            << QByteArray::number(document.settings.viewportWidth)
            << QByteArrayView(",\n  \"pages\": [");
        for (std::size_t p = 0; p < document.pages.size(); ++p) {
            out << QByteArrayView(p == 0 ? "\n    " : ",\n    ")
                << compact(pageObject(document.pages[p], document.settings));
        }
        out << QByteArrayView(document.pages.empty() ? "]" : "\n  ]");
    }
    if (document.budgetFile) {
        out << QByteArrayView(",\n  \"timings_not_checked\": ")
            << compact(QJsonArray::fromStringList(document.uncheckedTimings))
            << QByteArrayView(",\n  \"warnings\": ")
            << compact(QJsonArray::fromStringList(document.warnings));
    }
}

} // namespace

void writeJsonReport(const ReportDocument& document, ReportOutput& out)
{
    const ReportTable& rows = document.rows;
    const ReportSettings& settings = document.settings;
    const ReportTotals& totals = document.totals;
    out << QByteArrayView("{\n  ") << field("format", QByteArray::number(JsonReportFormat))
        << QByteArrayView(",\n  ") << field("program", jsonString(programNameAndVersion()))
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
        << QByteArrayView(",\n    ") << field("round_trip_ms", numberText(settings.roundTripMs))
        << QByteArrayView(",\n    ")
        << field("compression",
                 jsonString(QString::fromLatin1(encodingName(settings.compression.encoding))))
        << QByteArrayView(",\n    ")
        << field("compression_level", settings.compression.encoding == ContentEncoding::None
                                          ? QByteArray("null")
                                          : QByteArray::number(settings.compression.level))
        << QByteArrayView(",\n    ") << field("sort", jsonString(sortName(settings.sort)))
        << QByteArrayView(",\n    ")
        << field("reverse", settings.reverse ? QByteArray("true") : QByteArray("false"))
        << QByteArrayView(",\n    ") << field("budget_seconds", optionalSeconds(settings.budgetMs))
        << QByteArrayView(",\n    ")
        << field("file_budget_seconds", optionalSeconds(settings.fileBudgetMs))
        << QByteArrayView(",\n    ")
        << field("size_budget_bytes", optionalNumber(settings.sizeBudgetBytes))
        << QByteArrayView(",\n    ")
        << field("file_size_budget_bytes", optionalNumber(settings.fileSizeBudgetBytes))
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
            appendJsonText(line, scratch, [&row, &rows](std::string& duration) {
                appendReportDuration(duration, row.seconds, rows.millisecondTexts());
            });
            line += ", \"transfer_bytes\": ";
            appendNumber(line, rows.transferBytes(index));
            line += ", \"encoding\": \"";
            line += encodingName(rows.encoding(index));
            line += '"';
        } else {
            // Unreadable: the window shows the row without figures.
            line += ", \"bytes\": null, \"size_text\": null, \"modified\": null, "
                    "\"date_text\": null, \"seconds\": null, \"duration_text\": null, "
                    "\"transfer_bytes\": null, \"encoding\": null";
        }
        line += ", \"type\": \"";
        line += resourceTypeName(rows.type(index));
        line += '"';
        line += '}';
        out << QByteArrayView(line.data(), qsizetype(line.size()));
    }
    out << QByteArrayView(rows.count() > 0 ? "\n  ],\n  \"totals\": {\n    "
                                           : "],\n  \"totals\": {\n    ")
        << field("rows", QByteArray::number(rows.count())) << QByteArrayView(",\n    ")
        << field("bytes", totals.load.size.decimalText()) << QByteArrayView(",\n    ")
        << field("transfer_bytes", totals.transferBytes.decimalText()) << QByteArrayView(",\n    ")
        << field("seconds", numberText(totals.load.seconds)) << QByteArrayView(",\n    ")
        << field("size_text", jsonString(FormatBytes(totals.load.size.value(), 1, false)))
        << QByteArrayView(",\n    ")
        << field("duration_text",
                 jsonString(reportDurationText(totals.load.seconds, settings.millisecondTexts)))
        << QByteArrayView(",\n    ") << field("text", jsonString(totalsText(totals, settings)))
        << QByteArrayView(",\n    \"types\": {");
    const std::vector<ResourceType> types = totals.typesPresent();
    for (std::size_t t = 0; t < types.size(); ++t) {
        const TypeTotals& type = totals.type(types[t]);
        out << QByteArrayView(t == 0 ? "\n      " : ",\n      ")
            << jsonString(QString::fromLatin1(resourceTypeName(types[t]))) << QByteArrayView(": {")
            << field("rows", QByteArray::number(type.rows)) << QByteArrayView(", ")
            << field("bytes", type.bytes.decimalText()) << QByteArrayView(", ")
            << field("transfer_bytes", type.transferBytes.decimalText()) << QByteArrayView(", ")
            << field("seconds", numberText(type.seconds)) << QByteArrayView("}");
    }
    out << QByteArrayView(types.empty() ? "}\n  },\n  \"budgets\": ["
                                        : "\n    }\n  },\n  \"budgets\": [");
    for (std::size_t b = 0; b < document.budgets.size(); ++b) {
        const BudgetResult& budget = document.budgets[b];
        const bool time = isTimeBudget(budget.kind);
        out << QByteArrayView(b == 0 ? "\n    {" : ",\n    {")
            << field("kind", jsonString(QString::fromLatin1(budgetKindName(budget.kind))))
            << QByteArrayView(", ")
            << field("unit", time ? QByteArray("\"ms\"") : QByteArray("\"bytes\""))
            << QByteArrayView(", ")
            << field("measure",
                     jsonString(QString::fromLatin1(budgetMeasureName(budget.budget.measure))))
            << QByteArrayView(", ")
            << field("scope", jsonString(QString::fromLatin1(budgetScopeName(budget.budget.scope))))
            << QByteArrayView(", ") << field("limit", QByteArray::number(budget.limit))
            << QByteArrayView(", ") << field("measured", numberText(budget.measured))
            << QByteArrayView(", ")
            << field("held", budget.held ? QByteArray("true") : QByteArray("false"))
            << QByteArrayView(", \"offending\": [");
        std::string names;
        std::string scratch;
        for (std::size_t i = 0; i < budget.offending.size(); ++i) {
            if (i > 0)
                names += ", ";
            const FileRow& row = rows.row(budget.offending[i]);
            appendJsonText(names, scratch,
                           [&row](std::string& name) { appendEscapedName(name, row.path); });
        }
        out << QByteArrayView(names.data(), qsizetype(names.size())) << QByteArrayView("]}");
    }
    bool noBudgets = document.budgets.empty();
    for (const ReportVerdict& verdict : document.verdicts) {
        if (!verdict.fromFile)
            continue;
        out << QByteArrayView(noBudgets ? "\n    " : ",\n    ")
            << budgetFileEntry(*verdict.fromFile);
        noBudgets = false;
    }
    out << QByteArrayView(noBudgets ? "],\n  \"problems\": [" : "\n  ],\n  \"problems\": [");
    const std::vector<Problem>& problems = rows.problems();
    for (std::size_t i = 0; i < problems.size(); ++i) {
        out << QByteArrayView(i == 0 ? "\n    " : ",\n    ")
            << jsonString(problemText(problems[i]));
    }
    // The sentences stay as they were for readers of format 3; a machine reads the kind here,
    // problem for problem.
    out << QByteArrayView(problems.empty() ? "],\n  \"problem_details\": ["
                                           : "\n  ],\n  \"problem_details\": [");
    std::string detail;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        detail = i == 0 ? "\n    {\"kind\": \"" : ",\n    {\"kind\": \"";
        detail += problemKindName(problems[i].kind);
        detail += "\", \"path\": ";
        appendJsonText(detail, scratch, [&problems, i](std::string& name) {
            appendEscapedName(name, problems[i].path);
        });
        detail += ", \"message\": ";
        detail += jsonString(problemText(problems[i])).toStdString();
        detail += '}';
        out << QByteArrayView(detail.data(), qsizetype(detail.size()));
    }
    out << QByteArrayView(problems.empty() ? "]" : "\n  ]");
    writeMoreFields(document, out);
    out << QByteArrayView("\n}\n");
}
