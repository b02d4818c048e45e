#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <utility>
#include <vector>

// The deepest nesting of elements the HTML parser is given; browsers stop nesting at about the
// same depth (Blink at 512).
inline constexpr int HtmlNestingLimit = 512;
inline constexpr int NoNestingLimit = -1;
// Formatting elements (b, i, a, font...) open at once. The parser re-opens every one of them
// in each new block, so a page with thousands costs it the square of that; browsers keep only
// three alike, pages never need more than a few dozen.
inline constexpr int FormattingLimit = 64;

// The page as the HTML parser is given it, and how to find a place of it in the page as written.
struct GuardedHtml
{
    QByteArray html;
    int cutTags = 0; // start tags left out
    // (place in `html`, place in the page) at each cut, in order.
    std::vector<std::pair<qsizetype, qsizetype>> shifts;

    qsizetype originalOffset(qsizetype guardedOffset) const;
};

// Beyond `limit` open elements the start and end tags of further nesting elements are left out
// (one with a style attribute becomes a <wbr> that keeps the style), and a template there is
// left out with all it holds; beyond FormattingLimit open formatting elements, further ones are
// left out the same way. Nothing that loads is lost that way, but the parser's work grows with
// the square of the depth and its tree is freed recursively: 200,000 unclosed <div> took it
// minutes. The depth is counted as the parser's tree builder counts it: void elements and
// elements a later sibling closes (paragraphs, list items, cells, options) are not depth;
// inside svg and math every element is depth unless it closes itself ("<path/>"), no element
// reads raw text, and the HTML tags that break out of foreign content close it; the text of
// script, style, textarea, title, noscript (scripts are on) and the like in HTML passes unread.
GuardedHtml guardNesting(QByteArrayView html, int limit = HtmlNestingLimit);
