#include "report/report_settings.h"

#include "core/rows/transfer_profiles.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Keeps every download time far inside what a duration text and a sort key can hold.
constexpr double SmallestRate = 1.0;
constexpr double LargestRate = 1e15;
constexpr int MaximumBudgetHourDigits = 9;

} // namespace

float ReportSettings::speed() const
{
    const float availFactor = static_cast<float>(availability / 100.0);
    return rateFactor * availFactor;
}

std::optional<QString> applyProfile(ReportSettings& settings, const QString& text)
{
    const TransferProfileTable& profiles = standardTransferProfiles();
    const QString wanted = text.simplified();
    int number = 0;
    bool isNumber = false;
    const int given = wanted.toInt(&isNumber);
    if (isNumber) {
        if (given < 1 || given > TransferProfileCount)
            return QStringLiteral("Das Profil %1 gibt es nicht; erlaubt sind 1 bis %2.")
                .arg(wanted)
                .arg(TransferProfileCount);
        number = given;
    } else {
        for (int i = 0; i < TransferProfileCount; ++i) {
            if (profiles[std::size_t(i)].Name.compare(wanted, Qt::CaseInsensitive) == 0)
                number = i + 1;
        }
        if (number == 0)
            return QStringLiteral("Ein Profil namens \"%1\" gibt es nicht; \"ladeuhr --help\" "
                                  "nennt alle zwölf.")
                .arg(text);
    }
    const TransferProfile& profile = profiles[std::size_t(number - 1)];
    settings.profile = number;
    settings.profileName = profile.Name;
    settings.rateBitsPerSecond = profile.Rate;
    settings.rateFactor = profile.Rate / 8;
    return std::nullopt;
}

std::optional<QString> applyRate(ReportSettings& settings, const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9]+(?:[.,][0-9]+)?)\\s*([kKMG]?)\\s*(?:bit/s)?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const QString wrong =
        QStringLiteral("Die Rate \"%1\" ist keine Zahl in bit/s wie 64000, 512k, 1.6M oder 1G.")
            .arg(text);
    if (!match.hasMatch())
        return wrong;
    QString digits = match.captured(1);
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double rate = digits.toDouble(&ok);
    if (!ok)
        return wrong;
    const QString suffix = match.captured(2);
    if (suffix.compare(QLatin1String("k"), Qt::CaseInsensitive) == 0)
        rate *= 1e3;
    else if (suffix == QLatin1String("M"))
        rate *= 1e6;
    else if (suffix == QLatin1String("G"))
        rate *= 1e9;
    if (!(rate >= SmallestRate) || rate > LargestRate)
        return QStringLiteral("Die Rate \"%1\" liegt nicht zwischen 1 und 1000000G bit/s.")
            .arg(text);
    settings.profile = 0;
    settings.profileName.clear();
    settings.rateBitsPerSecond = rate;
    settings.rateFactor = static_cast<float>(rate) / 8;
    return std::nullopt;
}

Parsed<int> parseAvailability(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.endsWith(QLatin1Char('%')))
        digits = digits.chopped(1).trimmed();
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok || value < 10 || value > 100)
        return QStringLiteral("Die Verfügbarkeit \"%1\" ist keine ganze Zahl von 10 bis 100.")
            .arg(text);
    return value;
}

Parsed<ReportSort> parseSort(const QString& text)
{
    if (text == QLatin1String("name"))
        return ReportSort::Name;
    if (text == QLatin1String("size"))
        return ReportSort::Size;
    if (text == QLatin1String("date"))
        return ReportSort::Date;
    if (text == QLatin1String("time"))
        return ReportSort::Time;
    return QStringLiteral("Nach \"%1\" kann nicht sortiert werden; möglich sind name, size, "
                          "date und time.")
        .arg(text);
}

Parsed<ReportFormat> parseFormat(const QString& text)
{
    if (text == QLatin1String("text"))
        return ReportFormat::Text;
    if (text == QLatin1String("csv"))
        return ReportFormat::Csv;
    if (text == QLatin1String("json"))
        return ReportFormat::Json;
    if (text == QLatin1String("html"))
        return ReportFormat::Html;
    if (text == QLatin1String("junit"))
        return ReportFormat::Junit;
    if (text == QLatin1String("github"))
        return ReportFormat::Github;
    return QStringLiteral("Das Format \"%1\" gibt es nicht; möglich sind text, csv, json, html, "
                          "junit und github.")
        .arg(text);
}

Parsed<qint64> parseBudget(const QString& option, const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,%1}):([0-5][0-9]):([0-5][0-9])$").arg(MaximumBudgetHourDigits));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return QStringLiteral("Das Budget \"%1\" für %2 ist keine Dauer der Form H:MM:SS, "
                              "zum Beispiel 0:00:30.")
            .arg(text, option);
    return match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
           match.captured(3).toLongLong();
}

QString sortName(ReportSort sort)
{
    switch (sort) {
    case ReportSort::Size:
        return QStringLiteral("size");
    case ReportSort::Date:
        return QStringLiteral("date");
    case ReportSort::Time:
        return QStringLiteral("time");
    default:
        return QStringLiteral("name");
    }
}
