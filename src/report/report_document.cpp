/*
 * Builds the German sentences that several report formats share about the connection and the
 * totals, and hands a document to the writer of the chosen format. connectionText prefers a
 * profile's name over the raw rate and adds a round trip only when one is set. totalsLine picks
 * between the window's label and the report's own wording of time for size, depending on whether
 * any time was measured. writeReport passes the whole document to one writer and adds nothing of
 * its own.
 */
#include "report/report_document.h"

#include "core/format/formatting.h"
#include "core/format/local_time.h"
#include "report/report_durations.h"

QString connectionText(const ReportSettings& settings)
{
    QString text;
    if (!settings.profileName.isEmpty()) {
        text = settings.profileName;
    } else {
        // The shortest digits that read back as the rate, like every number the window shows.
        text = germanExactNumber(settings.rateBitsPerSecond) + QStringLiteral(" bit/s");
    }
    // A round trip of exactly 0.0 is left out, so a plain rate reads only "… bit/s".
    if (settings.roundTripMs != 0.0)
        text += QStringLiteral(", Umlaufzeit %1 ms").arg(germanNumber(settings.roundTripMs));
    return text;
}

QString loadTotalsText(const LoadTotals& load, bool milliseconds)
{
    return load.text(milliseconds);
}

QString totalsText(const ReportTotals& totals, const ReportSettings& settings)
{
    return loadTotalsText(totals.load, settings.millisecondTexts);
}

QString totalsLine(const ReportTotals& totals, const ReportSettings& settings)
{
    // JSON's "text" keeps the window's words for the total ("KB"); the report's own sentences
    // name the unit KiB.
    const LoadTotals& load = totals.load;
    // With zero seconds the sum falls back to the load's own text, the window's label; otherwise
    // durationForSize writes time and size with the unit KiB.
    const QString sum = load.seconds == 0.0 ? totalsText(totals, settings)
                                            : durationForSize(load.seconds, load.size.value(),
                                                              settings.millisecondTexts);
    QString line =
        QStringLiteral("Gesamt: ") + sum + QStringLiteral(" in ") + fileCountText(totals.rows);
    // Only with an encoding other than None does the line name the transfer size as well.
    if (settings.compression.encoding != ContentEncoding::None)
        line += QStringLiteral(", übertragen ") + binarySize(totals.transferBytes.value());
    return line;
}

void writeReport(const ReportDocument& document, ReportFormat format, ReportOutput& out)
{
    // The switch has no default: a format value outside these cases writes nothing.
    switch (format) {
    case ReportFormat::Csv:
        writeCsvReport(document, out);
        break;
    case ReportFormat::Json:
        writeJsonReport(document, out);
        break;
    case ReportFormat::Html:
        writeHtmlReport(document, out);
        break;
    case ReportFormat::Junit:
        writeJunitReport(document, out);
        break;
    case ReportFormat::Github:
        writeGithubReport(document, out);
        break;
    case ReportFormat::Markdown:
        writeMarkdownReport(document, out);
        break;
    case ReportFormat::Text:
        writeTextReport(document, out);
        break;
    }
}
