// The readable table: one line per row, the figures right-aligned, the name last so that
// long paths do not push the figures apart.

#include "report/report_document.h"

#include "core/format/formatting.h"
#include "core/format/german_words.h"
#include "core/format/name_escape.h"
#include "report/report_durations.h"
#include "report/report_facts.h"

#include <QLatin1Char>
#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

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
    if (settings.compression.encoding != ContentEncoding::None)
        line += QStringLiteral(", übertragen ") + binarySize(totals.transferBytes.value());
    return line;
}

QString shown(const QByteArray& name)
{
    return escapeName(name, ControlEscape::All);
}

void writeWaterfall(ReportOutput& out, const ReportPage& page)
{
    const int requests = int(page.requests.size());
    out << QStringLiteral("    Darstellung möglich nach %1 · Seite geladen nach %2 (%3, %4)\n")
               .arg(FormatDauerMillis(page.firstRenderMs / 1000.0),
                    FormatDauerMillis(page.loadMs / 1000.0),
                    countText(requests, CountedNoun::Request), binarySize(page.transferBytes));
    for (const ReportPageRequest& request : page.requests) {
        if (!request.timed)
            continue;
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
            if (request.type == ResourceType::ThirdParty && !listed.contains(request.path)) {
                listed.insert(request.path);
                thirdParty.append(shown(request.path));
            }
        }
        QString line = QStringLiteral("  %1: %2 in %3")
                           .arg(shown(page.name),
                                durationForSize(page.totals.seconds, page.totals.size.value(), ms),
                                fileCountText(page.files));
        if (page.thirdParty > 0)
            line += QStringLiteral(", dazu %1 von anderen Hosts").arg(page.thirdParty);
        out << line + QLatin1Char('\n');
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
    // The transfer size stands beside the size it is made from.
    struct Column
    {
        QString title;
        std::function<QString(int)> text;
        qsizetype width = 0;
        bool fixedWidth = false; // the date text's width never varies
    };
    const auto figure = [&rows](FileListModel::Column column) {
        return Column{header(column),
                      [&rows, column](int index) { return rows.text(index, column); }};
    };
    std::vector<Column> columns{figure(FileListModel::SizeColumn)};
    if (compressed) {
        columns.push_back({QStringLiteral("Übertragen"), [&rows](int index) {
                               const qint64 bytes = rows.transferBytes(index);
                               return rows.row(index).length == NotMeasured
                                          ? QString()
                                          : FormatBytes(static_cast<double>(bytes), 1, false);
                           }});
    }
    columns.push_back(figure(FileListModel::DateColumn));
    columns.back().width = 19;
    columns.back().fixedWidth = true;
    columns.push_back(figure(FileListModel::DurationColumn));
    // With a baseline each row says what became of it since.
    std::vector<QString> changes;
    if (document.baseline) {
        changes.resize(std::size_t(rows.count()));
        for (const FileChange& file : document.baseline->files) {
            if (file.row >= 0)
                changes[std::size_t(file.row)] = changeText(file);
        }
        columns.push_back({QStringLiteral("Änderung"),
                           [&changes](int index) { return changes[std::size_t(index)]; }});
    }

    // The texts are made twice, for the widths and for the lines, rather than kept for a
    // million rows.
    for (Column& column : columns) {
        column.width = std::max(column.width, column.title.size());
        if (column.fixedWidth)
            continue;
        for (int index = 0; index < rows.count(); ++index)
            column.width = std::max(column.width, column.text(index).size());
    }

    out << QStringLiteral("Verbindung: %1, Verfügbarkeit: %2 %\n\n")
               .arg(connectionText(settings))
               .arg(settings.availability);
    QString line;
    for (const Column& column : columns)
        line += column.title.rightJustified(column.width) + QStringLiteral("  ");
    out << line + header(FileListModel::PathColumn) + QLatin1Char('\n');
    for (int index = 0; index < rows.count(); ++index) {
        line.clear();
        for (const Column& column : columns)
            line += column.text(index).rightJustified(column.width) + QStringLiteral("  ");
        out << line + escapeName(rowName(document, index), ControlEscape::All) + QLatin1Char('\n');
    }
    out << totalsLine(document.totals, settings) + QLatin1Char('\n');
    const std::vector<ResourceType> types = document.totals.typesPresent();
    if (types.size() > 1) {
        for (const ResourceType type : types)
            out << typeLine(type, document.totals.type(type), settings) + QLatin1Char('\n');
    }
    if (document.baseline)
        writeBaseline(out, *document.baseline);
    if (document.pageMode)
        writePages(out, document);
}
