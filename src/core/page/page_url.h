#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Where a reference written in a page or a stylesheet leads: a file below the site's root, a
// file of another host, or nowhere a browser would fetch anything from.
struct ResolvedUrl
{
    enum class Kind {
        Local,      // `path` is the file, absolute
        ThirdParty, // `url` names it; never fetched
        LeavesRoot, // climbs above the root with ".."; `path` says where it would lead
        Ignored,    // empty, a fragment of the same document, data:, mailto:, javascript:, …
    };
    Kind kind = Kind::Ignored;
    QByteArray path;
    QByteArray url;
};

// What relative references count from: a folder on disk, or another host's address once a
// <base href> points there.
struct UrlBase
{
    QByteArray folder; // absolute, without a trailing slash except for "/"
    QByteArray remote; // "https://host/dir/" when the base is on another host
};

// The reference as a browser reads it from a file: surrounding white space and any tab or line
// break inside are dropped, query and fragment are cut off, "." and ".." are taken, and
// percent-escapes are decoded after that, so an escaped slash never becomes a separator.
// A reference starting with "/" counts from `root`.
ResolvedUrl resolveUrl(QByteArrayView reference, const UrlBase& base, const QByteArray& root);

// The base a <base href> sets for a document in `documentFolder`; the document's own folder
// when the value leads nowhere usable.
UrlBase baseForHref(QByteArrayView href, const QByteArray& documentFolder, const QByteArray& root);

// The folder of an absolute file path ("/a/b.html" → "/a", "/b.html" → "/").
QByteArray folderOf(const QByteArray& path);

// "/" followed by the path below root ("/site", "/site/a/b.html" → "/a/b.html").
QByteArray pathBelowRoot(const QByteArray& path, const QByteArray& root);

// The value of a hexadecimal digit, either case, as percent-escapes and CSS escapes write it;
// -1 for any other character.
int hexDigitValue(char c);
