#pragma once

#include <QString>

#include <string>
#include <vector>

// One bar of a page's waterfall: a file from its request to its last byte.
struct WaterfallBar
{
    std::string label;          // markup already
    const char* kind = "other"; // the bar's colour: "document", "stylesheet", "script", …
    double startMs = 0.0;
    double responseMs = 0.0; // its first byte: the part before is waiting
    double endMs = 0.0;
    QString detail; // the tooltip's second line
};

// An inline SVG of a page's load: one bar per file on a time axis in milliseconds, the waiting
// part light and the transfer solid, and the two milestones as labelled vertical lines. It
// takes its colours from the page's CSS variables, so it reads in a dark theme and in print.
void appendWaterfallChart(std::string& out, const QString& heading,
                          const std::vector<WaterfallBar>& bars, double firstRenderMs,
                          double loadMs);

// The chart's CSS, for the page's style element.
extern const char WaterfallChartStyle[];
