/*
 * Turns the text of command-line options into report settings and option values. The parse
 * functions return either the value or a German message that quotes the text given (Parsed<T>
 * holds one or the other, as parseGrowth's use of std::get_if shows), while applyProfile and
 * applyRate write straight into a ReportSettings and return a message or nullopt. Decimal numbers
 * take a point or a comma. The constants at the top are the upper and lower limits that these
 * checks hold to. sortName maps a sort back to its option word.
 */
#include "report/report_settings.h"

#include "core/format/rounding.h"
#include "core/rows/transfer_profiles.h"
#include "core/transfer/connection_presets.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Keeps every download time far inside what a duration text and a sort key can hold.
constexpr double SmallestRate = 1.0;
// The upper rate limit, in bit/s, is the "1000000G" named in applyRate's message.
constexpr double LargestRate = 1e15;
// With nine hour digits, the largest clock budget is about 3.6e15 ms, well inside a qint64.
constexpr int MaximumBudgetHourDigits = 9;
// This is parseRoundTrip's upper limit of one minute.
constexpr double LargestRoundTripMs = 60000.0;
// Far beyond any web page, and exact in a double.
constexpr double LargestSize = 9007199254740992.0;

// A decimal number with a point or a comma, as a double; nullopt when it is none.
std::optional<double> decimalNumber(QString digits)
{
    // The comma becomes a point so that "1,5" reads as 1.5 in the same way as "1.5".
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // Infinite and NaN results are refused as well, so callers only ever get finite values.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

float ReportSettings::speed() const
{
    return downloadSpeed(rateFactor, availabilityFactor(availability));
}

std::optional<QString> applyProfile(ReportSettings& settings, const QString& text)
{
    const TransferProfileTable& profiles = standardTransferProfiles();
    // simplified() trims the text and folds inner whitespace, so " 3 " is read as "3".
    const QString wanted = text.simplified();
    int number = 0;
    // Digits are a number even where they would not fit one: such a profile is out of range, not
    // a name.
    // Checked by hand: every report applies the default profile, and compiling a pattern for
    // it was a tenth of a small report's start.
    const QStringView magnitude =
        wanted.startsWith(QLatin1Char('+')) || wanted.startsWith(QLatin1Char('-'))
            ? QStringView(wanted).sliced(1)
            : QStringView(wanted);
    // A leading sign is ignored for this test, so "-2" counts as digits and fails the range check
    // below. Likewise "99999999999" fails toInt and is reported as out of range, not looked up as
    // a name.
    const bool digits =
        !magnitude.isEmpty() && std::all_of(magnitude.begin(), magnitude.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (digits) {
        bool fits = false;
        const int given = wanted.toInt(&fits);
        if (!fits || given < 1 || given > TransferProfileCount)
            return QStringLiteral("Das Profil %1 gibt es nicht; erlaubt sind 1 bis %2.")
                .arg(wanted)
                .arg(TransferProfileCount);
        number = given;
    } else {
        // The loop does not stop at the first match, so if two names are equal apart from case,
        // the later profile wins.
        for (int i = 0; i < TransferProfileCount; ++i) {
            if (profiles[std::size_t(i)].Name.compare(wanted, Qt::CaseInsensitive) == 0)
                number = i + 1;
        }
        if (number == 0) {
            // A connection preset sets more than a profile does: round trip, full availability and
            // millisecond texts. Its profile number is 0, which marks it as outside the numbered
            // table.
            if (const ConnectionPreset* preset = findConnectionPreset(wanted)) {
                settings.profile = 0;
                settings.profileName = preset->name;
                settings.rateBitsPerSecond = preset->bitsPerSecond;
                settings.rateFactor = static_cast<float>(preset->bitsPerSecond / 8);
                settings.roundTripMs = preset->roundTripMs;
                settings.availability = 100;
                settings.millisecondTexts = true;
                return std::nullopt;
            }
            return QStringLiteral("Ein Profil namens \"%1\" gibt es nicht; \"ladeuhr "
                                  "--list-profiles\" nennt alle.")
                .arg(text);
        }
    }
    // A numbered profile sets only the number, name and rates. Round trip, availability and
    // millisecond texts keep whatever values they had before.
    const TransferProfile& profile = profiles[std::size_t(number - 1)];
    settings.profile = number;
    settings.profileName = profile.Name;
    settings.rateBitsPerSecond = profile.Rate;
    settings.rateFactor = profile.Rate / 8;
    return std::nullopt;
}

std::optional<QString> applyRate(ReportSettings& settings, const QString& text)
{
    // The pattern takes digits with an optional fraction, an optional k/K/M/G and an optional
    // "bit/s". For example, "1.6M" gives 1.6e6 bit/s and a rateFactor of 200000 bytes per second.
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
    // "k" matches in either case, but "M" and "G" only in upper case. The pattern allows nothing
    // else.
    if (suffix.compare(QLatin1String("k"), Qt::CaseInsensitive) == 0)
        rate *= 1e3;
    else if (suffix == QLatin1String("M"))
        rate *= 1e6;
    else if (suffix == QLatin1String("G"))
        rate *= 1e9;
    // The test is written as !(rate >= SmallestRate) so that NaN fails too. "0.5" is refused,
    // while "1000000G" (1e15) is still allowed.
    if (!(rate >= SmallestRate) || rate > LargestRate)
        return QStringLiteral("Die Rate \"%1\" liegt nicht zwischen 1 und 1000000G bit/s.")
            .arg(text);
    // A rate replaces any profile, so the profile number and name are cleared. Round trip and
    // availability stay as they were.
    settings.profile = 0;
    settings.profileName.clear();
    settings.rateBitsPerSecond = rate;
    settings.rateFactor = static_cast<float>(rate) / 8;
    settings.millisecondTexts = true;
    return std::nullopt;
}

Parsed<int> parseAvailability(const QString& text)
{
    // A trailing percent sign is optional: "85 %" becomes "85", then 85. Only whole numbers from
    // 10 to 100 pass.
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

// Only these four exact, lower-case words are accepted, so ReportSort::Page cannot be chosen
// through this text.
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

// The words must match exactly, in lower case.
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
    if (text == QLatin1String("markdown"))
        return ReportFormat::Markdown;
    return QStringLiteral("Das Format \"%1\" gibt es nicht; möglich sind text, csv, json, html, "
                          "junit, github und markdown.")
        .arg(text);
}

// A percentage of up to six digits and three decimals is taken first; "12,5%" gives 12.5 with the
// flag set. Only otherwise is `amount` called, and its message is passed through unchanged.
Parsed<GrowthLimit> parseGrowth(const QString& text, const std::function<Parsed<qint64>()>& amount)
{
    static const QRegularExpression percent(
        QStringLiteral("^([0-9]{1,6}(?:[.,][0-9]{1,3})?)\\s*%$"));
    const QRegularExpressionMatch match = percent.match(text.trimmed());
    if (match.hasMatch())
        return GrowthLimit{match.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
                           true};
    const Parsed<qint64> given = amount();
    if (const QString* error = std::get_if<QString>(&given))
        return *error;
    return GrowthLimit{double(std::get<qint64>(given)), false};
}

Parsed<qint64> parseBudget(const QString& option, const QString& text)
{
    // The first form is a clock, h:mm:ss with optional thousandths after a comma. For example,
    // "0:00:01,250" gives (0 + 0 + 1) * 1000 + 250 = 1250 ms.
    static const QRegularExpression clock(
        QStringLiteral("^([0-9]{1,%1}):([0-5][0-9]):([0-5][0-9])(?:,([0-9]{1,3}))?$")
            .arg(MaximumBudgetHourDigits));
    static const QRegularExpression seconds(
        QStringLiteral("^([0-9]{1,12})(?:[.,]([0-9]{1,3}))?\\s*s$"));
    static const QRegularExpression milliseconds(QStringLiteral("^([0-9]{1,15})\\s*ms$"));
    const QString given = text.trimmed();
    // The thousandths as written: ",5" is 500 ms.
    const auto thousandths = [](const QString& digits) {
        // The digits are padded on the right, so ",5" becomes "500" and ",25" becomes "250"; no
        // digits at all gives 0.
        return digits.isEmpty() ? 0 : digits.leftJustified(3, QLatin1Char('0')).toLongLong();
    };
    if (const QRegularExpressionMatch match = clock.match(given); match.hasMatch()) {
        return (match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
                match.captured(3).toLongLong()) *
                   1000 +
               thousandths(match.captured(4));
    }
    // Seconds with an optional fraction after a point or comma: "1,5s" gives 1000 + 500 = 1500 ms.
    if (const QRegularExpressionMatch match = seconds.match(given); match.hasMatch())
        return match.captured(1).toLongLong() * 1000 + thousandths(match.captured(2));
    // Plain milliseconds, up to 15 digits: "450ms" gives 450. The three forms cannot match the
    // same text, so their order decides nothing.
    if (const QRegularExpressionMatch match = milliseconds.match(given); match.hasMatch())
        return match.captured(1).toLongLong();
    return QStringLiteral("Das Budget \"%1\" für %2 ist keine Dauer wie 0:00:30, 0:00:01,250, "
                          "1,5s oder 450ms.")
        .arg(text, option);
}

Parsed<qint64> parseSize(const QString& option, const QString& text)
{
    // Units are case-insensitive, and KB and KiB both mean 1024 bytes. "1,5MiB" gives 1.5 *
    // 1048576 = 1572864 bytes.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,20}(?:[.,][0-9]{1,20})?)\\s*(B|KB|KiB|MB|MiB)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    const std::optional<double> number =
        match.hasMatch() ? decimalNumber(match.captured(1)) : std::nullopt;
    if (!number)
        return QStringLiteral("Die Größe \"%1\" für %2 ist keine Zahl von Bytes wie 150000, "
                              "170KB, 1,5MiB oder 900 B.")
            .arg(text, option);
    // An empty unit or "b" leaves the factor at 1.
    const QString unit = match.captured(2).toLower();
    double factor = 1.0;
    if (unit.startsWith(QLatin1Char('k')))
        factor = 1024.0;
    else if (unit.startsWith(QLatin1Char('m')))
        factor = 1048576.0;
    const double size = roundHalfEven(*number * factor);
    // Sizes above LargestSize are refused before the cast, so the conversion to qint64 cannot
    // overflow.
    if (size > LargestSize)
        return QStringLiteral("Die Größe \"%1\" für %2 ist zu groß.").arg(text, option);
    return static_cast<qint64>(size);
}

Parsed<double> parseRoundTrip(const QString& text)
{
    // The pattern has no sign, so values below 0 cannot match. "99999" matches but is refused
    // below as more than 60000.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,5}(?:[.,][0-9]{1,6})?)\\s*(?:ms)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    const std::optional<double> value =
        match.hasMatch() ? decimalNumber(match.captured(1)) : std::nullopt;
    if (!value || *value > LargestRoundTripMs)
        return QStringLiteral("Die Umlaufzeit \"%1\" ist keine Zahl von 0 bis 60000 "
                              "Millisekunden.")
            .arg(text);
    return *value;
}

Parsed<Compression> parseCompression(const QString& text)
{
    // When there is no colon, indexOf gives -1 and left(-1) returns the whole text as the name.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = text.left(colon).trimmed().toLower();
    Compression compression;
    if (name == QLatin1String("gzip"))
        compression.encoding = ContentEncoding::Gzip;
    else if (name == QLatin1String("br"))
        compression.encoding = ContentEncoding::Brotli;
    else if (name == QLatin1String("zstd"))
        compression.encoding = ContentEncoding::Zstd;
    else if (name != QLatin1String("none"))
        return QStringLiteral("Die Kompression \"%1\" gibt es nicht; möglich sind none, gzip, "
                              "br und zstd, wahlweise mit :STUFE.")
            .arg(text);
    // The default level is set first, so "gzip" without a colon keeps it, and so does "none".
    compression.level = defaultLevel(compression.encoding);
    if (colon < 0)
        return compression;
    const int lowest = lowestLevel(compression.encoding);
    const int highest = highestLevel(compression.encoding);
    bool ok = false;
    const int level = text.mid(colon + 1).trimmed().toInt(&ok);
    // "none:" with anything after it is refused here, whether or not the level text is a valid
    // number.
    if (compression.encoding == ContentEncoding::None)
        return QStringLiteral("Die Kompression none hat keine Stufe: \"%1\".").arg(text);
    // The allowed range depends on the encoding and is given by lowestLevel and highestLevel.
    if (!ok || level < lowest || level > highest)
        return QStringLiteral("Die Stufe in \"%1\" gibt es nicht; %2 kennt die Stufen %3 bis %4.")
            .arg(text, QString::fromLatin1(encodingName(compression.encoding)))
            .arg(lowest)
            .arg(highest);
    compression.level = level;
    return compression;
}

Parsed<double> parseDevicePixelRatio(const QString& text)
{
    // A trailing "x" and a decimal comma are allowed: "1,5x" gives 1.5.
    QString digits = text.trimmed();
    if (digits.endsWith(QLatin1Char('x')))
        digits.chop(1);
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // The test !(value > 0.0) refuses zero, negative values and NaN in one check.
    if (!ok || !(value > 0.0) || value > 16.0)
        return QStringLiteral("Das Pixelverhältnis \"%1\" ist keine Zahl über 0 bis 16, "
                              "zum Beispiel 1, 1.5 oder 2.")
            .arg(text);
    return value;
}

Parsed<int> parseViewportWidth(const QString& text)
{
    QString digits = text.trimmed();
    // A trailing "px" is allowed: "1280px" gives 1280.
    if (digits.endsWith(QLatin1String("px")))
        digits.chop(2);
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok || value < 1 || value > 100000)
        return QStringLiteral("Die Breite \"%1\" ist keine ganze Zahl von 1 bis 100000 Pixeln.")
            .arg(text);
    return value;
}

QString sortName(ReportSort sort)
{
    switch (sort) {
    case ReportSort::Page:
        return QStringLiteral("page");
    case ReportSort::Size:
        return QStringLiteral("size");
    case ReportSort::Date:
        return QStringLiteral("date");
    case ReportSort::Time:
        return QStringLiteral("time");
    // Name, and any value not listed above, maps to "name".
    default:
        return QStringLiteral("name");
    }
}

Parsed<HttpVersion> parseHttpVersion(const QString& text)
{
    // Matching ignores case and surrounding whitespace, so "H2" and " HTTP/2 " both mean HTTP/2.
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("1.1") || name == QLatin1String("http/1.1"))
        return HttpVersion::Http11;
    if (name == QLatin1String("2") || name == QLatin1String("h2") ||
        name == QLatin1String("http/2"))
        return HttpVersion::Http2;
    return QStringLiteral("--http kennt 1.1 und 2, nicht '%1'.").arg(text);
}
