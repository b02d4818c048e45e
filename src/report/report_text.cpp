// The readable table: one line per row, the figures right-aligned, the name last so that
// long paths do not push the figures apart.

#include "report/report_document.h"

#include "core/format/formatting.h"
#include "core/format/german_words.h"
#include "core/format/local_time.h"
#include "core/format/name_escape.h"
#include "core/rows/row_texts.h"
#include "report/report_durations.h"
#include "report/report_facts.h"

#include <QLatin1Char>
#include <QSet>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The column titles come from the window's list model, so the readable table uses the window's own
// headings.
QString header(FileListModel::Column column)
{
    return FileListModel::columnTitle(column);
}

// "Skript: 0:00:01,250 für 48,2 KiB in 3 Dateien", and what is sent when it is compressed.
QString typeLine(ResourceType type, const TypeTotals& totals, const ReportSettings& settings)
{
    QString line =
        resourceTypeWord(resourceTypeName(type)) + QStringLiteral(": ") +
        durationForSize(totals.seconds, totals.bytes.value(), settings.millisecondTexts) +
        QStringLiteral(" in ") +
        countText(totals.rows,
                  type == ResourceType::Folder ? CountedNoun::Folder : CountedNoun::File);
    // The transferred size is added only when a compression is set, just as the table gets its
    // "Übertragen" column only then.
    if (settings.compression.encoding != ContentEncoding::None)
        line += QStringLiteral(", übertragen ") + binarySize(totals.transferBytes.value());
    return line;
}

// The width a text has in the table, counted as QString counts it: UTF-16 units.
qsizetype textWidth(std::string_view utf8)
{
    qsizetype width = 0;
    // Example: "ä" is the bytes C3 A4, where C3 counts one and the continuation A4 nothing, so it
    // is 1 unit wide. An emoji F0 9F 98 80 counts one for its lead byte and one more for being at
    // least F0, so it is 2 units wide, as QString holds it as a surrogate pair.
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Every byte but a continuation begins a character; one beyond the BMP takes two units.
        width += (byte & 0xC0) != 0x80;
        width += byte >= 0xF0;
    }
    return width;
}

QString shown(const QByteArray& name)
{
    // Names reach the text through escapeName with ControlEscape::All, the same escaping that
    // appendEscapedName gives the table's path column.
    return escapeName(name, ControlEscape::All);
}

void writeWaterfall(ReportOutput& out, const ReportPage& page)
{
    const int requests = int(page.requests.size());
    // The page times are held in milliseconds, while FormatDauerMillis takes seconds: a first
    // render at 1250 ms is passed as 1.25.
    out << QStringLiteral("    Darstellung möglich nach %1 · Seite geladen nach %2 (%3, %4)\n")
               .arg(FormatDauerMillis(page.firstRenderMs / 1000.0),
                    FormatDauerMillis(page.loadMs / 1000.0),
                    countText(requests, CountedNoun::Request), binarySize(page.transferBytes));
    for (const ReportPageRequest& request : page.requests) {
        // Untimed requests get no line of their own, but the heading above still counts them,
        // since it counts every entry of page.requests.
        if (!request.timed)
            continue;
        // Start and end are padded to 10 characters each, so the times line up down the list.
        out << QStringLiteral("    %1 – %2 ms  %3\n")
                   .arg(germanFixed(request.startMs, 1), 10)
                   .arg(germanFixed(request.endMs, 1), 10)
                   .arg(shown(request.name));
    }
}

// The pages and the files of other hosts.
void writePages(ReportOutput& out, const ReportDocument& document)
{
    out << QStringLiteral("\nSeiten (Stammordner %1):\n").arg(shown(document.pageRoot));
    // Each address once, in the order met; a page may load tens of thousands of them.
    QStringList thirdParty;
    QSet<QByteArray> listed;
    const bool ms = document.rows.millisecondTexts();
    for (const ReportPage& page : document.pages) {
        for (const ReportPageRequest& request : page.requests) {
            // Only third-party requests are collected, across all pages, so an address loaded by
            // two pages is listed once. The set is keyed on the raw path, while the list holds the
            // escaped text.
            if (request.type == ResourceType::ThirdParty && !listed.contains(request.path)) {
                listed.insert(request.path);
                thirdParty.append(shown(request.path));
            }
        }
        QString line = QStringLiteral("  %1: %2 in %3")
                           .arg(shown(page.name),
                                durationForSize(page.totals.seconds, page.totals.size.value(), ms),
                                fileCountText(page.files));
        // The count of other hosts' files is added only when the page has any.
        if (page.thirdParty > 0)
            line += QStringLiteral(", dazu %1 von anderen Hosts").arg(page.thirdParty);
        out << line + QLatin1Char('\n');
        // The waterfall lines follow only for pages marked as loaded.
        if (page.loaded)
            writeWaterfall(out, page);
    }
    if (thirdParty.isEmpty())
        return;
    out << QStringLiteral("\nVon anderen Hosts (nicht gelesen; im Ladeverlauf nur mit der "
                          "Umlaufzeit):\n");
    for (const QString& url : thirdParty)
        out << QStringLiteral("  %1\n").arg(url);
}

// The comparison's sums, the files that are gone and each page's milestones.
void writeBaseline(ReportOutput& out, const BaselineDiff& diff)
{
    out << baselineSummary(diff) + QLatin1Char('\n');
    // Of the file changes, only removals are listed below the sums; each change that has a row
    // shows in the table's "Änderung" column instead.
    for (const FileChange& file : diff.files) {
        if (file.change == Change::Removed)
            out << QStringLiteral("  entfernt: %1\n").arg(shown(file.name));
    }
    for (const PageChange& page : diff.pages)
        out << QStringLiteral("  %1: %2\n").arg(shown(page.name), pageChangeText(page));
}

} // namespace

void writeTextReport(const ReportDocument& document, ReportOutput& out)
{
    const ReportTable& rows = document.rows;
    const ReportSettings& settings = document.settings;
    const bool compressed = settings.compression.encoding != ContentEncoding::None;
    // Each column appends its text of a row; a row that could not be read shows no values, as
    // in the window.
    struct Column
    {
        QString title;
        std::function<void(std::string&, int)> append;
        qsizetype width = 0;
        bool fixedWidth = false; // the date text's width never varies
    };
    const auto measured = [&rows](int index) { return rows.row(index).length != NotMeasured; };
    // Column order: size, the transferred size when compressed, date, duration, and the change
    // when there is a baseline. The path is not a column, because it is written last and never
    // padded.
    std::vector<Column> columns{
        {header(FileListModel::SizeColumn), [&](std::string& text, int index) {
             if (measured(index))
                 appendSizeText(text, rows.row(index));
         }}};
    if (compressed) {
        columns.push_back({QStringLiteral("Übertragen"), [&](std::string& text, int index) {
                               if (measured(index))
                                   appendFormatBytes(text,
                                                     static_cast<double>(rows.transferBytes(index)),
                                                     1, false);
                           }});
    }
    // The date column starts at a width of 19 and is marked fixed, so its texts are not stored in
    // cells: each is made again while its line is written.
    columns.push_back({header(FileListModel::DateColumn),
                       [&](std::string& text, int index) {
                           if (measured(index))
                               appendDateText(text, localTime(rows.row(index).modified));
                       },
                       19, true});
    columns.push_back({header(FileListModel::DurationColumn), [&](std::string& text, int index) {
                           if (measured(index))
                               appendReportDuration(text, rows.row(index).seconds,
                                                    rows.millisecondTexts());
                       }});
    // With a baseline each row says what became of it since.
    std::vector<QByteArray> changes;
    if (document.baseline) {
        // changes is indexed by row, so it is sized to the row count first. A row that no change
        // names keeps an empty array, which makes an empty cell.
        changes.resize(std::size_t(rows.count()));
        for (const FileChange& file : document.baseline->files) {
            // A change with a negative row has no line in this table and is skipped.
            if (file.row >= 0)
                changes[std::size_t(file.row)] = changeText(file).toUtf8();
        }
        columns.push_back({QStringLiteral("Änderung"), [&changes](std::string& text, int index) {
                               const QByteArray& change = changes[std::size_t(index)];
                               text.append(change.constData(), std::size_t(change.size()));
                           }});
    }

    // The widths are known only once every text is made; each text is made once and kept
    // here, one after the other, with its length, until its line is written.
    std::string cells;
    std::vector<quint16> cellLengths;
    for (Column& column : columns) {
        // Each width starts at its title's width, so a heading is never cut.
        column.width = std::max(column.width, column.title.size());
        if (!column.fixedWidth)
            cellLengths.reserve(cellLengths.capacity() + std::size_t(rows.count()));
    }
    // The text store is reserved at a guess of ten bytes per stored cell.
    cells.reserve(cellLengths.capacity() * 10);
    for (int index = 0; index < rows.count(); ++index) {
        for (Column& column : columns) {
            if (column.fixedWidth)
                continue;
            const std::size_t start = cells.size();
            column.append(cells, index);
            const std::string_view cell(cells.data() + start, cells.size() - start);
            // Two measures are kept per cell: the byte length, to step through cells later, and
            // the UTF-16 width, for the padding, so that it agrees with rightJustified in the
            // heading.
            cellLengths.push_back(quint16(cell.size()));
            column.width = std::max(column.width, textWidth(cell));
        }
    }

    out << QStringLiteral("Verbindung: %1, Verfügbarkeit: %2 %\n\n")
               .arg(connectionText(settings))
               .arg(settings.availability);
    QString heading;
    for (const Column& column : columns)
        heading += column.title.rightJustified(column.width) + QStringLiteral("  ");
    out << heading + header(FileListModel::PathColumn) + QLatin1Char('\n');
    std::string line;
    std::string fixed;
    // cell and cellStart walk the stored texts in the same row-then-column order they were
    // appended in. The writing loop must therefore visit the columns in the same order and skip
    // the fixed ones in the same way.
    std::size_t cell = 0;
    std::size_t cellStart = 0;
    const QByteArrayView root(document.root);
    for (int index = 0; index < rows.count(); ++index) {
        line.clear();
        for (const Column& column : columns) {
            std::string_view text;
            if (column.fixedWidth) {
                // The fixed column's text is made again for each row into this reused buffer.
                fixed.clear();
                column.append(fixed, index);
                text = fixed;
            } else {
                text = std::string_view(cells.data() + cellStart, cellLengths[cell]);
                cellStart += cellLengths[cell++];
            }
            // Example: with a column width of 9 and the text "48,2 KiB" at width 8, one space goes
            // before the text. The max keeps a text wider than its column from asking for a
            // negative count.
            line.append(std::size_t(std::max(qsizetype(0), column.width - textWidth(text))), ' ');
            line.append(text);
            line.append("  ");
        }
        // The path is written relative to document.root, after every column and its two-space gap.
        appendEscapedName(line, rootRelativeView(rows.row(index).path, root), ControlEscape::All);
        line += '\n';
        // Each line goes out as its UTF-8 bytes, with no conversion to QString per row.
        out << QByteArrayView(line.data(), qsizetype(line.size()));
    }
    out << totalsLine(document.totals, settings) + QLatin1Char('\n');
    const std::vector<ResourceType> types = document.totals.typesPresent();
    // The lines per resource type follow only when the rows hold more than one type.
    if (types.size() > 1) {
        for (const ResourceType type : types)
            out << typeLine(type, document.totals.type(type), settings) + QLatin1Char('\n');
    }
    // The comparison comes after the totals, and the pages come last.
    if (document.baseline)
        writeBaseline(out, *document.baseline);
    if (document.pageMode)
        writePages(out, document);
}
