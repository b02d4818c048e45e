#pragma once

#include "report/report_settings.h"

// The names the command line and the documents give the report's enums, each in one table.

// "text", "csv", "json", "html", "junit", "github": as --format takes it.
const char* formatName(ReportFormat format);
