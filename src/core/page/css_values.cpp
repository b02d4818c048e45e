/*
 * Reads the CSS values that decide what a page fetches and which font face it uses.
 * componentValues splits a value into top-level parts and commaGroups splits those at commas.
 * Small readers then interpret single parts, with strings and url() decoded through cssReferences.
 * chooseImageSetCandidate and firstFontSource each pick one URL from a list. The font parsers turn
 * text into weight and style ranges, and matchFontFace ranks faces by styleDistance first, then
 * weightDistance. supportedImageType and supportedMediaType answer from fixed lists of type
 * essences and codec families.
 */
#include "core/page/css_values.h"

#include "core/page/css_references.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A value split into its top-level parts: words, strings with their quotes, and functions or
// parenthesised blocks with what they hold. Commas are parts of their own.
QList<QByteArray> componentValues(QByteArrayView text)
{
    // For `url(a.png) 2x, "b" type('image/png')` the parts are "url(a.png)", "2x", ",", "\"b\""
    // and "type('image/png')". A "/" is a part of its own as well.
    QList<QByteArray> parts;
    qsizetype at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (isSpace(c)) {
            ++at;
            continue;
        }
        // Comments between parts are dropped; one inside a function's parentheses stays in that
        // part's text.
        if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
            const qsizetype end = QByteArrayView(text).indexOf("*/", at + 2);
            at = end < 0 ? text.size() : end + 2;
            continue;
        }
        const qsizetype start = at;
        if (c == ',' || c == '/') {
            ++at;
        } else if (c == '"' || c == '\'') {
            ++at;
            while (at < text.size() && text[at] != c)
                at += text[at] == '\\' ? 2 : 1;
            at = std::min(at + 1, text.size());
        } else {
            int depth = 0;
            char quote = 0;
            while (at < text.size()) {
                const char d = text[at];
                if (quote) {
                    if (d == '\\')
                        ++at;
                    else if (d == quote)
                        quote = 0;
                } else if (d == '"' || d == '\'') {
                    quote = d;
                } else if (d == '(') {
                    ++depth;
                } else if (d == ')') {
                    // A ')' with nothing open ends the part without being taken; the step below
                    // then makes it a one-character part, so the loop always advances.
                    if (depth == 0)
                        break;
                    // The part ends just after the ')' that closes its first group, so "f(a)b"
                    // gives "f(a)" and "b".
                    if (--depth == 0) {
                        ++at;
                        break;
                    }
                } else if (depth == 0 &&
                           (isSpace(d) || d == ',' || d == '/' || d == '"' || d == '\'')) {
                    break;
                }
                ++at;
            }
            if (at == start)
                ++at;
        }
        // An escape at the very end can move `at` past the text, so the length is clamped.
        parts.append(text.sliced(start, std::min(at, text.size()) - start).toByteArray());
    }
    return parts;
}

// The parts between top-level commas.
QList<QList<QByteArray>> commaGroups(const QList<QByteArray>& parts)
{
    // Starts with one empty group, so an empty input gives one empty group and "a,,b" gives an
    // empty middle group; callers check for empty groups.
    QList<QList<QByteArray>> groups(1);
    for (const QByteArray& part : parts) {
        if (part == ",")
            groups.append(QList<QByteArray>());
        else
            groups.last().append(part);
    }
    return groups;
}

// "name(…)": the name in lower case, and what stands inside.
bool splitFunction(const QByteArray& part, QByteArray& name, QByteArray& inside)
{
    // Needs a name before '(' and a final ')', so "(a)" and "url(a" fail. The first '(' is used:
    // "f(g(x))" gives the name "f" and "g(x)" inside.
    const qsizetype open = part.indexOf('(');
    if (open <= 0 || !part.endsWith(')'))
        return false;
    name = part.left(open).toLower();
    inside = part.mid(open + 1, part.size() - open - 2);
    return true;
}

// A quoted string, unescaped the way url("…") is read.
std::optional<QByteArray> stringValue(const QByteArray& part)
{
    if (part.size() < 2 || (part[0] != '"' && part[0] != '\''))
        return std::nullopt;
    // The string is wrapped as url("…") in a one-declaration block and read by cssReferences, so
    // its escapes are decoded exactly as in url(). Anything that does not yield exactly one
    // reference is rejected.
    const std::vector<CssReference> references = cssReferences("a{b:url(" + part + ")}", true);
    if (references.size() != 1)
        return std::nullopt;
    return references.front().url;
}

std::optional<QByteArray> urlValue(const QByteArray& part)
{
    QByteArray name;
    QByteArray inside;
    if (!splitFunction(part, name, inside) || name != "url")
        return std::nullopt;
    // The url() part goes through cssReferences the same way, so its escapes are decoded and a
    // malformed one gives no single reference.
    const std::vector<CssReference> references = cssReferences("a{b:" + part + "}", true);
    if (references.size() != 1)
        return std::nullopt;
    return references.front().url;
}

// A number with a unit, the unit in lower case.
bool dimension(const QByteArray& part, double& value, QByteArray& unit)
{
    qsizetype split = 0;
    while (split < part.size() &&
           (std::isdigit(static_cast<unsigned char>(part[split])) || part[split] == '.' ||
            part[split] == '+' || part[split] == '-' ||
            (split > 0 && (part[split] == 'e' || part[split] == 'E') && split + 1 < part.size() &&
             std::isdigit(static_cast<unsigned char>(part[split + 1])))))
        ++split;
    if (split == 0)
        return false;
    bool ok = false;
    value = part.left(split).toDouble(&ok);
    unit = part.mid(split).toLower();
    return ok;
}

std::optional<double> plainNumber(const QByteArray& part)
{
    double value = 0.0;
    QByteArray unit;
    // No unit is allowed: "400" gives 400 and "400px" gives nothing.
    if (!dimension(part, value, unit) || !unit.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<double> angleDegrees(const QByteArray& part)
{
    double value = 0.0;
    QByteArray unit;
    if (!dimension(part, value, unit))
        return std::nullopt;
    if (unit == "deg")
        return value;
    // 0.5rad is about 28.6 degrees, 100grad gives 90 and 0.25turn gives 90.
    if (unit == "rad")
        return value * 180.0 / M_PI;
    if (unit == "grad")
        return value * 0.9;
    if (unit == "turn")
        return value * 360.0;
    // A unitless number is an angle only when it is zero.
    if (unit.isEmpty() && value == 0.0)
        return 0.0;
    return std::nullopt;
}

QByteArray essenceOf(QByteArrayView type, QByteArray* parameters = nullptr)
{
    // "Video/MP4; codecs=avc1" gives the essence "video/mp4" and the parameters " codecs=avc1",
    // both in lower case and the parameters untrimmed.
    QByteArray text = type.toByteArray().toLower();
    const qsizetype semicolon = text.indexOf(';');
    if (parameters)
        *parameters = semicolon < 0 ? QByteArray() : text.mid(semicolon + 1);
    return (semicolon < 0 ? text : text.left(semicolon)).trimmed();
}

bool oneOf(const QByteArray& value, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return value == name; });
}

} // namespace

bool supportedImageType(QByteArrayView type)
{
    // An empty type counts as supported, and parameters are ignored.
    const QByteArray essence = essenceOf(type);
    // Blink's mime_util; the list read from Debian's Chromium 156, which takes JPEG XL again.
    return essence.isEmpty() ||
           oneOf(essence,
                 {"image/png", "image/x-png", "image/apng", "image/jpeg", "image/jpg",
                  "image/pjpeg", "image/gif", "image/webp", "image/avif", "image/jxl",
                  "image/svg+xml", "image/bmp", "image/x-icon", "image/vnd.microsoft.icon"});
}

bool supportedMediaType(QByteArrayView type)
{
    QByteArray parameters;
    const QByteArray essence = essenceOf(type, &parameters);
    // An empty type is accepted.
    if (essence.isEmpty())
        return true;
    // canPlayType() in Debian's Chromium 156 answers "maybe" or "probably" for these.
    if (!oneOf(essence,
               {"video/mp4", "video/webm", "video/ogg", "video/x-matroska", "video/3gpp",
                "audio/mpeg", "audio/mp3", "audio/mp4", "audio/x-m4a", "audio/aac", "audio/ogg",
                "audio/webm", "audio/wav", "audio/x-wav", "audio/flac", "application/ogg",
                "application/x-mpegurl", "application/vnd.apple.mpegurl"}))
        return false;
    // Only a codecs parameter narrows the answer; without one, a listed essence is enough.
    const qsizetype codecsAt = parameters.indexOf("codecs=");
    if (codecsAt < 0)
        return true;
    QByteArray codecs = parameters.mid(codecsAt + 7);
    // A quoted list ends at the next quote, an unquoted one at the next ';'. For
    // codecs="avc1.42e01e, mp4a.40.2" the families are "avc1" and "mp4a".
    if (codecs.startsWith('"'))
        codecs = codecs.mid(1, codecs.indexOf('"', 1) - 1);
    else
        codecs = codecs.left(codecs.indexOf(';') < 0 ? codecs.size() : codecs.indexOf(';'));
    // Without HEVC, as Debian builds it; an unknown codec is not played.
    for (QByteArray codec : codecs.split(',')) {
        codec = codec.trimmed();
        // The family is the text before the first '.'. Every codec's family must be in the list,
        // or the whole type is refused.
        const QByteArray family =
            codec.left(codec.indexOf('.') < 0 ? codec.size() : codec.indexOf('.'));
        if (!oneOf(family, {"avc1", "avc3", "mp4a", "vp8", "vp9", "vp09", "av01", "opus", "vorbis",
                            "flac", "mp3", "theora", "1"}))
            return false;
    }
    return true;
}

std::optional<QByteArray> chooseImageSetCandidate(QByteArrayView arguments,
                                                  const ScreenModel& screen)
{
    // One candidate, with its density in dppx, which is 1 unless the option gives one.
    struct Option
    {
        std::optional<QByteArray> url; // none for a gradient
        double resolution = 1.0;
    };
    std::vector<Option> options;
    for (const QList<QByteArray>& group : commaGroups(componentValues(arguments))) {
        // An empty group, as from a trailing comma, makes the whole image-set() invalid.
        if (group.isEmpty())
            return std::nullopt;
        Option option;
        // The image must be a url(), a bare string or a gradient function; anything else
        // invalidates the whole value.
        if (const std::optional<QByteArray> url = urlValue(group[0]))
            option.url = url;
        else if (const std::optional<QByteArray> string = stringValue(group[0]))
            option.url = string;
        else if (!group[0].toLower().contains("gradient("))
            return std::nullopt;
        bool hasResolution = false;
        bool hasType = false;
        bool supported = true;
        for (qsizetype i = 1; i < group.size(); ++i) {
            QByteArray name;
            QByteArray inside;
            double value = 0.0;
            QByteArray unit;
            // type() and a resolution may each appear once, in either order. A second one falls to
            // the invalid branch.
            if (!hasType && splitFunction(group[i], name, inside) && name == "type") {
                const std::optional<QByteArray> type = stringValue(inside.trimmed());
                if (!type)
                    return std::nullopt;
                hasType = true;
                // An unsupported type keeps this option out of the list without invalidating the
                // value.
                supported = supportedImageType(*type);
            } else if (!hasResolution && dimension(group[i], value, unit) && value >= 0 &&
                       (unit == "x" || unit == "dppx" || unit == "dpi" || unit == "dpcm")) {
                hasResolution = true;
                // dpi and dpcm are converted to dppx at 96 dpi: 192dpi gives 2, and 96dpcm gives
                // 96 × 2.54 / 96 = 2.54.
                option.resolution = unit == "dpi"    ? value / 96.0
                                    : unit == "dpcm" ? value * 2.54 / 96.0
                                                     : value;
            } else {
                return std::nullopt; // one option Chromium cannot read drops the whole value
            }
        }
        if (supported)
            options.push_back(std::move(option));
    }
    // css_image_set_value.cc: a stable sort by resolution, then the first that is dense enough.
    std::stable_sort(options.begin(), options.end(),
                     [](const Option& a, const Option& b) { return a.resolution < b.resolution; });
    if (options.empty())
        return std::nullopt;
    // Both sides are compared as float. With options at 1x and 2x, a ratio of 1.5 picks 2x; a
    // ratio of 3 finds none dense enough and falls back to the densest, 2x. The stable sort makes
    // the option written first win among equal densities.
    const float screenDensity = float(screen.devicePixelRatio);
    for (const Option& option : options) {
        // When the chosen option is a gradient, the result is empty, the same as for an invalid
        // value.
        if (float(option.resolution) >= screenDensity)
            return option.url;
    }
    return options.back().url;
}

std::optional<QByteArray> firstFontSource(QByteArrayView src)
{
    // Blink's css_font_face_src_value.cc and FontFormatCheck, checked in Chromium 156.
    for (const QList<QByteArray>& entry : commaGroups(componentValues(src))) {
        // Entries are tried in order and the first usable url() wins; an empty entry is skipped.
        if (entry.isEmpty())
            continue;
        const std::optional<QByteArray> url = urlValue(entry[0]);
        if (!url)
            continue; // local() or something unreadable
        bool readable = true;
        bool supported = true;
        bool hasFormat = false;
        bool hasTech = false;
        // After the URL, only format() and then tech() may follow, each at most once. Anything
        // else, including format() after tech(), makes the entry unreadable, and it is skipped
        // rather than failing the list.
        for (qsizetype i = 1; i < entry.size() && readable; ++i) {
            QByteArray name;
            QByteArray inside;
            if (!splitFunction(entry[i], name, inside)) {
                readable = false;
            } else if (name == "format" && !hasFormat && !hasTech) {
                hasFormat = true;
                const QList<QByteArray> formats = componentValues(inside);
                // format() must hold a single string or word; "format("woff", "woff2")" gives
                // three parts and is unreadable.
                if (formats.size() != 1) {
                    readable = false;
                    break;
                }
                // A quoted format is unescaped and a bare word is used as it is; both are compared
                // in lower case.
                QByteArray format = stringValue(formats[0]).value_or(formats[0]).toLower();
                supported =
                    supported && oneOf(format, {"woff", "woff2", "truetype", "opentype",
                                                "collection", "woff-variations", "woff2-variations",
                                                "truetype-variations", "opentype-variations"});
            } else if (name == "tech" && !hasTech) {
                hasTech = true;
                // Each comma-separated tech must be one known keyword. An unknown one makes the
                // entry unreadable, while one from the second list only makes it unsupported.
                for (const QList<QByteArray>& tech : commaGroups(componentValues(inside))) {
                    if (tech.size() != 1) {
                        readable = false;
                        break;
                    }
                    const QByteArray value = tech[0].toLower();
                    if (!oneOf(value,
                               {"features-opentype", "features-aat", "color-colrv0", "color-colrv1",
                                "color-sbix", "color-cbdt", "variations", "palettes",
                                "features-graphite", "color-svg", "incremental"}))
                        readable = false;
                    else if (oneOf(value, {"features-graphite", "color-svg", "incremental"}))
                        supported = false;
                }
            } else {
                readable = false;
            }
        }
        if (!readable || !supported)
            continue;
        // Old IE's EOT files are also passed over without a format().
        const QByteArray lower = url->toLower();
        if (!hasFormat && (lower.endsWith(".eot") || lower.endsWith(".eotz")))
            continue;
        return *url;
    }
    return std::nullopt;
}

std::optional<std::vector<CodePointRange>> parseUnicodeRange(QByteArrayView value)
{
    std::vector<CodePointRange> ranges;
    // Any malformed piece returns nothing, so one bad piece drops the whole descriptor.
    for (QByteArrayView piece : QByteArray(value.toByteArray()).split(',')) {
        const QByteArray text = piece.toByteArray().trimmed().toUpper();
        // The text is upper-cased first, so "u+" is accepted, and at least one character must
        // follow the prefix.
        if (!text.startsWith("U+") || text.size() < 3)
            return std::nullopt;
        const QByteArray body = text.mid(2);
        const qsizetype dash = body.indexOf('-');
        // Accepts one to six hex digits and refuses a '+' among them.
        const auto hex = [](const QByteArray& digits) -> std::optional<char32_t> {
            bool ok = false;
            const uint number = digits.toUInt(&ok, 16);
            if (!ok || digits.isEmpty() || digits.size() > 6 || digits.contains('+'))
                return std::nullopt;
            return char32_t(number);
        };
        CodePointRange range;
        // "U+0025-00FF" gives 0x25 to 0xFF.
        if (dash >= 0) {
            const auto first = hex(body.left(dash));
            const auto last = hex(body.mid(dash + 1));
            if (!first || !last)
                return std::nullopt;
            range = {*first, *last};
        } else if (body.contains('?')) {
            const qsizetype wild = body.indexOf('?');
            if (body.size() > 6 || body.mid(wild).count('?') != body.size() - wild)
                return std::nullopt;
            const auto low = hex(body.left(wild) + QByteArray(body.size() - wild, '0'));
            const auto high = hex(body.left(wild) + QByteArray(body.size() - wild, 'F'));
            if (wild > 0 && !hex(body.left(wild)))
                return std::nullopt;
            range = {low.value_or(0), high.value_or(0xFFFFFF)};
        } else {
            const auto single = hex(body);
            if (!single)
                return std::nullopt;
            range = {*single, *single};
        }
        // A range past the last code point is clamped; one upside down drops the descriptor.
        if (range.first > range.last || range.first > 0x10FFFF)
            return std::nullopt;
        range.last = std::min<char32_t>(range.last, 0x10FFFF);
        ranges.push_back(range);
    }
    return ranges;
}

bool unicodeRangeCovers(QByteArrayView unicodeRange, QStringView text)
{
    // A missing or malformed descriptor counts as covering everything. Otherwise the text is
    // covered as soon as any one of its code points falls in any range, so empty text is covered
    // by nothing.
    const std::optional<std::vector<CodePointRange>> ranges = parseUnicodeRange(unicodeRange);
    if (!ranges || ranges->empty())
        return true;
    for (const char32_t code : text.toUcs4()) {
        for (const CodePointRange& range : *ranges) {
            if (code >= range.first && code <= range.last)
                return true;
        }
    }
    return false;
}

namespace {

// "normal" and "bold" map to 400 and 700; a number must lie between 1 and 1000 inclusive.
std::optional<double> absoluteWeight(const QByteArray& part)
{
    const QByteArray word = part.toLower();
    if (word == "normal")
        return 400.0;
    if (word == "bold")
        return 700.0;
    const std::optional<double> number = plainNumber(part);
    if (number && *number >= 1.0 && *number <= 1000.0)
        return number;
    return std::nullopt;
}

// rangeAllowed lets a descriptor give oblique two angles, while a property value takes at most
// one. Oblique without an angle gets 14 degrees. Two angles are put in order, so "oblique 30deg
// 10deg" gives 10 to 30, and an angle beyond ±90 degrees fails.
std::optional<FontStyleRange> styleFrom(const QList<QByteArray>& parts, bool rangeAllowed)
{
    if (parts.isEmpty())
        return std::nullopt;
    const QByteArray word = parts[0].toLower();
    if (parts.size() == 1 && word == "normal")
        return FontStyleRange{};
    if (parts.size() == 1 && word == "italic")
        return FontStyleRange{FontSlant::Italic, 0.0, 0.0};
    if (word != "oblique" || parts.size() > (rangeAllowed ? 3 : 2))
        return std::nullopt;
    FontStyleRange style{FontSlant::Oblique, 14.0, 14.0};
    if (parts.size() >= 2) {
        const std::optional<double> first = angleDegrees(parts[1]);
        const std::optional<double> second = parts.size() == 3 ? angleDegrees(parts[2]) : first;
        if (!first || !second || std::abs(*first) > 90.0 || std::abs(*second) > 90.0)
            return std::nullopt;
        style.minAngle = std::min(*first, *second);
        style.maxAngle = std::max(*first, *second);
    }
    return style;
}

} // namespace

std::optional<FontWeightRange> parseFontWeightDescriptor(QByteArrayView value)
{
    const QList<QByteArray> parts = componentValues(value);
    if (parts.size() == 1 && parts[0].toLower() == "auto")
        return FontWeightRange{};
    // One or two weights in either order: "700 300" gives 300 to 700, and "400" alone gives 400 to
    // 400.
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;
    const std::optional<double> first = absoluteWeight(parts[0]);
    const std::optional<double> second = parts.size() == 2 ? absoluteWeight(parts[1]) : first;
    if (!first || !second)
        return std::nullopt;
    return FontWeightRange{std::min(*first, *second), std::max(*first, *second)};
}

std::optional<FontStyleRange> parseFontStyleDescriptor(QByteArrayView value)
{
    const QList<QByteArray> parts = componentValues(value);
    if (parts.size() == 1 && parts[0].toLower() == "auto")
        return FontStyleRange{};
    return styleFrom(parts, true);
}

std::optional<FontStyleRange> parseFontStyleValue(QByteArrayView value)
{
    return styleFrom(componentValues(value), false);
}

std::optional<double> parseFontWeightValue(QByteArrayView value, double parentWeight)
{
    const QList<QByteArray> parts = componentValues(value);
    if (parts.size() != 1)
        return std::nullopt;
    const QByteArray word = parts[0].toLower();
    // The table of CSS Fonts 4 for relative weights.
    if (word == "bolder")
        return parentWeight < 350   ? 400.0
               : parentWeight < 550 ? 700.0
                                    : std::max(900.0, parentWeight);
    // With a parent weight of 400, "bolder" gives 700; with 600 it gives 900, and with 950 it
    // stays 950. "lighter" with 600 gives 400, and with 50 it stays 50.
    if (word == "lighter")
        return parentWeight < 100   ? parentWeight
               : parentWeight < 550 ? 100.0
               : parentWeight < 750 ? 400.0
                                    : 700.0;
    return absoluteWeight(parts[0]);
}

std::optional<QList<QByteArray>> parseFontFamilyList(QByteArrayView value)
{
    QList<QByteArray> families;
    for (const QList<QByteArray>& group : commaGroups(componentValues(value))) {
        if (group.isEmpty())
            return std::nullopt;
        // A quoted name is one family. Unquoted words in a group are joined by single spaces, so
        // "Times   New Roman" gives "Times New Roman".
        if (group.size() == 1 && (group[0].startsWith('"') || group[0].startsWith('\''))) {
            const std::optional<QByteArray> name = stringValue(group[0]);
            if (!name)
                return std::nullopt;
            families.append(*name);
            continue;
        }
        QList<QByteArray> words;
        for (const QByteArray& part : group) {
            // A function, a string among words, a "/" or a word starting with a digit makes the
            // whole list invalid.
            if (part.contains('(') || part.startsWith('"') || part.startsWith('\'') ||
                part == "/" || std::isdigit(static_cast<unsigned char>(part[0])))
                return std::nullopt;
            words.append(part);
        }
        const QByteArray lower = words.join(' ').toLower();
        // CSS-wide keywords cannot name a family; a lone generic is the generic.
        if (words.size() == 1 &&
            oneOf(lower, {"inherit", "initial", "unset", "default", "revert", "revert-layer"}))
            return std::nullopt;
        // A generic name is lower-cased so it compares as a keyword; other names keep their case.
        if (words.size() == 1 &&
            oneOf(lower, {"serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui",
                          "math", "emoji", "fangsong", "ui-serif", "ui-sans-serif", "ui-monospace",
                          "ui-rounded", "-webkit-body"}))
            families.append(lower);
        else
            families.append(words.join(' '));
    }
    return families;
}

std::optional<FontRequest> parseFontShorthand(QByteArrayView value)
{
    const QList<QByteArray> parts = componentValues(value);
    FontRequest request;
    // A system font keyword gives a request with its defaults and no families.
    if (parts.size() == 1 && oneOf(parts[0].toLower(), {"caption", "icon", "menu", "message-box",
                                                        "small-caption", "status-bar"}))
        return request;
    // Style, variant, weight and stretch in any order before the size, each once; "normal"
    // counts for any of them.
    qsizetype at = 0;
    bool hasStyle = false;
    bool hasWeight = false;
    bool hasVariant = false;
    bool hasStretch = false;
    int normals = 0;
    for (; at < parts.size(); ++at) {
        const QByteArray word = parts[at].toLower();
        if (word == "normal") {
            ++normals;
        } else if (!hasStyle && (word == "italic" || word == "oblique")) {
            hasStyle = true;
            QList<QByteArray> styleParts{word};
            // The next part is taken as the oblique angle when angleDegrees reads it, except the
            // plain text "0", which ends the loop and is read as the size.
            if (word == "oblique" && at + 1 < parts.size() && angleDegrees(parts[at + 1]) &&
                parts[at + 1] != "0")
                styleParts.append(parts[++at]);
            const std::optional<FontStyleRange> style = styleFrom(styleParts, false);
            if (!style)
                return std::nullopt;
            request.style = *style;
        } else if (!hasWeight && (word == "bold" || word == "bolder" || word == "lighter" ||
                                  (plainNumber(word) && at + 1 < parts.size() &&
                                   parts[at + 1] != "/" && absoluteWeight(word)))) {
            hasWeight = true;
            request.weight = parseFontWeightValue(word).value_or(400.0);
        } else if (!hasVariant && word == "small-caps") {
            hasVariant = true;
        } else if (!hasStretch &&
                   oneOf(word, {"ultra-condensed", "extra-condensed", "condensed", "semi-condensed",
                                "semi-expanded", "expanded", "extra-expanded", "ultra-expanded"})) {
            hasStretch = true;
        } else {
            break;
        }
    }
    // At most four parts may come before the size, normals included, so five "normal" in a row
    // fail.
    if (normals + int(hasStyle) + int(hasWeight) + int(hasVariant) + int(hasStretch) > 4)
        return std::nullopt;
    // The size: a length, a percentage or a keyword.
    if (at >= parts.size())
        return std::nullopt;
    const QByteArray size = parts[at].toLower();
    const bool sizeKeyword = oneOf(size, {"xx-small", "x-small", "small", "medium", "large",
                                          "x-large", "xx-large", "xxx-large", "larger", "smaller"});
    const bool sizeFunction = size.startsWith("calc(") || size.startsWith("min(") ||
                              size.startsWith("max(") || size.startsWith("clamp(");
    const bool percentage = size.endsWith('%') && plainNumber(size.chopped(1)).value_or(-1) >= 0;
    // The size must be a keyword, a math function taken unchecked, a non-negative percentage, or a
    // length that cssLengthPixels reads as non-negative on a default ScreenModel.
    if (!sizeKeyword && !sizeFunction && !percentage &&
        cssLengthPixels(size, ScreenModel{}).value_or(-1.0) < 0)
        return std::nullopt;
    ++at;
    // A line height after "/" is skipped unread; a "/" with nothing after it fails.
    if (at < parts.size() && parts[at] == "/") {
        at += 2; // the line height
        if (at > parts.size())
            return std::nullopt;
    }
    // The remaining parts are joined with spaces and read as a family list, which must not be
    // empty.
    QList<QByteArray> rest = parts.mid(at);
    const std::optional<QList<QByteArray>> families = parseFontFamilyList(rest.join(' '));
    if (!families || families->isEmpty())
        return std::nullopt;
    request.families = *families;
    return request;
}

namespace {

// The order of preference of CSS Fonts 4 §5.2 for styles: lower is better.
double styleDistance(const FontStyleRange& face, const FontStyleRange& wanted)
{
    const auto slantRank = [](FontSlant slant, FontSlant wantedSlant) {
        // Each row lists, for the wanted slant indexed by its enum value, the face slants from
        // best to worst. The rank is a slant's position, times 1000, so with angles within ±90 as
        // the parsers keep them, a better slant outweighs any angle gap.
        static const FontSlant orders[3][3] = {
            {FontSlant::Normal, FontSlant::Oblique, FontSlant::Italic},
            {FontSlant::Italic, FontSlant::Oblique, FontSlant::Normal},
            {FontSlant::Oblique, FontSlant::Italic, FontSlant::Normal}};
        const FontSlant* order = orders[int(wantedSlant)];
        return double(std::find(order, order + 3, slant) - order);
    };
    double distance = slantRank(face.slant, wanted.slant) * 1000.0;
    if (face.slant == FontSlant::Oblique && wanted.slant == FontSlant::Oblique) {
        // Only the wanted range's minimum angle is used; a value from parseFontStyleValue has
        // equal ends.
        const double angle = wanted.minAngle;
        if (angle >= face.minAngle && angle <= face.maxAngle)
            return distance;
        // Steeper first, then shallower, for a positive angle; the mirror for a negative one.
        const bool steeper = angle >= 0 ? face.minAngle > angle : face.maxAngle < angle;
        const double gap =
            steeper ? std::abs(angle >= 0 ? face.minAngle - angle : angle - face.maxAngle)
                    : 200.0 + std::abs(angle >= 0 ? angle - face.maxAngle : face.minAngle - angle);
        distance += gap;
    }
    return distance;
}

double weightDistance(const FontWeightRange& face, double wanted)
{
    if (wanted >= face.min && wanted <= face.max)
        return 0.0;
    const bool heavier = face.min > wanted;
    const double gap = heavier ? face.min - wanted : wanted - face.max;
    // Wanting 400: a face at 500 scores 100, one at 300 scores 1000 + 100, and one at 600 scores
    // 2000 + 200, so they rank 500, 300, 600. Wanting 300, a 200 face (100) beats a 400 face
    // (1100); wanting 700, an 800 face (100) beats a 600 face (1100).
    if (wanted >= 400 && wanted <= 500) {
        if (heavier && face.min <= 500)
            return gap;
        if (!heavier)
            return 1000.0 + gap;
        return 2000.0 + gap;
    }
    if (wanted < 400)
        return heavier ? 1000.0 + gap : gap;
    return heavier ? gap : 1000.0 + gap;
}

} // namespace

// No faces give nothing. Style distance decides first, and weight only breaks a tie on style.
// Because of "<=", a face tied on both goes to the later index; on the first pass the face is
// compared with itself and stays.
std::optional<std::size_t> matchFontFace(const std::vector<FontFaceTraits>& faces, double weight,
                                         const FontStyleRange& style)
{
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (!best)
            best = i;
        const double styleNow = styleDistance(faces[i].style, style);
        const double styleBest = styleDistance(faces[*best].style, style);
        if (styleNow < styleBest ||
            (styleNow == styleBest && weightDistance(faces[i].weight, weight) <=
                                          weightDistance(faces[*best].weight, weight)))
            best = i;
    }
    return best;
}
