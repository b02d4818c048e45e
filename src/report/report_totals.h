#pragma once

#include "core/format/byte_total.h"
#include "core/rows/load_totals.h"
#include "core/rows/resource_type.h"
#include "report/report_table.h"

#include <array>

struct TypeTotals
{
    qint64 rows = 0;
    ByteTotal bytes;
    ByteTotal transferBytes;
    double seconds = 0.0;
};

// The sums over every row, as the window sums its selected rows, and the same by resource type.
struct ReportTotals
{
    LoadTotals load;
    ByteTotal transferBytes;
    int rows = 0;
    std::array<TypeTotals, ResourceTypeCount> types;

    static ReportTotals of(const ReportTable& rows);
    const TypeTotals& type(ResourceType type) const { return types[std::size_t(type)]; }
    // The types that have rows, in the order of ResourceType.
    std::vector<ResourceType> typesPresent() const;
};
