#include "core/page/page_url.h"

#include <QList>

namespace {

bool isAsciiWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A browser strips tabs and line breaks anywhere in a URL, and spaces around it.
QByteArray cleaned(QByteArrayView reference)
{
    qsizetype begin = 0;
    qsizetype end = reference.size();
    while (begin < end && (isAsciiWhitespace(reference[begin]) || reference[begin] == '\0'))
        ++begin;
    while (end > begin && (isAsciiWhitespace(reference[end - 1]) || reference[end - 1] == '\0'))
        --end;
    QByteArray result;
    result.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const char c = reference[i];
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        // Backslashes are slashes in the addresses of files and web pages alike.
        result.append(c == '\\' ? '/' : c);
    }
    return result;
}

// The scheme in lower case ("https"), or empty when the reference has none.
QByteArray schemeOf(const QByteArray& reference)
{
    if (reference.isEmpty() || !isAlpha(reference[0]))
        return {};
    for (qsizetype i = 1; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == ':')
            return reference.left(i).toLower();
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

// Another host's file keeps its query: "a.js?v=1" and "a.js?v=2" are two requests there, where a
// static server here answers both with one file.
QByteArray withoutFragment(const QByteArray& reference)
{
    const qsizetype hash = reference.indexOf('#');
    return hash < 0 ? reference : reference.left(hash);
}

QByteArray withoutQueryAndFragment(const QByteArray& reference)
{
    qsizetype cut = reference.size();
    for (qsizetype i = 0; i < reference.size(); ++i) {
        if (reference[i] == '?' || reference[i] == '#') {
            cut = i;
            break;
        }
    }
    return reference.left(cut);
}

bool isSingleDot(const QByteArray& segment)
{
    return segment == "." || segment.compare("%2e", Qt::CaseInsensitive) == 0;
}

bool isDoubleDot(const QByteArray& segment)
{
    if (segment.size() != 2 && segment.size() != 4 && segment.size() != 6)
        return false;
    const QByteArray lower = segment.toLower();
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// A decoded "/" or NUL would change which file is meant; such escapes stay as written, and the
// file they name is then simply not found.
QByteArray percentDecoded(const QByteArray& segment)
{
    QByteArray result;
    result.reserve(segment.size());
    for (qsizetype i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size()) {
            const int high = hexDigitValue(segment[i + 1]);
            const int low = hexDigitValue(segment[i + 2]);
            const int value = high < 0 || low < 0 ? -1 : high * 16 + low;
            if (value > 0 && value != '/') {
                result.append(char(value));
                i += 2;
                continue;
            }
        }
        result.append(segment[i]);
    }
    return result;
}

QList<QByteArray> segmentsOf(const QByteArray& path)
{
    QList<QByteArray> segments;
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty())
            segments.append(part);
    }
    return segments;
}

bool isBelow(const QByteArray& path, const QByteArray& root)
{
    if (root == "/")
        return true;
    return path == root ||
           (path.startsWith(root) && path.size() > root.size() && path[root.size()] == '/');
}

// A remote base and a reference relative to it, put together the simple way: the reference
// replaces what follows the base's last slash, or the whole path when it starts with "/".
QByteArray remoteJoin(const QByteArray& base, const QByteArray& reference)
{
    if (reference.startsWith('/')) {
        const qsizetype hostEnd = base.indexOf('/', base.indexOf("//") + 2);
        return (hostEnd < 0 ? base : base.left(hostEnd)) + reference;
    }
    return base.left(base.lastIndexOf('/') + 1) + reference;
}

} // namespace

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray pathBelowRoot(const QByteArray& path, const QByteArray& root)
{
    if (root == "/")
        return path;
    if (!isBelow(path, root))
        return path;
    const QByteArray rest = path.mid(root.size());
    return rest.isEmpty() ? QByteArray("/") : rest;
}

ResolvedUrl resolveUrl(QByteArrayView reference, const UrlBase& base, const QByteArray& root)
{
    ResolvedUrl result;
    const QByteArray text = cleaned(reference);
    if (text.isEmpty() || text.startsWith('#'))
        return result;
    const QByteArray scheme = schemeOf(text);
    if (scheme == "http" || scheme == "https") {
        result.kind = ResolvedUrl::Kind::ThirdParty;
        result.url = withoutFragment(text);
        return result;
    }
    if (!scheme.isEmpty())
        return result; // data:, mailto:, javascript:, blob:, file: and the like load no file
    if (text.startsWith("//")) {
        result.kind = ResolvedUrl::Kind::ThirdParty;
        result.url = QByteArray("https:") + withoutFragment(text);
        return result;
    }
    const QByteArray path = withoutQueryAndFragment(text);
    if (!base.remote.isEmpty()) {
        result.kind = ResolvedUrl::Kind::ThirdParty;
        const QByteArray full = withoutFragment(text);
        result.url = full.isEmpty() ? base.remote : remoteJoin(base.remote, full);
        return result;
    }
    if (path.isEmpty())
        return result; // "?v=2" is the referring document itself

    // Dot segments are taken before decoding, as a browser does; climbing above the file
    // system's root is remembered, since above --root is a problem whatever follows.
    QList<QByteArray> segments = segmentsOf(path.startsWith('/') ? root : base.folder);
    const qsizetype rootDepth = segmentsOf(root).size();
    bool leftRoot = false;
    const QList<QByteArray> parts = path.split('/');
    for (qsizetype i = path.startsWith('/') ? 1 : 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (isSingleDot(part))
            continue;
        if (isDoubleDot(part)) {
            if (segments.size() <= rootDepth)
                leftRoot = true;
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        if (!part.isEmpty())
            segments.append(percentDecoded(part));
    }
    result.path = QByteArray("/") + segments.join('/');
    result.kind = leftRoot || !isBelow(result.path, root) ? ResolvedUrl::Kind::LeavesRoot
                                                          : ResolvedUrl::Kind::Local;
    return result;
}

UrlBase baseForHref(QByteArrayView href, const QByteArray& documentFolder, const QByteArray& root)
{
    UrlBase base{documentFolder, {}};
    const QByteArray text = cleaned(href);
    if (text.isEmpty())
        return base;
    const QByteArray scheme = schemeOf(text);
    if (scheme == "http" || scheme == "https" || text.startsWith("//")) {
        base.remote =
            withoutQueryAndFragment(scheme.isEmpty() ? QByteArray("https:") + text : text);
        if (base.remote.count('/') < 3)
            base.remote.append('/');
        return base;
    }
    if (!scheme.isEmpty())
        return base;
    // Only the part up to the last slash is a folder: "sub/page.html" counts from "sub".
    QByteArray path = withoutQueryAndFragment(text);
    path = path.left(path.lastIndexOf('/') + 1);
    if (path.isEmpty())
        return base;
    const ResolvedUrl folder = resolveUrl(path + "x", base, root);
    if (folder.kind == ResolvedUrl::Kind::Local)
        base.folder = folderOf(folder.path);
    return base;
}
