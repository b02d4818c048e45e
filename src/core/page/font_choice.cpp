/*
 * Works out which @font-face files a browser would fetch to draw a page's text. The apply
 * functions cascade declared values into a FontRequest for each text run. fontFetches groups the
 * rules by family into Face records and merges runs that ask for the same font. It then walks each
 * request's family list, taking the faces font matching picks whose unicode-range covers
 * characters not yet served. Each face is fetched at most once across all requests, in the order
 * the requests first appear.
 */
#include "core/page/font_choice.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace {

// Reaching one of these ends the family walk in fontFetches, so text behind a generic family
// fetches nothing more.
bool isGenericFamily(const QByteArray& family)
{
    static const QSet<QByteArray> generic = {
        "serif",     "sans-serif", "monospace",     "cursive",      "fantasy",
        "system-ui", "ui-serif",   "ui-sans-serif", "ui-monospace", "ui-rounded",
        "emoji",     "math",       "fangsong",      "-webkit-body", "-webkit-pictograph",
    };
    return generic.contains(family);
}

// Of one family's faces, what matching needs and what a chosen face fetches.
struct Face
{
    FontFaceTraits traits;
    std::vector<CodePointRange> ranges; // empty: every character
    QByteArray url;
    std::vector<QByteArray> fallbacks;
    // Copied into FontFetch to say where the rule was declared; stays -1 until faceOf sets it.
    int source = -1;
};

// Every source of a `src` value a browser reads, in its order: the first, then what it would
// fetch after each one failed.
std::vector<QByteArray> readableSources(QByteArrayView src)
{
    // Each entry split out of the value goes through firstFontSource on its own, so an entry it
    // passes over adds nothing; e.g. "url(a.woff2) format(woff2), url(a.eot)" gives only a.woff2.
    std::vector<QByteArray> urls;
    const std::vector<QByteArray> entries = splitSelectorList(src);
    for (std::size_t first = 0; first < entries.size(); ++first) {
        if (std::optional<QByteArray> url = firstFontSource(entries[first]))
            urls.push_back(std::move(*url));
    }
    return urls;
}

Face faceOf(const FontFaceSource& input)
{
    // The first readable source becomes the url and the rest its fallbacks; an empty url means
    // none was readable. Unreadable descriptors fall back to defaults: every character, weight
    // 400, normal style.
    Face face;
    face.source = input.source;
    std::vector<QByteArray> sources = readableSources(input.face->descriptor("src"));
    if (!sources.empty()) {
        face.url = sources.front();
        face.fallbacks.assign(sources.begin() + 1, sources.end());
    }
    face.ranges = parseUnicodeRange(input.face->descriptor("unicode-range"))
                      .value_or(std::vector<CodePointRange>());
    face.traits.weight = parseFontWeightDescriptor(input.face->descriptor("font-weight"))
                             .value_or(FontWeightRange{});
    face.traits.style =
        parseFontStyleDescriptor(input.face->descriptor("font-style")).value_or(FontStyleRange{});
    return face;
}

bool covers(const Face& face, char32_t character)
{
    if (face.ranges.empty())
        return true;
    for (const CodePointRange& range : face.ranges) {
        if (character >= range.first && character <= range.last)
            return true;
    }
    return false;
}

struct Family
{
    std::vector<Face> faces;
    // Kept index for index with faces, because matchFontFace takes a vector of traits and returns
    // an index into it.
    std::vector<FontFaceTraits> traits; // the same faces, as matching takes them
};

// The faces of a family that matching picks: the best face and every other one with the same
// descriptors, since a font split by unicode-range is one font in pieces.
std::vector<const Face*> matchingFaces(const Family& family, const FontRequest& font)
{
    std::vector<const Face*> chosen;
    const std::optional<std::size_t> best = matchFontFace(family.traits, font.weight, font.style);
    if (!best)
        return chosen;
    const FontFaceTraits& wanted = family.traits[*best];
    // Only the weight range and slant are compared, not oblique angles, so every piece with the
    // same descriptors comes back, in declaration order.
    for (const Face& face : family.faces) {
        const FontFaceTraits& traits = face.traits;
        if (traits.weight.min == wanted.weight.min && traits.weight.max == wanted.weight.max &&
            traits.style.slant == wanted.style.slant)
            chosen.push_back(&face);
    }
    return chosen;
}

QByteArray requestKey(const FontRequest& font)
{
    // Weight, slant and the family names as written, e.g. 700 italic with Foo, serif gives "700
    // 1,Foo,serif"; oblique angles are not in the key, and names differing only in case give
    // different keys.
    QByteArray key =
        QByteArray::number(font.weight) + ' ' + QByteArray::number(int(font.style.slant));
    for (const QByteArray& family : font.families)
        key += ',' + family;
    return key;
}

// Characters beyond this many of one font make no difference to which faces it needs.
constexpr int MaxCharactersPerFont = 4096;

} // namespace

FontRequest initialFont()
{
    return FontRequest{{"serif"}, 400.0, {}};
}

void applyFontFamily(QByteArrayView value, FontRequest& font)
{
    const QByteArray keyword = value.trimmed().toByteArray().toLower();
    // font-family inherits, so inherit and unset keep what the text already has; initial and both
    // reverts go back to the default serif.
    if (keyword == "inherit" || keyword == "unset")
        return;
    if (keyword == "initial" || keyword == "revert" || keyword == "revert-layer") {
        font.families = initialFont().families;
        return;
    }
    if (std::optional<QList<QByteArray>> families = parseFontFamilyList(value))
        font.families = std::move(*families);
}

void applyFontWeight(QByteArrayView value, FontRequest& font)
{
    if (value.trimmed().compare("initial", Qt::CaseInsensitive) == 0)
        font.weight = 400.0;
    else if (const std::optional<double> weight = parseFontWeightValue(value, font.weight))
        font.weight = *weight;
}

void applyFontStyle(QByteArrayView value, FontRequest& font)
{
    if (value.trimmed().compare("initial", Qt::CaseInsensitive) == 0)
        font.style = {};
    else if (const std::optional<FontStyleRange> style = parseFontStyleValue(value))
        font.style = *style;
}

void applyFontShorthand(QByteArrayView value, FontRequest& font)
{
    const QByteArray keyword = value.trimmed().toByteArray().toLower();
    if (keyword == "inherit" || keyword == "unset")
        return;
    std::optional<FontRequest> parsed = parseFontShorthand(value);
    if (!parsed)
        return;
    // A system font names no family the page could have declared.
    if (parsed->families.isEmpty())
        parsed->families = {"system-ui"};
    font = std::move(*parsed);
}

std::vector<FontFetch> fontFetches(std::span<const FontFaceSource> faces,
                                   std::span<const TextRun> texts)
{
    std::vector<FontFetch> fetches;
    if (faces.empty())
        return fetches;
    QHash<QByteArray, Family> families;
    for (const FontFaceSource& input : faces) {
        const std::optional<QList<QByteArray>> names =
            parseFontFamilyList(input.face->descriptor("font-family"));
        // Rules naming no family or several are skipped; names are lowercased so Foo and foo share
        // one Family, its faces in declaration order.
        if (!names || names->size() != 1)
            continue;
        Family& family = families[names->front().toLower()];
        family.faces.push_back(faceOf(input));
        family.traits.push_back(family.faces.back().traits);
    }

    // Texts that ask for the same font need its faces once, for all their characters.
    QHash<QByteArray, std::pair<FontRequest, QSet<char32_t>>> wanted;
    std::vector<QByteArray> order;
    for (const TextRun& run : texts) {
        const QByteArray key = requestKey(run.font);
        auto found = wanted.find(key);
        if (found == wanted.end()) {
            found = wanted.insert(key, {run.font, {}});
            order.push_back(key);
        }
        QSet<char32_t>& characters = found->second;
        for (const char32_t character : run.text.toUcs4()) {
            // Once a request holds MaxCharactersPerFont distinct characters, the rest of this run
            // adds nothing; whitespace is never counted.
            if (characters.size() >= MaxCharactersPerFont)
                break;
            if (!QChar::isSpace(character))
                characters.insert(character);
        }
    }

    QSet<const Face*> taken;
    for (const QByteArray& key : order) {
        const auto& [font, characters] = wanted[key];
        // remaining shrinks as faces take characters, so a later family is consulted only for what
        // earlier ones left; e.g. text "aあ" with Foo split into U+0-7F and U+3000-30FF pieces
        // takes both pieces and never reaches the next family.
        QSet<char32_t> remaining = characters;
        for (const QByteArray& name : font.families) {
            const QByteArray family = name.toLower();
            if (remaining.isEmpty() || isGenericFamily(family))
                break;
            const auto found = families.constFind(family);
            if (found == families.cend())
                continue; // not installed here: the next family is tried
            for (const Face* face : matchingFaces(*found, font)) {
                QSet<char32_t> covered;
                for (const char32_t character : remaining) {
                    if (covers(*face, character))
                        covered.insert(character);
                }
                if (covered.isEmpty())
                    continue;
                // A face without a url still takes the characters it covers, so no later family
                // serves them.
                remaining.subtract(covered);
                // taken spans all requests, so a face several fonts need is fetched once, at the
                // first request that reaches it.
                if (!taken.contains(face) && !face->url.isEmpty()) {
                    taken.insert(face);
                    fetches.push_back({face->url, face->source, face->fallbacks});
                }
            }
        }
    }
    return fetches;
}
