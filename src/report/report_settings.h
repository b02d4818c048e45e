#pragma once

#include "core/page/waterfall.h"
#include "core/transfer/content_encoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <variant>

// Page is the order a browser meets a page's files in; it is page mode's first order.
enum class ReportSort { Name, Size, Date, Time, Page };
enum class ReportFormat { Text, Csv, Json, Html, Junit, Github, Markdown };
inline constexpr int ReportFormatCount = int(ReportFormat::Markdown) + 1;

// How much a measure may grow since the baseline: an amount in its unit (bytes or
// milliseconds), or a share of the baseline's value in per cent.
struct GrowthLimit
{
    double amount = 0.0;
    bool percent = false;
};

// A file that --output writes the document to, in its own format.
struct ReportTarget
{
    ReportFormat format = ReportFormat::Text;
    QByteArray path; // absolute
};

// What a report run measures with and how it prints; the defaults are the window's first start.
struct ReportSettings
{
    int profile = 4;     // 1 to 12; 0 when a rate or a preset is given instead
    QString profileName; // the profile's or preset's name; empty with a rate
    double rateBitsPerSecond = 0.0;
    float rateFactor = 0.0f; // bytes per second of the connection, as the window holds it
    int availability = 90;   // percent, 10 to 100
    double roundTripMs = 0.0;
    // Durations as "H:MM:SS,mmm" instead of the window's whole seconds: with a preset, a rate
    // or a round trip, where files take far less than a second.
    bool millisecondTexts = false;
    Compression compression;
    ReportSort sort = ReportSort::Name;
    bool reverse = false;
    ReportFormat format = ReportFormat::Text;
    // The files of --output, from the same measurement; standard output gets `format` only when
    // there are none or --format asks for it as well.
    QList<ReportTarget> outputs;
    bool standardOutput = true;
    // Where compressed sizes are kept between runs, absolute; empty for none.
    QByteArray cacheFolder;
    std::optional<qint64> budgetMs;
    std::optional<qint64> fileBudgetMs;
    std::optional<qint64> sizeBudgetBytes;     // the total transfer size
    std::optional<qint64> fileSizeBudgetBytes; // any file's transfer size

    // Page mode: the rows are what these pages load, absolute paths, measured for a screen of
    // this pixel ratio and viewport width; "/x" references count from the root.
    QList<QByteArray> pages;
    QByteArray pageRoot;
    bool pageRootGiven = false; // --root; otherwise the first page's folder, or a better one found
    double devicePixelRatio = 1.0;
    int viewportWidth = 1280;
    // How the pages' requests travel: the protocol, and whether new connections pay for their
    // set-up and slow start (DevTools throttling pays neither).
    HttpVersion http = HttpVersion::Http2;
    bool connectionSetup = false;
    // A Lighthouse CI budget.json, absolute; empty when none is given.
    QByteArray budgetFile;
    // An earlier JSON report to compare with, absolute; empty when none is given. The growth
    // budgets judge the change since it: the total transfer size, and the total time (each
    // page's "Seite geladen" in page mode).
    QByteArray baselineFile;
    std::optional<GrowthLimit> growthBudget;
    std::optional<GrowthLimit> timeGrowthBudget;

    // The download speed in bytes per second, computed like the window's recalculation.
    float speed() const;
};

// Each reader returns the value or a German message that says what is wrong with the text.
template <typename T> using Parsed = std::variant<T, QString>;

// A profile number (1 to 12), a profile's name as the window shows it or a preset's name; sets
// profile, profileName, rateBitsPerSecond and rateFactor. A preset also brings its round trip,
// millisecond texts and an availability of 100 %, since its rate is already the effective one.
std::optional<QString> applyProfile(ReportSettings& settings, const QString& text);
// Bits per second with an optional suffix k, M or G ("1.6M"); sets the rate in place of a profile.
std::optional<QString> applyRate(ReportSettings& settings, const QString& text);

Parsed<int> parseAvailability(const QString& text);
Parsed<ReportSort> parseSort(const QString& text);
Parsed<ReportFormat> parseFormat(const QString& text);
// "H:MM:SS" or "H:MM:SS,mmm" with unpadded hours, as the durations are shown, or "450ms",
// "1.5s", "1,5s"; in milliseconds.
Parsed<qint64> parseBudget(const QString& option, const QString& text);
// Bytes, or a number with B, KB or KiB (1024), MB or MiB (1024²); decimals allowed.
Parsed<qint64> parseSize(const QString& option, const QString& text);
// A growth budget: "5%" (also "5 %", "2,5%"), or an amount that `amount` reads.
Parsed<GrowthLimit> parseGrowth(const QString& text, const std::function<Parsed<qint64>()>& amount);
// Milliseconds from 0 to 60000, with a decimal point or comma.
Parsed<double> parseRoundTrip(const QString& text);
// "none", "gzip", "br" or "zstd", optionally with ":LEVEL".
Parsed<Compression> parseCompression(const QString& text);
// A device pixel ratio above 0 and up to 16 ("2", "1.5", "1,5").
Parsed<double> parseDevicePixelRatio(const QString& text);
// A viewport width in CSS pixels, 1 to 100000.
Parsed<int> parseViewportWidth(const QString& text);
// "1.1" or "2" (also "http/1.1", "h2").
Parsed<HttpVersion> parseHttpVersion(const QString& text);

QString sortName(ReportSort sort);
