/*
 * Draws a page's load as an SVG waterfall inside a figure. Each bar gets a row with its label, a
 * grey wait rectangle from start to response and a coloured one from response to end. Below the
 * rows come a time axis with round ticks and the lines for first render and load. Times map
 * linearly from 0 to the larger of the load time and the latest bar end, onto the width right of
 * the label column. WaterfallChartStyle colours the bars through their kind's class.
 */
#include "report/waterfall_chart.h"

#include "report/markup_text.h"
#include "report/report_output.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

constexpr int ChartWidth = 960;
constexpr int LabelSpace = 300;
constexpr int RowPitch = 18;
constexpr int AxisHeight = 34;
constexpr int MilestoneHeadroom = 34;
// Room right of the time axis for its last number and a milestone's label.
constexpr int RightMargin = 40;

void appendPixels(std::string& out, double value)
{
    appendNumber(out, std::round(value * 10.0) / 10.0);
}

// A round step for the axis: 1, 2 or 5 times a power of ten, about eight ticks over the span.
double tickStep(double spanMs)
{
    // Example: a span of 2300 ms gives a rough step of 287.5 and a power of 100. Both 100 and 200
    // fall short and 500 does not, so the ticks are 0, 500 and so on up to 2000. The floor of 1
    // keeps tiny spans from getting steps below a millisecond.
    const double rough = std::max(spanMs / 8.0, 1.0);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    // Reached when the rough step is above five times its power: a rough step of 600 gives 1000.
    return 10.0 * power;
}

void appendMilestone(std::string& out, double x, int height, const char* kind, const QString& text)
{
    out += "<g class=\"milestone ";
    out += kind;
    out += "\"><line x1=\"";
    appendPixels(out, x);
    out += "\" y1=\"16\" x2=\"";
    appendPixels(out, x);
    out += "\" y2=\"" + std::to_string(height - AxisHeight) + "\"/><text x=\"";
    // The first render's label stands on the first line, the load's on the second, so that
    // two milestones close together keep both labels readable; a label near the chart's
    // right edge stands left of its line.
    const bool render = std::string_view(kind) == "render";
    const bool left = x > ChartWidth - 160;
    appendPixels(out, left ? x - 4.0 : x + 4.0);
    out += render ? "\" y=\"12\"" : "\" y=\"26\"";
    out += left ? " text-anchor=\"end\">" : ">";
    appendMarkup(out, text);
    out += "</text></g>\n";
}

} // namespace

const char WaterfallChartStyle[] = R"(
.waterfall .wait { fill: var(--line); }
.waterfall .document { fill: #2563eb; } .waterfall .stylesheet { fill: #7c3aed; }
.waterfall .script { fill: #c2410c; } .waterfall .image { fill: #15803d; }
.waterfall .font { fill: #be185d; } .waterfall .media { fill: #0e7490; }
.waterfall .other, .waterfall .third-party { fill: #6b7280; }
.waterfall .axis line { stroke: var(--line); }
.waterfall .milestone line { stroke: var(--text); stroke-width: 1.5; }
.waterfall .milestone.render line { stroke-dasharray: 5 3; }
.waterfall text.tick, .waterfall .milestone text { fill: var(--muted); font-size: 12px; }
@media print { .waterfall rect { print-color-adjust: exact; -webkit-print-color-adjust: exact; } }
)";

void appendWaterfallChart(std::string& out, const QString& heading,
                          const std::vector<WaterfallBar>& bars, double firstRenderMs,
                          double loadMs)
{
    // The span is at least 1 ms, so the scale below never divides by zero.
    double spanMs = std::max(loadMs, 1.0);
    for (const WaterfallBar& bar : bars)
        spanMs = std::max(spanMs, bar.endMs);
    // Example: the plot is 960 − 300 − 40 = 620 px wide. With a span of 2300 ms, a time of 1150 ms
    // lands at x = 300 + 310 = 610.
    const double scale = double(ChartWidth - LabelSpace - RightMargin) / spanMs;
    const auto xOf = [&](double ms) { return LabelSpace + ms * scale; };
    // Example: 10 bars give 34 + 10 × 18 + 34 = 248 px.
    const int height = MilestoneHeadroom + int(bars.size()) * RowPitch + AxisHeight;

    out += "<figure class=\"waterfall\">\n<figcaption>";
    appendMarkup(out, heading);
    out += "</figcaption>\n<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-label=\"";
    appendMarkup(out, heading);
    out += "\" width=\"" + std::to_string(ChartWidth) + "\" height=\"" + std::to_string(height) +
           "\" viewBox=\"0 0 " + std::to_string(ChartWidth) + ' ' + std::to_string(height) +
           "\">\n";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const WaterfallBar& bar = bars[i];
        const int top = MilestoneHeadroom + int(i) * RowPitch;
        out += "<g><title>" + bar.label;
        if (!bar.detail.isEmpty()) {
            out += "\n";
            appendMarkup(out, bar.detail);
        }
        out += "</title><text x=\"0\" y=\"" + std::to_string(top + 13) + "\">" + bar.label +
               "</text><rect class=\"wait\" x=\"";
        appendPixels(out, xOf(bar.startMs));
        out += "\" y=\"" + std::to_string(top + 4) + "\" width=\"";
        // The wait bar may shrink to nothing, but the coloured bar keeps at least 1 px, so a
        // request that ends at once still shows.
        appendPixels(out, std::max(0.0, (bar.responseMs - bar.startMs) * scale));
        out += "\" height=\"10\"/><rect class=\"";
        out += bar.kind;
        out += "\" x=\"";
        appendPixels(out, xOf(bar.responseMs));
        out += "\" y=\"" + std::to_string(top + 4) + "\" width=\"";
        appendPixels(out, std::max(1.0, (bar.endMs - bar.responseMs) * scale));
        out += "\" height=\"10\"/></g>\n";
    }
    const int axisTop = height - AxisHeight + 4;
    out += "<g class=\"axis\"><line x1=\"" + std::to_string(LabelSpace) + "\" y1=\"" +
           std::to_string(axisTop) + "\" x2=\"" + std::to_string(ChartWidth - RightMargin) +
           "\" y2=\"" + std::to_string(axisTop) + "\"/>";
    const double step = tickStep(spanMs);
    // The tiny tolerance keeps the last tick when repeated additions land a hair above a span that
    // is an exact multiple of the step.
    for (double tick = 0.0; tick <= spanMs + step * 1e-9; tick += step) {
        out += "<text class=\"tick\" x=\"";
        appendPixels(out, xOf(tick));
        out += "\" y=\"" + std::to_string(axisTop + 16) + "\" text-anchor=\"middle\">";
        appendNumber(out, qint64(std::llround(tick)));
        out += "</text>";
    }
    out += "<text class=\"tick\" x=\"" + std::to_string(LabelSpace - 8) + "\" y=\"" +
           std::to_string(axisTop + 16) + "\" text-anchor=\"end\">ms</text></g>\n";
    // The milestones are drawn after the bars, so their lines lie on top in SVG paint order.
    appendMilestone(out, xOf(firstRenderMs), height, "render",
                    QStringLiteral("Darstellung möglich"));
    appendMilestone(out, xOf(loadMs), height, "load", QStringLiteral("Seite geladen"));
    out += "</svg>\n</figure>\n";
}
