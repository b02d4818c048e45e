#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The deepest nesting of plain elements the HTML parser is given; browsers stop nesting at
// about the same depth (Blink at 512).
inline constexpr int HtmlNestingLimit = 512;

// The page with the start and end tags of plain block and inline elements (div, span, p, b, …)
// left out beyond HtmlNestingLimit open elements; such a tag with a style attribute becomes a
// <wbr> that keeps it. Nothing a page loads hangs on those elements, but the HTML parser's
// work grows with the square of the depth: 200,000 unclosed <div> took it minutes. Everything
// else — comments, raw text, the elements that load something or change how the rest is read —
// passes unchanged.
QByteArray limitNesting(QByteArrayView html, int limit = HtmlNestingLimit);
