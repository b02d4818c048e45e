/*
 * Picks which URL of an image's srcset to load on a given screen model, and tells whether a source
 * type is accepted. parseSrcset cuts the attribute into candidates, and readDescriptors drops any
 * candidate whose "w", "h" or "x" descriptors break the rules. sourceSizePixels turns the sizes
 * attribute into a width by testing each entry's media condition against the screen.
 * chooseSrcsetCandidate uses that width to turn each width descriptor into a density, sorts the
 * candidates and keeps one per density, then returns the first that is dense enough. The helpers
 * share no state.
 */
#include "core/page/srcset_choice.h"

#include "core/page/css_values.h"

#include <QList>

#include <algorithm>
#include <vector>

// The candidates, their descriptors and the choice follow Blink's html_srcset_parser.cc; the
// source size follows sizes_attribute_parser.cc.

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A URL without descriptors stays at density 1, i.e. 1x. Width stays 0 unless a "w" was read, and
// later code tells width candidates from density ones by that 0.
struct Candidate
{
    QByteArray url;
    float density = 1.0f;
    int width = 0;
    bool isFallback = false;
};

// A width or height descriptor: ASCII digits only, above zero.
std::optional<int> descriptorInteger(QByteArrayView digits)
{
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    // toInt fails on overflow, so a width too large for int is rejected. "0" passes the digit
    // check but is refused by the value test.
    const int value = digits.toByteArray().toInt(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

// A density as HTML's floating-point numbers are written: no "+", no trailing ".".
std::optional<float> descriptorDensity(QByteArrayView number)
{
    // For example, "1.5" and ".5" pass, while "+2" and "2." are refused here. "-1" gets past the
    // first-character test but is refused below as negative.
    if (number.isEmpty() || number.front() == '+' || number.back() == '.')
        return std::nullopt;
    const char first = number.front();
    if (!(first >= '0' && first <= '9') && first != '-' && first != '.')
        return std::nullopt;
    bool ok = false;
    const double value = number.toByteArray().toDouble(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return float(value);
}

// A candidate's descriptors; false drops the candidate. One "w" or one "x"; "h" only beside a
// "w", and its value is not used.
bool readDescriptors(const QList<QByteArray>& descriptors, Candidate& candidate)
{
    bool hasDensity = false;
    bool hasHeight = false;
    for (const QByteArray& descriptor : descriptors) {
        // Descriptors are appended only when non-empty, so back() always has a character.
        // chopped(1) strips that letter, so "640w" leaves "640".
        const char last = descriptor.back();
        const QByteArrayView number = QByteArrayView(descriptor).chopped(1);
        if (last == 'w') {
            const std::optional<int> width = descriptorInteger(number);
            // A second "w", or a "w" after an "x", drops the whole candidate rather than just this
            // descriptor.
            if (hasDensity || candidate.width > 0 || !width)
                return false;
            candidate.width = *width;
        } else if (last == 'h') {
            if (hasDensity || hasHeight || !descriptorInteger(number))
                return false;
            hasHeight = true;
        } else if (last == 'x') {
            const std::optional<float> density = descriptorDensity(number);
            if (hasDensity || hasHeight || candidate.width > 0 || !density)
                return false;
            hasDensity = true;
            candidate.density = *density;
        } else {
            return false;
        }
    }
    // An "h" with no "w", as in "a.png 100h", drops the candidate.
    return !hasHeight || candidate.width > 0;
}

// The srcset grammar: a URL (commas at its end belong to the list), then descriptors up to the
// next comma outside parentheses.
std::vector<Candidate> parseSrcset(QByteArrayView text)
{
    std::vector<Candidate> candidates;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && (isWhitespace(text[at]) || text[at] == ','))
            ++at;
        if (at >= text.size())
            break;
        const qsizetype urlStart = at;
        while (at < text.size() && !isWhitespace(text[at]))
            ++at;
        QByteArrayView url = text.sliced(urlStart, at - urlStart);
        QList<QByteArray> descriptors;
        // In "a.png, b.png 2x" the first token is "a.png,", so a.png gets no descriptors and
        // counts as 1x. Parsing then resumes at the following space.
        if (url.endsWith(',')) {
            while (url.endsWith(','))
                url.chop(1);
        } else {
            QByteArray current;
            bool inParentheses = false;
            while (at < text.size()) {
                // Inside parentheses, commas and whitespace stay in the current descriptor, so a
                // comma there does not end the candidate.
                const char c = text[at++];
                if (inParentheses) {
                    current.append(c);
                    inParentheses = c != ')';
                    continue;
                }
                if (c == ',')
                    break;
                if (isWhitespace(c)) {
                    if (!current.isEmpty())
                        descriptors.append(current);
                    current.clear();
                } else {
                    current.append(c);
                    inParentheses = c == '(';
                }
            }
            if (!current.isEmpty())
                descriptors.append(current);
        }
        Candidate candidate{url.toByteArray(), 1.0f, 0, false};
        if (!url.isEmpty() && readDescriptors(descriptors, candidate))
            candidates.push_back(std::move(candidate));
    }
    return candidates;
}

// The last component value of a `sizes` entry: a token or a function with its arguments.
qsizetype lastComponentStart(QByteArrayView entry)
{
    // Example: for "(max-width: 600px) 50vw" the backward scan stops at the space and returns the
    // start of "50vw". For "calc(50vw - 10px)" it first walks back to the matching "(" and then
    // over "calc".
    qsizetype at = entry.size();
    if (at > 0 && entry[at - 1] == ')') {
        int depth = 0;
        while (at > 0) {
            const char c = entry[--at];
            if (c == ')')
                ++depth;
            else if (c == '(' && --depth == 0)
                break;
        }
    }
    while (at > 0 && !isWhitespace(entry[at - 1]) && entry[at - 1] != ')' && entry[at - 1] != '(')
        --at;
    return at;
}

// Commas inside parentheses do not split, and a stray ")" at depth 0 never drives depth below
// zero. The result always holds at least one piece, possibly empty.
std::vector<QByteArrayView> splitTopLevelCommas(QByteArrayView text)
{
    std::vector<QByteArrayView> pieces;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && depth > 0)
            --depth;
        else if (text[i] == ',' && depth == 0) {
            pieces.push_back(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.sliced(start));
    return pieces;
}

} // namespace

double sourceSizePixels(QByteArrayView sizes, const ScreenModel& screen)
{
    for (QByteArrayView entry : splitTopLevelCommas(sizes)) {
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        const qsizetype split = lastComponentStart(entry);
        const std::optional<double> length = cssLengthPixels(entry.sliced(split), screen);
        // An entry whose last value is not a usable length, or is negative, is skipped, and the
        // next entry gets its chance.
        if (!length || *length < 0)
            continue;
        const QByteArrayView condition = entry.first(split).trimmed();
        // An entry without a condition matches at once. A condition whose result is unknown counts
        // as not matching.
        if (condition.isEmpty() || mediaConditionMatches(condition, screen).value_or(false))
            return *length;
    }
    return screen.viewportWidth;
}

std::optional<QByteArray> chooseSrcsetCandidate(QByteArrayView srcset, const ScreenModel& screen,
                                                QByteArrayView fallback, QByteArrayView sizes)
{
    std::vector<Candidate> candidates = parseSrcset(srcset);
    const QByteArray fallbackUrl = fallback.toByteArray().trimmed();
    // The fallback goes after the written candidates, so the stable sort lets a written candidate
    // of equal density win.
    if (!fallbackUrl.isEmpty())
        candidates.push_back({fallbackUrl, 1.0f, 0, true});
    if (candidates.empty())
        return std::nullopt;

    const float sourceSize = float(sourceSizePixels(sizes, screen));
    bool ignoreFallback = false;
    for (Candidate& candidate : candidates) {
        if (candidate.width > 0) {
            // Example: "640w" with a source size of 320 gives density 2.0.
            candidate.density = float(candidate.width) / sourceSize;
            ignoreFallback = true;
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.density < b.density; });
    // Of equal densities the first written stays; the fallback gives way to any width, but
    // still shadows a later candidate of its density, as in Blink.
    std::vector<const Candidate*> distinct;
    // Densities are never negative, so the starting value of -1 cannot equal the first candidate's
    // density.
    float previousDensity = -1.0f;
    for (const Candidate& candidate : candidates) {
        if (candidate.density != previousDensity && !(ignoreFallback && candidate.isFallback))
            distinct.push_back(&candidate);
        previousDensity = candidate.density;
    }
    if (distinct.empty())
        return std::nullopt;
    // Chromium 156 picks as for image-set(): the first at least as dense as the screen.
    const float screenDensity = float(screen.devicePixelRatio);
    // Example: with densities 1, 2 and 3 and a device pixel ratio of 1.5, the 2x URL is returned.
    // A ratio of 4 matches none and falls through to the densest.
    for (const Candidate* candidate : distinct) {
        if (candidate->density >= screenDensity)
            return candidate->url;
    }
    return distinct.back()->url;
}

bool supportedSourceType(QByteArrayView type)
{
    const QByteArray text = type.toByteArray().trimmed().toLower();
    // The type is trimmed and lower-cased first. An empty type and any "image/" type go to the
    // image check, and everything else goes to the media check.
    return text.startsWith("image/") || text.isEmpty() ? supportedImageType(text)
                                                       : supportedMediaType(text);
}
