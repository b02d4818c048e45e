#include "core/page/srcset_choice.h"

#include <QList>

#include <vector>

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

struct Candidate
{
    QByteArray url;
    double density = 1.0;
    bool hasWidth = false;
};

// The srcset grammar: a URL (commas at its end belong to the list), then descriptors up to the
// next comma outside parentheses.
std::vector<Candidate> parseSrcset(QByteArrayView text, const ScreenModel& screen)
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
        bool descriptorsFollow = true;
        if (url.endsWith(',')) {
            while (url.endsWith(','))
                url.chop(1);
            descriptorsFollow = false;
        }
        QList<QByteArray> descriptors;
        if (descriptorsFollow) {
            QByteArray current;
            int depth = 0;
            while (at < text.size()) {
                const char c = text[at++];
                if (c == '(')
                    ++depth;
                else if (c == ')' && depth > 0)
                    --depth;
                if (c == ',' && depth == 0)
                    break;
                if (isWhitespace(c) && depth == 0) {
                    if (!current.isEmpty())
                        descriptors.append(current);
                    current.clear();
                } else {
                    current.append(c);
                }
            }
            if (!current.isEmpty())
                descriptors.append(current);
        }
        Candidate candidate{url.toByteArray(), 1.0, false};
        bool valid = !url.isEmpty();
        for (const QByteArray& descriptor : descriptors) {
            bool ok = false;
            const double value = descriptor.left(descriptor.size() - 1).toDouble(&ok);
            if (descriptor.endsWith('w') && ok && value > 0 && descriptor.indexOf('.') < 0) {
                candidate.hasWidth = true;
                candidate.density = value / double(screen.viewportWidth);
            } else if (descriptor.endsWith('x') && ok && value >= 0) {
                candidate.density = value;
            } else if (!descriptor.endsWith('h')) {
                valid = false; // an unknown descriptor makes the candidate invalid
            }
        }
        if (valid)
            candidates.push_back(std::move(candidate));
    }
    return candidates;
}

bool lengthFeature(const QByteArray& value, double& pixels)
{
    bool ok = false;
    if (value.endsWith("px"))
        pixels = value.chopped(2).toDouble(&ok);
    else if (value.endsWith("em"))
        pixels = value.chopped(2).toDouble(&ok) * 16.0; // the default font size
    else if (value == "0")
        pixels = 0.0, ok = true;
    return ok;
}

bool resolutionFeature(const QByteArray& value, double& ratio)
{
    bool ok = false;
    if (value.endsWith("dppx"))
        ratio = value.chopped(4).toDouble(&ok);
    else if (value.endsWith("dpi"))
        ratio = value.chopped(3).toDouble(&ok) / 96.0;
    else if (value.endsWith('x'))
        ratio = value.chopped(1).toDouble(&ok);
    else
        ratio = value.toDouble(&ok);
    return ok;
}

// One "(feature: value)"; nullopt when it is not understood.
std::optional<bool> featureMatches(QByteArray feature, const ScreenModel& screen)
{
    feature = feature.mid(1, feature.size() - 2).trimmed();
    const qsizetype colon = feature.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray name = feature.left(colon).trimmed();
    const QByteArray value = feature.mid(colon + 1).trimmed();
    double number = 0.0;
    if (name == "min-width" && lengthFeature(value, number))
        return screen.viewportWidth >= number;
    if (name == "max-width" && lengthFeature(value, number))
        return screen.viewportWidth <= number;
    if ((name == "min-resolution" || name == "-webkit-min-device-pixel-ratio" ||
         name == "min-device-pixel-ratio") &&
        resolutionFeature(value, number))
        return screen.devicePixelRatio >= number;
    if ((name == "max-resolution" || name == "-webkit-max-device-pixel-ratio" ||
         name == "max-device-pixel-ratio") &&
        resolutionFeature(value, number))
        return screen.devicePixelRatio <= number;
    return std::nullopt;
}

bool queryMatches(const QByteArray& query, const ScreenModel& screen)
{
    // Split into words and parenthesised features.
    QList<QByteArray> parts;
    QByteArray current;
    int depth = 0;
    for (const char c : query) {
        if (c == '(') {
            if (depth == 0 && !current.trimmed().isEmpty())
                parts.append(current.trimmed());
            if (depth == 0)
                current.clear();
            ++depth;
        }
        if (depth == 0 && isWhitespace(c)) {
            if (!current.isEmpty())
                parts.append(current);
            current.clear();
            continue;
        }
        current.append(c);
        if (c == ')' && depth > 0 && --depth == 0) {
            parts.append(current);
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        parts.append(current.trimmed());

    bool negate = false;
    bool result = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray part = parts[i];
        if (part == "not" && i == 0) {
            negate = true;
        } else if (part == "only" || part == "and" || part == "screen" || part == "all") {
            continue;
        } else if (part.startsWith('(') && part.endsWith(')')) {
            const std::optional<bool> matches = featureMatches(part, screen);
            if (!matches)
                return false;
            result = result && *matches;
        } else {
            return false; // print, speech, or a word not understood
        }
    }
    return negate ? !result : result;
}

} // namespace

std::optional<QByteArray> chooseSrcsetCandidate(QByteArrayView srcset, const ScreenModel& screen,
                                                QByteArrayView fallback)
{
    std::vector<Candidate> candidates = parseSrcset(srcset, screen);
    bool hasOneX = false;
    bool hasWidth = false;
    for (const Candidate& candidate : candidates) {
        hasOneX = hasOneX || (!candidate.hasWidth && candidate.density == 1.0);
        hasWidth = hasWidth || candidate.hasWidth;
    }
    const QByteArray fallbackUrl = fallback.toByteArray().trimmed();
    if (!fallbackUrl.isEmpty() && !hasOneX && !hasWidth)
        candidates.push_back({fallbackUrl, 1.0, false});
    if (candidates.empty())
        return std::nullopt;

    const Candidate* best = nullptr;
    const Candidate* densest = &candidates.front();
    for (const Candidate& candidate : candidates) {
        if (candidate.density > densest->density)
            densest = &candidate;
        if (candidate.density >= screen.devicePixelRatio &&
            (!best || candidate.density < best->density))
            best = &candidate;
    }
    return (best ? best : densest)->url;
}

bool mediaMatches(QByteArrayView media, const ScreenModel& screen)
{
    const QByteArray text = media.toByteArray().trimmed().toLower();
    if (text.isEmpty())
        return true;
    for (const QByteArray& query : text.split(',')) {
        if (queryMatches(query.trimmed(), screen))
            return true;
    }
    return false;
}

bool supportedSourceType(QByteArrayView type)
{
    QByteArray essence = type.toByteArray().toLower();
    essence = essence.left(essence.indexOf(';') < 0 ? essence.size() : essence.indexOf(';'));
    essence = essence.trimmed();
    if (essence.isEmpty())
        return true;
    static const char* const supported[] = {
        "image/png",     "image/jpeg", "image/gif",  "image/webp",   "image/avif",
        "image/svg+xml", "image/apng", "image/bmp",  "image/x-icon", "video/mp4",
        "video/webm",    "video/ogg",  "audio/mpeg", "audio/mp4",    "audio/ogg",
        "audio/webm",    "audio/wav",  "audio/flac", "audio/aac"};
    for (const char* name : supported) {
        if (essence == name)
            return true;
    }
    return false;
}
