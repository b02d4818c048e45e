#pragma once

#include "core/page/media_query.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringView>

#include <optional>
#include <vector>

// The URL an image-set() or -webkit-image-set() fetches, given what stands between its
// parentheses: options with an unsupported type("…") drop out, the rest sorted by resolution
// (none written is 1x), the first at least as dense as the screen wins, else the densest, and
// of equal resolutions the first written. Nothing when the set cannot be read, nothing is left,
// or the winner is a gradient.
std::optional<QByteArray> chooseImageSetCandidate(QByteArrayView arguments,
                                                  const ScreenModel& screen);

// The first URL of an @font-face `src` value Chromium fetches: local() fonts count as not
// installed; entries whose format() or tech() Chromium does not take (embedded-opentype, svg,
// color-svg, incremental, …) and a URL without format() that ends in ".eot" are passed over;
// an entry it cannot read is passed over too.
std::optional<QByteArray> firstFontSource(QByteArrayView src);

// One range of code points, both ends included.
struct CodePointRange
{
    char32_t first = 0;
    char32_t last = 0x10FFFF;
};

// A `unicode-range` value ("U+0-7F, U+4??"); nullopt when it cannot be read, which leaves the
// face covering everything.
std::optional<std::vector<CodePointRange>> parseUnicodeRange(QByteArrayView value);

// Whether a face with that `unicode-range` serves any character of the text, so that Chromium
// fetches it for that text. An unreadable or empty value covers everything.
bool unicodeRangeCovers(QByteArrayView unicodeRange, QStringView text);

enum class FontSlant { Normal, Italic, Oblique };

// A face's or a request's style: oblique has an angle (or a range of angles on a face).
struct FontStyleRange
{
    FontSlant slant = FontSlant::Normal;
    double minAngle = 0.0;
    double maxAngle = 0.0;
};

struct FontWeightRange
{
    double min = 400.0;
    double max = 400.0;
};

// An @font-face `font-weight` descriptor: "normal", "bold", a number in 1…1000, or two of them
// as a range (swapped when written the wrong way round); "auto" is 400.
std::optional<FontWeightRange> parseFontWeightDescriptor(QByteArrayView value);

// An @font-face `font-style` descriptor: normal, italic, oblique with up to two angles
// (deg, rad, grad, turn; within ±90deg; 14deg when none is written).
std::optional<FontStyleRange> parseFontStyleDescriptor(QByteArrayView value);

// The families of a `font-family` value, unquoted and with spaces in unquoted names made
// single; generic families (serif, sans-serif, …) stay as written in lower case.
std::optional<QList<QByteArray>> parseFontFamilyList(QByteArrayView value);

// What the `font` shorthand asks for; size and line height are read past, not kept.
struct FontRequest
{
    QList<QByteArray> families;
    double weight = 400.0;
    FontStyleRange style;
};

// The `font` shorthand: [style || variant || weight || stretch]? size[/line-height]? family,…;
// nullopt when a declaration like it would be dropped. The system fonts ("caption", "menu", …)
// give no family and the defaults.
std::optional<FontRequest> parseFontShorthand(QByteArrayView value);

// A `font-weight` property value: normal, bold, a number, or bolder/lighter relative to the
// parent's weight.
std::optional<double> parseFontWeightValue(QByteArrayView value, double parentWeight = 400.0);

// A `font-style` property value: normal, italic, oblique [angle].
std::optional<FontStyleRange> parseFontStyleValue(QByteArrayView value);

struct FontFaceTraits
{
    FontWeightRange weight;
    FontStyleRange style;
};

// The face of one family the font matching of CSS Fonts 4 takes for a requested weight and
// style: style first (italic → italic, oblique, normal; oblique → oblique, italic, normal;
// normal → normal, oblique, italic), then weight (a face whose range holds it; else for 400…500
// heavier up to 500, then lighter, then heavier; below 400 lighter first; above 500 heavier
// first). Nothing for no faces; of equal faces the last defined wins, as in Chromium.
std::optional<std::size_t> matchFontFace(const std::vector<FontFaceTraits>& faces, double weight,
                                         const FontStyleRange& style);

// Whether a browser takes a `type` attribute of an image source ("image/webp"), or of a media
// source ("video/mp4; codecs=…"), as Chromium 156 does; an empty type is taken.
bool supportedImageType(QByteArrayView type);
bool supportedMediaType(QByteArrayView type);
