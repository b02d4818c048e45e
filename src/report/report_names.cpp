/*
 * Turns a report format into the lowercase name that --format takes, with one switch case per
 * enumerator.
 */
#include "report/report_names.h"

const char* formatName(ReportFormat format)
{
    switch (format) {
    case ReportFormat::Text:
        return "text";
    case ReportFormat::Csv:
        return "csv";
    case ReportFormat::Json:
        return "json";
    case ReportFormat::Html:
        return "html";
    case ReportFormat::Junit:
        return "junit";
    case ReportFormat::Github:
        return "github";
    case ReportFormat::Markdown:
        return "markdown";
    }
    // Only a value outside the listed enumerators gets here, and it reads as text.
    return "text";
}
