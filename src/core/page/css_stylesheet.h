#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <vector>

// The part of a stylesheet that decides what a page loads: its imports, the style rules whose
// declarations can fetch something or choose a font or hide an element, and its font faces.
// Everything else (colours, layout, animations) is dropped while reading.
struct CssDeclaration
{
    QByteArray property; // lower case
    QByteArray value;    // as written, without "!important"
    bool important = false;
};

struct CssStyleRule
{
    QByteArray selectors; // the selector list as written; nesting already resolved
    std::vector<CssDeclaration> declarations;
};

struct CssFontFace
{
    std::vector<CssDeclaration> descriptors;
    QByteArrayView descriptor(QByteArrayView name) const;
};

struct CssImport
{
    QByteArray url;   // escapes decoded
    QByteArray media; // the media query list after the URL, empty for all
    bool mediaMatches = true;
};

struct CssStylesheet
{
    std::vector<CssImport> imports;
    std::vector<CssStyleRule> rules; // in source order, only those under matching @media
    std::vector<CssFontFace> fontFaces;
};

// Decides a media query list for the screen the page is measured on.
using MediaCheck = std::function<bool(QByteArrayView mediaQueryList)>;

// Reads a stylesheet as a browser's CSS parser splits it: at-rules and qualified rules,
// blocks nested to any depth, comments and strings opaque. @media blocks that do not match are
// dropped with their contents; @supports, @layer, @container and @scope keep theirs; @import
// counts only before the first other rule.
CssStylesheet parseStylesheet(QByteArrayView css, const MediaCheck& mediaMatches);

// The properties whose value can fetch an image, each shorthand in the slot of the longhand it
// sets, so that a later `background: red` takes away an earlier `background: url(a.png)`;
// -1 for any other property.
inline constexpr int ImagePropertySlots = 7;
int imagePropertySlot(QByteArrayView property);

// The declarations of a style attribute.
std::vector<CssDeclaration> parseDeclarations(QByteArrayView block);

// The selector list split at its top-level commas, each trimmed.
std::vector<QByteArray> splitSelectorList(QByteArrayView selectors);
