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
#include "report/report_facts.h"

#include <cmath>
#include <map>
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
                // Three-byte form: four bits come from the lead byte and six from each
                // continuation byte. A lead byte too close to the end fails the bounds test and is
                // copied alone by the last branch.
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

// A whole JSON string literal, quotes included, made from a QString through its UTF-8 form.
QByteArray jsonString(const QString& text)
{
    std::string out;
    appendJsonString(out, text.toUtf8());
    return QByteArray(out.data(), qsizetype(out.size()));
}

// Appends the text a function makes, as a JSON string.
template <typename Make> void appendJsonText(std::string& line, std::string& scratch, Make make)
{
    // scratch is cleared first because make appends to it and it still holds the previous text.
    // line receives the escaped result, so callers can reuse both buffers across rows.
    scratch.clear();
    make(scratch);
    appendJsonString(line, QByteArrayView(scratch.data(), qsizetype(scratch.size())));
}

// An absent value becomes the literal null, a present one its decimal integer.
QByteArray optionalNumber(const std::optional<qint64>& value)
{
    return value ? QByteArray::number(*value) : QByteArray("null");
}

// Milliseconds as seconds: whole ones as an integer, as they were written before.
QByteArray optionalSeconds(const std::optional<qint64>& milliseconds)
{
    // Example: 2000 ms gives 2, 1500 ms gives 1.5 through numberText, and no value gives null.
    if (!milliseconds)
        return QByteArray("null");
    if (*milliseconds % 1000 == 0)
        return QByteArray::number(*milliseconds / 1000);
    return numberText(static_cast<double>(*milliseconds) / 1000.0);
}

// One key and value with a space after the colon, the layout of the top-level fields;
// CompactObject writes its fields without that space.
QByteArray field(const char* name, const QByteArray& value)
{
    return QByteArray("\"") + name + "\": " + value;
}

// Names are escaped with ControlEscape::All before they become JSON strings.
QString shown(const QByteArray& name)
{
    return escapeName(name, ControlEscape::All);
}

// An object of page mode or of a budget file's verdicts, on one line with its keys in the order
// of their names, as these entries have always been written.
class CompactObject
{
public:
    CompactObject& text(const char* key, const QString& value)
    {
        return put(key, jsonString(value));
    }
    // number goes through numberText for doubles, while whole writes an integer with
    // QByteArray::number.
    CompactObject& number(const char* key, double value) { return put(key, numberText(value)); }
    CompactObject& whole(const char* key, qint64 value)
    {
        return put(key, QByteArray::number(value));
    }
    CompactObject& truth(const char* key, bool value)
    {
        return put(key, value ? QByteArray("true") : QByteArray("false"));
    }
    CompactObject& put(const char* key, const QByteArray& json)
    {
        // std::map keeps its keys in byte order, so an object's keys come out sorted whatever
        // order the calls use. emplace ignores a key that is already present, so the first value
        // given for a key wins.
        fields_.emplace(key, json);
        return *this;
    }
    QByteArray json() const
    {
        // Keys are written as given, not escaped. A comma goes before every field after the first,
        // and an empty object comes out as {}.
        QByteArray out("{");
        for (const auto& [key, value] : fields_) {
            if (out.size() > 1)
                out += ',';
            out += '"' + key + "\":" + value;
        }
        return out + '}';
    }

private:
    std::map<QByteArray, QByteArray> fields_;
};

// An empty list gives [].
QByteArray compactList(const QStringList& texts)
{
    QByteArray out("[");
    for (const QString& text : texts) {
        if (out.size() > 1)
            out += ',';
        out += jsonString(text);
    }
    return out + ']';
}

// Milliseconds to the microsecond: finer than any network measures, and stable in print.
double roundedMs(double ms)
{
    // Example: 12.34567 ms becomes 12346 / 1000 = 12.346.
    return std::round(ms * 1000.0) / 1000.0;
}

// A budget file's verdict as an entry of the budgets list.
QByteArray budgetFileEntry(const BudgetVerdict& verdict)
{
    // Fields shared by both kinds come first. The order of the chain does not affect the output,
    // because CompactObject sorts its keys.
    CompactObject object;
    object.text("source", QStringLiteral("budget-file"))
        .text("page", shown(verdict.page))
        .number("limit", verdict.limit)
        .truth("held", !verdict.over)
        .text("measure", QString::fromLatin1(budgetMeasureName(verdict.budget.measure)))
        .text("scope", QString::fromLatin1(budgetScopeName(verdict.budget.scope)));
    // A time verdict names its metric and reports milliseconds; the other verdicts report a
    // resource type with a size or a count.
    if (verdict.budget.measure == BudgetMeasure::Time) {
        return object.text("kind", QStringLiteral("timing"))
            .text("metric", verdict.resourceType)
            .text("unit", QStringLiteral("ms"))
            .number("measured", roundedMs(verdict.measuredMs))
            .json();
    }
    // Example: a size measured at 2048 bytes gives measured 2 in KiB and measured_bytes 2048. A
    // count gives the same number under measured and measured_requests.
    const bool size = verdict.budget.measure == BudgetMeasure::TransferBytes;
    return object.text("kind", size ? QStringLiteral("type-size") : QStringLiteral("type-count"))
        .text("resource_type", verdict.resourceType)
        .text("unit", size ? QStringLiteral("KiB") : QStringLiteral("requests"))
        .number("measured", size ? double(verdict.measured) / 1024.0 : double(verdict.measured))
        .number(size ? "measured_bytes" : "measured_requests", double(verdict.measured))
        .json();
}

QByteArray pageEntry(const ReportPage& page, const ReportDocument& document)
{
    QByteArray files("[");
    for (const ReportPageRequest& request : page.requests) {
        CompactObject file;
        // Timing fields appear only for a timed request; an untimed one carries just its name and
        // type.
        if (request.timed) {
            file.number("start_ms", roundedMs(request.startMs))
                .number("end_ms", roundedMs(request.endMs))
                .whole("connection", request.connection)
                .truth("render_blocking", request.renderBlocking);
        }
        // A third-party request is named by its url and keeps its request type in a separate
        // field, because its type field says third-party. Any other request gets a path relative
        // to the document's root.
        if (request.type == ResourceType::ThirdParty) {
            file.text("url", shown(request.path))
                .text("type", QStringLiteral("third-party"))
                .text("request_type", QString::fromLatin1(resourceTypeName(request.requestType)));
        } else {
            file.text("path", shown(rootRelative(request.path, document.root)))
                .text("type", QString::fromLatin1(resourceTypeName(request.type)));
        }
        if (files.size() > 1)
            files += ',';
        files += file.json();
    }
    files += ']';
    CompactObject totals;
    // requests is derived as files plus third_party, so 12 files and 3 third-party requests give
    // 15.
    totals.whole("files", page.files)
        .whole("third_party", page.thirdParty)
        .whole("requests", page.files + page.thirdParty)
        .number("bytes", page.totals.size.value())
        .number("transfer_bytes", double(page.transferBytes))
        .number("seconds", page.totals.seconds)
        .text("text", loadTotalsText(page.totals, document.settings.millisecondTexts));
    CompactObject object;
    object.text("page", shown(rootRelative(page.file, document.root)))
        .text("path", shown(page.name))
        .put("files", files)
        .put("totals", totals.json());
    // Milestones appear only for a loaded page.
    if (page.loaded) {
        object.put("milestones", CompactObject()
                                     .number("first_render_ms", roundedMs(page.firstRenderMs))
                                     .number("load_ms", roundedMs(page.loadMs))
                                     .json());
    }
    return object.json();
}

// A growth budget's verdict as an entry of the budgets list.
QByteArray growthEntry(const GrowthVerdict& verdict)
{
    // A time growth is in milliseconds rounded to the microsecond, and a byte growth has its limit
    // rounded to whole bytes. measured is after minus before: 1000 before and 1200 after give 200.
    const bool time = verdict.budget.measure == BudgetMeasure::Time;
    CompactObject object;
    object.text("source", QStringLiteral("baseline"))
        .text("kind", time ? QStringLiteral("time-growth-budget") : QStringLiteral("growth-budget"))
        .text("measure", QString::fromLatin1(budgetMeasureName(verdict.budget.measure)))
        .text("scope", QString::fromLatin1(budgetScopeName(verdict.budget.scope)))
        .text("unit", time ? QStringLiteral("ms") : QStringLiteral("bytes"))
        .number("limit", time ? roundedMs(verdict.budget.limit) : std::round(verdict.budget.limit))
        .number("before", verdict.before)
        .number("after", verdict.after)
        .number("measured",
                time ? roundedMs(verdict.after - verdict.before) : verdict.after - verdict.before)
        .truth("held", verdict.held)
        .text("message", verdict.text);
    // limit_percent appears only when the budget was given as a percentage, and page only when the
    // verdict names one.
    if (verdict.given.percent)
        object.number("limit_percent", verdict.given.amount);
    if (!verdict.page.isEmpty())
        object.text("page", shown(verdict.page));
    return object.json();
}

QByteArray figuresObject(const std::optional<BaselineFigures>& figures)
{
    // Absent figures are written as null.
    if (!figures)
        return QByteArray("null");
    return CompactObject()
        .number("bytes", double(figures->bytes))
        .number("transfer_bytes", double(figures->transferBytes))
        .number("ms", roundedMs(figures->ms))
        .json();
}

// Each field is after minus before, so 1500 bytes after 1000 before give 500. Times are rounded
// only after subtracting.
QByteArray deltaObject(const BaselineFigures& before, const BaselineFigures& after)
{
    return CompactObject()
        .number("bytes", double(after.bytes - before.bytes))
        .number("transfer_bytes", double(after.transferBytes - before.transferBytes))
        .number("ms", roundedMs(after.ms - before.ms))
        .json();
}

// The transferred bytes are always written, the milestones only for a loaded page, and an absent
// side is null.
QByteArray pageFigures(const std::optional<BaselinePage>& page)
{
    if (!page)
        return QByteArray("null");
    CompactObject object;
    object.number("transfer_bytes", double(page->transferBytes));
    if (page->loaded) {
        object.number("first_render_ms", roundedMs(page->firstRenderMs))
            .number("load_ms", roundedMs(page->loadMs));
    }
    return object.json();
}

// The comparison with the baseline: its settings as it wrote them, each file and page that
// changed, and the totals.
void writeBaseline(const BaselineDiff& diff, ReportOutput& out)
{
    // Starts with a comma because it follows the fields before it. The baseline's settings go in
    // as the raw JSON text held in settingsJson, not re-encoded.
    out << QByteArrayView(",\n  \"baseline\": {\n    ")
        << field("file", jsonString(shown(diff.file))) << QByteArrayView(",\n    ")
        << field("format", QByteArray::number(diff.format)) << QByteArrayView(",\n    ")
        << field("root", jsonString(shown(diff.root))) << QByteArrayView(",\n    ")
        << field("settings", diff.settingsJson) << QByteArrayView(",\n    \"diff\": {\n      ")
        << field("totals", CompactObject()
                               .put("before", figuresObject(diff.totalsBefore))
                               .put("after", figuresObject(diff.totalsAfter))
                               .put("delta", deltaObject(diff.totalsBefore, diff.totalsAfter))
                               .whole("added", diff.count(Change::Added))
                               .whole("removed", diff.count(Change::Removed))
                               .whole("grown", diff.count(Change::Grown))
                               .whole("shrunk", diff.count(Change::Shrunk))
                               .whole("unchanged", diff.count(Change::Unchanged))
                               .json())
        << QByteArrayView(",\n      \"files\": [");
    // first records whether an entry has been written. It decides the comma before each entry and
    // how the array closes: [] when empty, otherwise the bracket on its own line.
    bool first = true;
    for (const FileChange& file : diff.files) {
        // Unchanged files are left out of the list but are still counted under unchanged in the
        // totals.
        if (file.change == Change::Unchanged)
            continue;
        // A side without figures is replaced by a default-constructed BaselineFigures for the
        // delta, so delta is always an object while before or after may be null.
        CompactObject entry;
        entry.text("path", shown(file.name))
            .text("change", QString::fromLatin1(changeName(file.change)))
            .put("before", figuresObject(file.before))
            .put("after", figuresObject(file.after))
            .put("delta", deltaObject(file.before.value_or(BaselineFigures{}),
                                      file.after.value_or(BaselineFigures{})));
        out << QByteArrayView(first ? "\n        " : ",\n        ") << entry.json();
        first = false;
    }
    out << QByteArrayView(first ? "],\n      \"pages\": [" : "\n      ],\n      \"pages\": [");
    first = true;
    // Pages are listed whatever their change, unlike files.
    for (const PageChange& page : diff.pages) {
        CompactObject entry;
        entry.text("path", shown(page.name))
            .text("change", QString::fromLatin1(changeName(page.change)))
            .put("before", pageFigures(page.before))
            .put("after", pageFigures(page.after));
        out << QByteArrayView(first ? "\n        " : ",\n        ") << entry.json();
        first = false;
    }
    out << QByteArrayView(first ? "]\n    }\n  }" : "\n      ]\n    }\n  }");
}

// Page mode's fields and a budget file's notes, each starting with ",".
void writeMoreFields(const ReportDocument& document, ReportOutput& out)
{
    // Each block begins with a comma because it follows the problem_details array. Page mode adds
    // the viewport settings and one compact entry per page.
    if (document.pageMode) {
        out << QByteArrayView(",\n  \"device_pixel_ratio\": ")
            << numberText(document.settings.devicePixelRatio)
            << QByteArrayView(",\n  \"viewport_width\": ")
            << QByteArray::number(document.settings.viewportWidth)
            << QByteArrayView(",\n  \"pages\": [");
        for (std::size_t p = 0; p < document.pages.size(); ++p) {
            out << QByteArrayView(p == 0 ? "\n    " : ",\n    ")
                << pageEntry(document.pages[p], document);
        }
        out << QByteArrayView(document.pages.empty() ? "]" : "\n  ]");
    }
    // Only with a budget file: the timings it could not check and its warnings, both as arrays of
    // strings.
    if (document.budgetFile) {
        out << QByteArrayView(",\n  \"timings_not_checked\": ")
            << compactList(document.uncheckedTimings) << QByteArrayView(",\n  \"warnings\": ")
            << compactList(document.warnings);
    }
    if (document.baseline)
        writeBaseline(*document.baseline, out);
}

// The settings, and the opening of the rows.
void writeSettings(const ReportDocument& document, ReportOutput& out)
{
    // Opens the document and writes the settings object, ending with the opening of the rows array
    // that writeRows fills. Some settings become null: an empty root, a profile of zero or less,
    // an empty profile name, and the compression level when no compression is set.
    const ReportSettings& settings = document.settings;
    out << QByteArrayView("{\n  ") << field("format", QByteArray::number(JsonReportFormat))
        << QByteArrayView(",\n  ") << field("program", jsonString(programNameAndVersion()))
        << QByteArrayView(",\n  \"settings\": {\n    ")
        << field("root",
                 document.root.isEmpty() ? QByteArray("null") : jsonString(shown(document.root)))
        << QByteArrayView(",\n    ")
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
}

void writeRows(const ReportDocument& document, ReportOutput& out)
{
    const ReportTable& rows = document.rows;
    // Each text is made in place in these buffers, so a row costs no allocation.
    std::string line;
    std::string scratch;
    // Each row is built in line and written at once, so the document never holds more than one row
    // in memory.
    for (int index = 0; index < rows.count(); ++index) {
        const FileRow& row = rows.row(index);
        // Assigning the prefix resets line for the row; only the first row has no leading comma.
        line = index == 0 ? "\n    {" : ",\n    {";
        line += "\"path\": ";
        appendJsonText(line, scratch, [&document, index](std::string& name) {
            appendEscapedName(name, rowName(document, index));
        });
        // A measured row carries raw numbers beside the texts the window shows; appendJsonText
        // escapes each text from scratch.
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
        // The type is written for every row, measured or not.
        line += ", \"type\": \"";
        line += resourceTypeName(rows.type(index));
        line += '"';
        line += '}';
        out << QByteArrayView(line.data(), qsizetype(line.size()));
    }
}

// The totals, and the opening of the budgets.
void writeTotals(const ReportDocument& document, ReportOutput& out)
{
    const ReportTable& rows = document.rows;
    const ReportSettings& settings = document.settings;
    const ReportTotals& totals = document.totals;
    // Closes the rows array: [] when there are no rows, otherwise the bracket on its own line.
    // Byte sums are written through decimalText.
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
    // types is an object keyed by type name, holding each type's rows, bytes, transferred bytes
    // and seconds. Its closing layout depends on whether any type is present, and the budgets
    // array is opened last.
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
}

// Every budget's verdict, the options' first, and the opening of the problems.
void writeBudgets(const ReportDocument& document, ReportOutput& out)
{
    // One scratch buffer serves every offending name of every budget.
    std::string scratch;
    for (std::size_t b = 0; b < document.budgets.size(); ++b) {
        const BudgetResult& budget = document.budgets[b];
        // Option budgets: time kinds are in milliseconds, the others in bytes.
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
        // The offending rows' names are gathered into one string and written after the other
        // fields, followed by the closing of the array and the object.
        std::string names;
        for (std::size_t i = 0; i < budget.offending.size(); ++i) {
            if (i > 0)
                names += ", ";
            const int row = budget.offending[i];
            appendJsonText(names, scratch, [&document, row](std::string& name) {
                appendEscapedName(name, rowName(document, row));
            });
        }
        out << QByteArrayView(names.data(), qsizetype(names.size())) << QByteArrayView("]}");
    }
    // noBudgets stays true until some entry is written; it sets the comma before each entry and
    // how the budgets array closes.
    bool noBudgets = document.budgets.empty();
    for (const ReportVerdict& verdict : document.verdicts) {
        // Only verdicts from a budget file or a growth budget become entries; the other verdicts
        // do not appear in this list.
        if (!verdict.fromFile && !verdict.fromGrowth)
            continue;
        // A verdict with both sources is written as its budget-file entry.
        out << QByteArrayView(noBudgets ? "\n    " : ",\n    ")
            << (verdict.fromFile ? budgetFileEntry(*verdict.fromFile)
                                 : growthEntry(*verdict.fromGrowth));
        noBudgets = false;
    }
    out << QByteArrayView(noBudgets ? "],\n  \"problems\": [" : "\n  ],\n  \"problems\": [");
}

void writeProblems(const std::vector<Problem>& problems, ReportOutput& out)
{
    // problems stays a list of sentences, while problem_details repeats each problem with its kind
    // and path in the same order, so index i matches in both.
    for (std::size_t i = 0; i < problems.size(); ++i) {
        out << QByteArrayView(i == 0 ? "\n    " : ",\n    ")
            << jsonString(problemText(problems[i]));
    }
    // The sentences stay as they were for readers of format 3; a machine reads the kind here,
    // problem for problem.
    out << QByteArrayView(problems.empty() ? "],\n  \"problem_details\": ["
                                           : "\n  ],\n  \"problem_details\": [");
    std::string detail;
    std::string scratch;
    for (std::size_t i = 0; i < problems.size(); ++i) {
        detail = i == 0 ? "\n    {\"kind\": \"" : ",\n    {\"kind\": \"";
        detail += problemKindName(problems[i].kind);
        detail += "\", \"path\": ";
        appendJsonText(detail, scratch, [&problems, i](std::string& name) {
            appendEscapedName(name, problems[i].path);
        });
        detail += ", \"message\": ";
        // The message is the same sentence as in problems.
        detail += jsonString(problemText(problems[i])).toStdString();
        detail += '}';
        out << QByteArrayView(detail.data(), qsizetype(detail.size()));
    }
    out << QByteArrayView(problems.empty() ? "]" : "\n  ]");
}

} // namespace

// Each writer ends by opening the next section, which the next writer closes, so the calls must
// stay in this order. writeSettings opens the rows, writeTotals closes them and opens the budgets,
// writeBudgets opens the problems, and writeProblems closes problem_details. The further fields
// each begin with a comma, and the last brace closes the document.
void writeJsonReport(const ReportDocument& document, ReportOutput& out)
{
    writeSettings(document, out);
    writeRows(document, out);
    writeTotals(document, out);
    writeBudgets(document, out);
    writeProblems(document.rows.problems(), out);
    writeMoreFields(document, out);
    out << QByteArrayView("\n}\n");
}
