#pragma once

#include "core/page/srcset_choice.h"
#include "core/rows/resource_type.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// What a browser with scripts on makes of a reference in a page.
enum class ReferenceRole {
    Resource,   // fetched, nothing more
    Stylesheet, // fetched and read as CSS, whatever its name
    Document,   // an iframe's page: fetched and read as HTML
    InlineCss,  // no fetch: `text` is CSS of the page itself (a style element or attribute)
};

struct HtmlReference
{
    ReferenceRole role = ReferenceRole::Resource;
    QByteArray text; // the URL as written, entities decoded; the CSS for InlineCss
    // The type the referring element gives; nothing where only the name can tell.
    std::optional<ResourceType> type;
    bool inAttribute = false; // InlineCss from a style attribute
};

struct HtmlReferences
{
    std::optional<QByteArray> baseHref;    // the first <base href>
    std::vector<HtmlReference> references; // in document order
};

// Parses the page with the HTML5 parser and lists what it makes a browser load, in document
// order. Not followed: links, and anything inside template, noscript, textarea, title and
// comments.
HtmlReferences htmlReferences(QByteArrayView html, const ScreenModel& screen);
