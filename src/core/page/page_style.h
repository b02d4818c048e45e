#pragma once

#include "core/page/css_stylesheet.h"
#include "core/page/srcset_choice.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// One element of a page as the style step sees it, in document order.
struct StyleElement
{
    int parent = -1;
    QByteArray tag; // lower-case local name
    bool html = true;
    QString ownText; // the element's own text, empty when it has none but white space
    QByteArray styleAttribute;
    bool hidden = false; // the hidden attribute
};

// The elements one selector matches, with its specificity as (a << 20 | b << 10 | c).
struct SelectorMatch
{
    std::vector<int> elements;
    int specificity = 0;
};

// The page's own selector engine: each selector of a list with what it matches; nothing for a
// list the engine cannot read, which drops the rule as a browser drops it.
using SelectorMatching = std::function<std::optional<std::vector<SelectorMatch>>(QByteArrayView)>;

struct StyleSheetInput
{
    const CssStylesheet* sheet = nullptr;
    int source = -1; // the caller's name for where the sheet came from
};

// A file the page's styles make the browser fetch once the page is rendered: an image of a
// property that applies to a rendered element, or a font face some rendered text uses.
struct StyleFetch
{
    QByteArray url;  // as written in the stylesheet
    int source = -1; // the StyleSheetInput::source of the sheet, -1 for a style attribute
    bool font = false;
    std::vector<QByteArray> fallbacks; // a font's later sources, should this one be missing
};

// Applies the sheets to the page as a browser does at its first render: cascade, inheritance,
// the user agent's own defaults for hidden elements and fonts, and font matching per text.
// `styleSheets` in the order the page lists them; elements under display:none and states such
// as :hover take no part.
std::vector<StyleFetch> styleFetches(std::span<const StyleElement> elements,
                                     std::span<const StyleSheetInput> styleSheets,
                                     const SelectorMatching& match, const ScreenModel& screen);
