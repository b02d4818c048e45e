/*
 * Walks a parsed page once, in document order, and records what a browser would fetch or apply on
 * first load: stylesheets, scripts, images, media, frames, preloads, icons and the manifest, plus
 * inline CSS, the first import map, inline modules, the first base href, the offset of the first
 * content and that of the last inline head script. run marks each element as head or body by
 * comparing its index with the body's, then sends it through element and htmlElement to a handler
 * per tag. Each handler appends an HtmlReference through add. Images in one picture share a scan
 * state, so their sibling sources are read once.
 */
#include "core/page/html_references.h"

#include <QList>

#include <algorithm>
#include <array>

namespace {

// An absent attribute yields an empty view, so callers that must tell absent from empty use
// attribute() or hasAttribute instead.
QByteArrayView attributeView(const HtmlElement& element, QByteArrayView name)
{
    return element.attribute(name).value_or(QByteArrayView());
}

// Trimmed and lowered, so " Lazy " compares equal to "lazy"; an absent attribute gives an empty
// array.
QByteArray loweredAttribute(const HtmlElement& element, QByteArrayView name)
{
    return attributeView(element, name).toByteArray().trimmed().toLower();
}

// simplified() collapses whitespace runs, so "shortcut  icon" splits into "shortcut" and "icon";
// an empty rel gives one empty token, which link skips.
QList<QByteArray> relTokens(const HtmlElement& element)
{
    const QByteArray rel = attributeView(element, "rel").toByteArray().toLower().simplified();
    return rel.split(' ');
}

// Script types a browser runs; "text/template" and the like are data, never fetched.
bool isRunnableScript(const HtmlElement& element)
{
    // An absent or empty type counts as a classic script; the value is trimmed and lowered, so
    // "Text/JavaScript " matches.
    const QByteArray type = loweredAttribute(element, "type");
    if (type.isEmpty() || type == "module")
        return true;
    static const char* const scriptTypes[] = {
        "text/javascript",          "application/javascript",
        "application/ecmascript",   "text/ecmascript",
        "application/x-javascript", "text/x-javascript",
        "application/x-ecmascript", "text/jscript",
        "text/livescript",          "text/javascript1.0",
        "text/javascript1.1",       "text/javascript1.2",
        "text/javascript1.3",       "text/javascript1.4",
        "text/javascript1.5",       "text/x-ecmascript",
        "text/x-javascript",        "application/x-javascript",
    };
    for (const char* name : scriptTypes) {
        if (type == name)
            return true;
    }
    return false;
}

std::optional<ResourceType> preloadType(const HtmlElement& element)
{
    // An unknown or missing `as` gives nullopt, and link still records the preload, only without a
    // type.
    const QByteArray as = loweredAttribute(element, "as");
    if (as == "font")
        return ResourceType::Font;
    if (as == "style")
        return ResourceType::Stylesheet;
    if (as == "script")
        return ResourceType::Script;
    if (as == "image")
        return ResourceType::Image;
    if (as == "audio" || as == "video")
        return ResourceType::Media;
    if (as == "document")
        return ResourceType::Document;
    return std::nullopt;
}

class Collector
{
public:
    Collector(const HtmlDocument& document, const ScreenModel& screen)
        : document_(document)
        , screen_(screen)
    {}

    HtmlReferences run()
    {
        // With no body or frameset, body is null and every element counts as in the head.
        const HtmlElement body = document_.body();
        for (const HtmlElement& element : document_.elements()) {
            // Only elements before the body in document order are head; the body itself and all
            // after it are not. Example: body at index 5, element at 3 is head, the body at 5 is
            // not.
            inHead_ = !body || element.index() < body.index();
            this->element(element);
            // Set once, from the first non-head element that draws something; later content leaves
            // it alone.
            if (!inHead_ && result_.firstContent < 0 && isContent(element))
                result_.firstContent = element.offset();
        }
        // Moving the result out leaves the Collector empty, so run is meant for one call.
        return std::move(result_);
    }

    // What a first contentful paint can show: text, or a picture or control of its own.
    static bool isContent(const HtmlElement& element)
    {
        static constexpr std::array<QByteArrayView, 9> Drawn{
            "img", "svg", "video", "canvas", "input", "textarea", "select", "button", "object"};
        const QByteArrayView name = element.tagName();
        if (std::find(Drawn.begin(), Drawn.end(), name) != Drawn.end())
            return true;
        // With scripts on, a noscript holds text that is never drawn.
        if (name == "script" || name == "style" || name == "title" || name == "noscript" ||
            name == "template")
            return false;
        // Only the element's own text counts: a div whose words sit in a child span is not
        // content, but the span, visited next, is.
        return !element.ownText().trimmed().isEmpty();
    }

private:
    // Each reference knows the element it comes from; the loading hints are the element's.
    HtmlReference& add(const HtmlElement& element, ReferenceRole role, QByteArrayView text,
                       std::optional<ResourceType> type, bool inAttribute = false)
    {
        HtmlReference reference;
        reference.role = role;
        reference.text = text.toByteArray();
        reference.type = type;
        reference.inAttribute = inAttribute;
        reference.element = element;
        reference.offset = element.offset();
        reference.inHead = inHead_;
        reference.fetchPriority = loweredAttribute(element, "fetchpriority");
        // The returned reference lives in the vector and is invalidated when a later add grows it,
        // so callers set their hints before adding again.
        return result_.references.emplace_back(std::move(reference));
    }

    HtmlReference* addUrl(const HtmlElement& element, QByteArrayView url, ReferenceRole role,
                          std::optional<ResourceType> type)
    {
        // A blank or whitespace-only URL adds nothing and yields nullptr, which every caller
        // checks before setting hints.
        if (url.trimmed().isEmpty())
            return nullptr;
        return &add(element, role, url, type);
    }

    HtmlReference* addFrom(const HtmlElement& element, QByteArrayView name, ReferenceRole role,
                           std::optional<ResourceType> type)
    {
        const std::optional<QByteArrayView> value = element.attribute(name);
        // An absent attribute yields nullptr, the same as a blank one.
        return value ? addUrl(element, *value, role, type) : nullptr;
    }

    void element(const HtmlElement& element)
    {
        // Only the tag dispatch is limited to HTML; the style check goes by tag name alone, and a
        // style attribute is taken from an element of any namespace.
        if (element.nameSpace() == HtmlNamespace::Html)
            htmlElement(element);
        if (element.tagName() == "style")
            styleText(element);
        if (const std::optional<QByteArrayView> style = element.attribute("style"))
            add(element, ReferenceRole::InlineCss, *style, std::nullopt, true);
    }

    void styleText(const HtmlElement& element)
    {
        const QByteArray css = element.ownText();
        if (css.isEmpty())
            return;
        HtmlReference& reference = add(element, ReferenceRole::InlineCss, css, std::nullopt);
        reference.media = attributeView(element, "media").toByteArray();
    }

    void htmlElement(const HtmlElement& element)
    {
        const QByteArrayView name = element.tagName();
        if (name == "base") {
            // The first base with an href wins; an empty href still sets it, since only presence
            // is tested.
            if (!result_.baseHref && element.hasAttribute("href"))
                result_.baseHref = attributeView(element, "href").toByteArray();
        } else if (name == "link") {
            link(element);
        } else if (name == "script") {
            script(element);
        } else if (name == "img") {
            image(element);
        } else if (name == "input") {
            // Compared trimmed and case-insensitively, so type=" IMAGE" qualifies.
            if (attributeView(element, "type").trimmed().compare("image", Qt::CaseInsensitive) == 0)
                addFrom(element, "src", ReferenceRole::Resource, ResourceType::Image);
        } else if (name == "video") {
            addFrom(element, "poster", ReferenceRole::Resource, ResourceType::Image);
            media(element);
        } else if (name == "audio") {
            media(element);
        } else if (name == "track") {
            addFrom(element, "src", ReferenceRole::Resource, std::nullopt);
        } else if (name == "object") {
            addFrom(element, "data", ReferenceRole::Resource, std::nullopt);
        } else if (name == "embed") {
            addFrom(element, "src", ReferenceRole::Resource, std::nullopt);
        } else if (name == "iframe" || name == "frame") {
            // Only an iframe can be lazy; a frame reference keeps lazy false.
            if (HtmlReference* reference =
                    addFrom(element, "src", ReferenceRole::Document, ResourceType::Document))
                reference->lazy = name == "iframe" && isLazy(element);
        }
    }

    static bool isLazy(const HtmlElement& element)
    {
        return loweredAttribute(element, "loading") == "lazy";
    }

    void script(const HtmlElement& element)
    {
        const QByteArray type = loweredAttribute(element, "type");
        if (type == "importmap") {
            // Only the first import map is kept, and an import map is never treated as a script.
            if (!result_.importMap)
                result_.importMap = InlineScript{element.ownText(), element, element.offset()};
            return;
        }
        // A nomodule script is skipped, as a browser that runs modules skips it.
        if (!isRunnableScript(element) || element.hasAttribute("nomodule"))
            return;
        const bool module = type == "module";
        // An inline module keeps its text; for classic inline scripts only the offset of the last
        // non-blank one in the head is kept, each overwriting the one before.
        if (!element.hasAttribute("src")) {
            if (module)
                result_.inlineModules.push_back({element.ownText(), element, element.offset()});
            else if (inHead_ && !element.ownText().trimmed().isEmpty())
                result_.lastInlineHeadScript = element.offset();
            return;
        }
        if (HtmlReference* reference =
                addFrom(element, "src", ReferenceRole::Resource, ResourceType::Script)) {
            reference->async = element.hasAttribute("async");
            // A module is deferred whatever it says.
            reference->defer = module || element.hasAttribute("defer");
            reference->isModule = module;
        }
    }

    void link(const HtmlElement& element)
    {
        // The first token naming a known fetch decides, and the loop ends there; with rel="preload
        // stylesheet" the link is a preload and "stylesheet" is never read. Unknown tokens fall to
        // continue.
        for (const QByteArray& rel : relTokens(element)) {
            HtmlReference* reference = nullptr;
            if (rel == "stylesheet") {
                reference =
                    addFrom(element, "href", ReferenceRole::Stylesheet, ResourceType::Stylesheet);
                if (reference)
                    reference->media = attributeView(element, "media").toByteArray();
            } else if (rel == "icon") {
                // "shortcut icon" has the token too; Chromium on the desktop leaves the
                // apple-touch-icon to phones.
                if (HtmlReference* icon =
                        addFrom(element, "href", ReferenceRole::Resource, ResourceType::Image))
                    icon->icon = true;
            } else if (rel == "preload") {
                const std::optional<ResourceType> type = preloadType(element);
                // An image preload with imagesrcset picks a candidate for the screen, with href as
                // the fallback; when nothing is chosen no reference is added.
                if (type == ResourceType::Image && element.hasAttribute("imagesrcset")) {
                    const auto chosen = chooseSrcsetCandidate(
                        attributeView(element, "imagesrcset"), screen_,
                        attributeView(element, "href"), attributeView(element, "imagesizes"));
                    if (chosen)
                        reference = addUrl(element, *chosen, ReferenceRole::Resource, type);
                } else {
                    // Other preloads take href as given; the type may be nullopt.
                    reference = addFrom(element, "href", ReferenceRole::Resource, type);
                }
                if (reference) {
                    reference->preload = PreloadHint::Preload;
                    reference->preloadAs = loweredAttribute(element, "as");
                }
            } else if (rel == "modulepreload") {
                reference = addFrom(element, "href", ReferenceRole::Resource, ResourceType::Script);
                if (reference) {
                    reference->preload = PreloadHint::ModulePreload;
                    reference->isModule = true;
                    // Without `as`, a module preload is for a script.
                    const QByteArray as = loweredAttribute(element, "as");
                    reference->preloadAs = as.isEmpty() ? QByteArray("script") : as;
                }
            } else if (rel == "manifest") {
                // The manifest gets no hints, so its reference is not kept.
                addFrom(element, "href", ReferenceRole::Resource, ResourceType::Other);
            } else {
                continue;
            }
            // Reached even when no reference was added: a stylesheet link with no href still ends
            // the loop without reading later tokens.
            return; // one fetch however many of these the rel names
        }
    }

    // An img inside a picture takes the first source that fits the screen, else its own set.
    void image(const HtmlElement& element)
    {
        // lazy is set only when a URL was chosen.
        HtmlReference* reference = imageSource(element);
        if (reference)
            reference->lazy = isLazy(element);
    }

    HtmlReference* imageSource(const HtmlElement& element)
    {
        const HtmlElement parent = element.parent();
        // A source in the picture is tried first; when none fits, the img's own srcset and src are
        // used.
        if (parent && parent.isHtml("picture")) {
            if (const std::optional<QByteArray> chosen = pictureSource(parent, element))
                return addUrl(element, *chosen, ReferenceRole::Resource, ResourceType::Image);
        }
        if (const auto chosen = chooseSrcsetCandidate(attributeView(element, "srcset"), screen_,
                                                      attributeView(element, "src"),
                                                      attributeView(element, "sizes")))
            return addUrl(element, *chosen, ReferenceRole::Resource, ResourceType::Image);
        return nullptr;
    }

    // The first source before the image that fits the screen. The scan goes on where the
    // last image of the same picture left it, so that a picture of thousands of sources and
    // images costs its length once, not its square.
    std::optional<QByteArray> pictureSource(const HtmlElement& picture, const HtmlElement& image)
    {
        // A new picture resets the scan; this depends on run visiting a picture's images in
        // document order.
        if (!(picture_.picture == picture))
            picture_ = {picture, picture.firstChild(), std::nullopt};
        // The scan stops once a source is chosen, at the last child, or on reaching this image,
        // leaving later siblings for the next image. Example: source A that fails media, img1,
        // source B, img2: img1 reads A and gets nothing; img2 resumes at img1, steps over it and
        // reads B. Once chosen, later images of the picture get the same URL without scanning.
        while (!picture_.chosen && picture_.next && !(picture_.next == image)) {
            const HtmlElement source = picture_.next;
            picture_.next = source.nextSibling();
            if (!source.isHtml("source") || !source.hasAttribute("srcset") ||
                !mediaMatches(attributeView(source, "media"), screen_) ||
                !supportedSourceType(attributeView(source, "type")))
                continue;
            // A source whose set holds no candidate is passed over, like one that does not
            // match.
            picture_.chosen = chooseSrcsetCandidate(attributeView(source, "srcset"), screen_, {},
                                                    attributeView(source, "sizes"));
        }
        return picture_.chosen;
    }

    // A media element's own src, else its first source a browser can play.
    void media(const HtmlElement& element)
    {
        // Any src attribute ends the choice here, even a blank one, which adds no reference.
        if (element.hasAttribute("src")) {
            addFrom(element, "src", ReferenceRole::Resource, ResourceType::Media);
            return;
        }
        // The first playable source wins; its reference is made from the source element, so offset
        // and fetchpriority are the source's.
        for (HtmlElement source = element.firstChild(); source; source = source.nextSibling()) {
            if (source.isHtml("source") && source.hasAttribute("src") &&
                supportedSourceType(attributeView(source, "type"))) {
                addFrom(source, "src", ReferenceRole::Resource, ResourceType::Media);
                return;
            }
        }
    }

    const HtmlDocument& document_;
    const ScreenModel& screen_;
    HtmlReferences result_;
    bool inHead_ = false;
    // Where the scan of the current picture stands: the picture, the next child to read, and the
    // URL chosen so far.
    struct PictureScan
    {
        HtmlElement picture;
        HtmlElement next;
        std::optional<QByteArray> chosen;
    } picture_;
};

} // namespace

// A fresh Collector per call, so no head flag or picture scan carries over between documents.
HtmlReferences htmlReferences(const HtmlDocument& document, const ScreenModel& screen)
{
    return Collector(document, screen).run();
}
