#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The deepest nesting of plain elements the HTML parser is given; browsers stop nesting at
// about the same depth (Blink at 512).
inline constexpr int HtmlNestingLimit = 512;

// The page as the HTML parser is given it: beyond `limit` open elements, the start and end tags
// of further nesting elements are left out (one with a style attribute becomes a <wbr> that
// keeps the style), and a template there is left out with all it holds. Nothing that loads is
// lost that way, but the parser's work grows with the square of the depth and its tree is freed
// recursively: 200,000 unclosed <div> took it minutes. Void elements, paragraphs, list items,
// table cells and options do not count as depth, so that ordinary pages never reach the limit;
// comments and the text of script, style, textarea and the like pass unchanged.
QByteArray limitNesting(QByteArrayView html, int limit = HtmlNestingLimit);
