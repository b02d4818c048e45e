#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

enum class ReportSort { Name, Size, Date, Time };
enum class ReportFormat { Text, Csv, Json, Html, Junit, Github };

// What a report run measures with and how it prints; the defaults are the window's first start.
struct ReportSettings
{
    int profile = 4;     // 1 to 12; 0 when a rate is given instead
    QString profileName; // the profile's name as the window shows it; empty with a rate
    double rateBitsPerSecond = 0.0;
    float rateFactor = 0.0f; // bytes per second of the connection, as the window holds it
    int availability = 90;   // percent, 10 to 100
    ReportSort sort = ReportSort::Name;
    bool reverse = false;
    ReportFormat format = ReportFormat::Text;
    std::optional<qint64> budgetSeconds;
    std::optional<qint64> fileBudgetSeconds;

    // The download speed in bytes per second, computed like the window's recalculation.
    float speed() const;
};

// Each reader returns the value or a German message that says what is wrong with the text.
template <typename T> using Parsed = std::variant<T, QString>;

// A profile number (1 to 12) or a profile's name as the window shows it; sets profile,
// profileName, rateBitsPerSecond and rateFactor.
std::optional<QString> applyProfile(ReportSettings& settings, const QString& text);
// Bits per second with an optional suffix k, M or G ("1.6M"); sets the rate in place of a profile.
std::optional<QString> applyRate(ReportSettings& settings, const QString& text);

Parsed<int> parseAvailability(const QString& text);
Parsed<ReportSort> parseSort(const QString& text);
Parsed<ReportFormat> parseFormat(const QString& text);
// "H:MM:SS" with unpadded hours, as the durations are shown; whole seconds.
Parsed<qint64> parseBudget(const QString& option, const QString& text);

QString sortName(ReportSort sort);
