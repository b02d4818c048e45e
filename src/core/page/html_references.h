#pragma once

#include "core/page/html_document.h"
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

enum class PreloadHint { None, Preload, ModulePreload };

struct HtmlReference
{
    ReferenceRole role = ReferenceRole::Resource;
    QByteArray text; // the URL as written, entities decoded; the CSS for InlineCss
    // The type the referring element gives; nothing where only the name can tell.
    std::optional<ResourceType> type;
    bool inAttribute = false; // InlineCss from a style attribute

    HtmlElement element; // the referring element, valid while its document lives
    // Where the parser met the referring element, in bytes from the start of the page: a
    // browser finds the reference once that much of the page has arrived.
    qsizetype offset = -1;
    bool inHead = false;   // before the body starts
    QByteArray media;      // of a stylesheet link or a style element, as written
    bool async = false;    // scripts
    bool defer = false;    // scripts
    bool isModule = false; // a script of type module, or a module preload
    bool lazy = false;     // loading=lazy on an img or iframe
    bool icon = false;     // a link rel=icon
    PreloadHint preload = PreloadHint::None;
    QByteArray preloadAs;     // the `as` of a preload, lower case
    QByteArray fetchPriority; // high, low or auto, lower case; empty when not given
};

// The text of a script element that has no src but matters for what loads.
struct InlineScript
{
    QByteArray text;
    HtmlElement element;
    qsizetype offset = -1;
};

struct HtmlReferences
{
    std::optional<QByteArray> baseHref;      // the first <base href>
    std::vector<HtmlReference> references;   // in document order
    std::vector<InlineScript> inlineModules; // <script type=module> without src, whose imports load
    std::optional<InlineScript> importMap;   // the first <script type=importmap>
    // Where the last classic script without src in the head stands, in bytes: the parser runs
    // it only once every stylesheet above it has come, so the body waits for those.
    qsizetype lastInlineHeadScript = -1;
    // Where the body's first text or picture stands, in bytes: a browser draws a long page once
    // that much of it has come (with every render-blocking file), not only once all of it has.
    // -1 when the page has none the parser placed.
    qsizetype firstContent = -1;
};

// What the parsed page makes a browser load, in document order. Not followed: links, and
// anything inside template, noscript, textarea, title and comments. Scripts marked nomodule
// are not listed: a browser that knows modules skips them.
HtmlReferences htmlReferences(const HtmlDocument& document, const ScreenModel& screen);
