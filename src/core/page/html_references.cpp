#include "core/page/html_references.h"

#include "core/page/html_depth_guard.h"

#include <QList>

#include <gumbo.h>

#include <cstring>

namespace {

const char* attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? found->value : nullptr;
}

QByteArrayView attributeView(const GumboElement& element, const char* name)
{
    const char* value = attribute(element, name);
    return value ? QByteArrayView(value, qsizetype(std::strlen(value))) : QByteArrayView();
}

bool hasAttribute(const GumboElement& element, const char* name)
{
    return attribute(element, name) != nullptr;
}

QList<QByteArray> relTokens(const GumboElement& element)
{
    const QByteArray rel = attributeView(element, "rel").toByteArray().toLower().simplified();
    return rel.split(' ');
}

bool isElement(const GumboNode* node, GumboTag tag)
{
    return node && node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == tag &&
           node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// The parser predates <picture> and gives it no tag of its own, only its name as written.
bool isPicture(const GumboNode* node)
{
    if (!isElement(node, GUMBO_TAG_UNKNOWN))
        return false;
    GumboStringPiece name = node->v.element.original_tag;
    gumbo_tag_from_original_text(&name);
    return QByteArrayView(name.data, qsizetype(name.length))
               .compare("picture", Qt::CaseInsensitive) == 0;
}

// Script types a browser runs; "text/template" and the like are data, never fetched.
bool isRunnableScript(const GumboElement& element)
{
    const QByteArray type = attributeView(element, "type").toByteArray().trimmed().toLower();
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

std::optional<ResourceType> preloadType(const GumboElement& element)
{
    const QByteArray as = attributeView(element, "as").toByteArray().trimmed().toLower();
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
    explicit Collector(const ScreenModel& screen)
        : screen_(screen)
    {}

    HtmlReferences run(const GumboNode* root)
    {
        // Depth-first without recursion: the parser's tree is not trusted to be shallow.
        struct Frame
        {
            const GumboNode* node;
            unsigned int next;
        };
        std::vector<Frame> stack{{root, 0}};
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const GumboNode* node = frame.node;
            if (frame.next == 0 && node->type == GUMBO_NODE_ELEMENT)
                element(node);
            const GumboVector* children = childrenToFollow(node);
            if (!children || frame.next >= children->length) {
                stack.pop_back();
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(children->data[frame.next++]);
            if (child->type == GUMBO_NODE_ELEMENT)
                stack.push_back({child, 0});
        }
        return std::move(result_);
    }

private:
    const GumboVector* childrenToFollow(const GumboNode* node) const
    {
        if (node->type == GUMBO_NODE_DOCUMENT)
            return &node->v.document.children;
        if (node->type != GUMBO_NODE_ELEMENT)
            return nullptr; // a template's content is a node of its own type, never followed
        const GumboElement& element = node->v.element;
        if (element.tag_namespace == GUMBO_NAMESPACE_HTML &&
            (element.tag == GUMBO_TAG_NOSCRIPT || element.tag == GUMBO_TAG_TEXTAREA ||
             element.tag == GUMBO_TAG_TITLE || element.tag == GUMBO_TAG_TEMPLATE))
            return nullptr;
        return &element.children;
    }

    void add(ReferenceRole role, QByteArrayView text, std::optional<ResourceType> type)
    {
        if (!text.trimmed().isEmpty())
            result_.references.push_back({role, text.toByteArray(), type, false});
    }

    void addFrom(const GumboElement& element, const char* name, ReferenceRole role,
                 std::optional<ResourceType> type)
    {
        if (const char* value = attribute(element, name))
            add(role, QByteArrayView(value, qsizetype(std::strlen(value))), type);
    }

    void element(const GumboNode* node)
    {
        const GumboElement& element = node->v.element;
        const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        if (html)
            htmlElement(node);
        if (element.tag == GUMBO_TAG_STYLE)
            styleText(element);
        if (const char* style = attribute(element, "style")) {
            result_.references.push_back(
                {ReferenceRole::InlineCss, QByteArray(style), std::nullopt, true});
        }
    }

    void styleText(const GumboElement& element)
    {
        QByteArray css;
        for (unsigned int i = 0; i < element.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                css.append(child->v.text.text);
        }
        if (!css.isEmpty())
            result_.references.push_back({ReferenceRole::InlineCss, css, std::nullopt, false});
    }

    void htmlElement(const GumboNode* node)
    {
        const GumboElement& element = node->v.element;
        switch (element.tag) {
        case GUMBO_TAG_BASE:
            if (!result_.baseHref && hasAttribute(element, "href"))
                result_.baseHref = QByteArray(attribute(element, "href"));
            break;
        case GUMBO_TAG_LINK:
            link(element);
            break;
        case GUMBO_TAG_SCRIPT:
            if (isRunnableScript(element) && !hasAttribute(element, "nomodule"))
                addFrom(element, "src", ReferenceRole::Resource, ResourceType::Script);
            break;
        case GUMBO_TAG_IMG:
            image(node);
            break;
        case GUMBO_TAG_INPUT:
            if (attributeView(element, "type").trimmed().compare("image", Qt::CaseInsensitive) == 0)
                addFrom(element, "src", ReferenceRole::Resource, ResourceType::Image);
            break;
        case GUMBO_TAG_VIDEO:
            addFrom(element, "poster", ReferenceRole::Resource, ResourceType::Image);
            media(element);
            break;
        case GUMBO_TAG_AUDIO:
            media(element);
            break;
        case GUMBO_TAG_TRACK:
            addFrom(element, "src", ReferenceRole::Resource, std::nullopt);
            break;
        case GUMBO_TAG_OBJECT:
            addFrom(element, "data", ReferenceRole::Resource, std::nullopt);
            break;
        case GUMBO_TAG_EMBED:
            addFrom(element, "src", ReferenceRole::Resource, std::nullopt);
            break;
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAME:
            addFrom(element, "src", ReferenceRole::Document, ResourceType::Document);
            break;
        default:
            break;
        }
    }

    void link(const GumboElement& element)
    {
        for (const QByteArray& rel : relTokens(element)) {
            if (rel == "stylesheet") {
                addFrom(element, "href", ReferenceRole::Stylesheet, ResourceType::Stylesheet);
            } else if (rel == "icon" || rel == "apple-touch-icon" ||
                       rel == "apple-touch-icon-precomposed") {
                addFrom(element, "href", ReferenceRole::Resource, ResourceType::Image);
            } else if (rel == "preload") {
                const std::optional<ResourceType> type = preloadType(element);
                if (type == ResourceType::Image && hasAttribute(element, "imagesrcset")) {
                    const auto chosen =
                        chooseSrcsetCandidate(attributeView(element, "imagesrcset"), screen_,
                                              attributeView(element, "href"));
                    if (chosen)
                        add(ReferenceRole::Resource, *chosen, type);
                } else {
                    addFrom(element, "href", ReferenceRole::Resource, type);
                }
            } else if (rel == "modulepreload") {
                addFrom(element, "href", ReferenceRole::Resource, ResourceType::Script);
            } else if (rel == "manifest") {
                addFrom(element, "href", ReferenceRole::Resource, ResourceType::Other);
            } else {
                continue;
            }
            return; // one fetch however many of these the rel names
        }
    }

    // An img inside a picture takes the first source that fits the screen, else its own set.
    void image(const GumboNode* node)
    {
        const GumboElement& element = node->v.element;
        if (isPicture(node->parent)) {
            const GumboVector& siblings = node->parent->v.element.children;
            for (unsigned int i = 0; i < siblings.length; ++i) {
                const auto* sibling = static_cast<const GumboNode*>(siblings.data[i]);
                if (sibling == node)
                    break;
                if (!isElement(sibling, GUMBO_TAG_SOURCE))
                    continue;
                const GumboElement& source = sibling->v.element;
                if (!hasAttribute(source, "srcset") ||
                    !mediaMatches(attributeView(source, "media"), screen_) ||
                    !supportedSourceType(attributeView(source, "type")))
                    continue;
                // A source whose set holds no candidate is passed over, like one that does
                // not match.
                if (const auto chosen =
                        chooseSrcsetCandidate(attributeView(source, "srcset"), screen_)) {
                    add(ReferenceRole::Resource, *chosen, ResourceType::Image);
                    return;
                }
            }
        }
        if (const auto chosen = chooseSrcsetCandidate(attributeView(element, "srcset"), screen_,
                                                      attributeView(element, "src")))
            add(ReferenceRole::Resource, *chosen, ResourceType::Image);
    }

    // A media element's own src, else its first source a browser can play.
    void media(const GumboElement& element)
    {
        if (hasAttribute(element, "src")) {
            addFrom(element, "src", ReferenceRole::Resource, ResourceType::Media);
            return;
        }
        for (unsigned int i = 0; i < element.children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
            if (!isElement(child, GUMBO_TAG_SOURCE))
                continue;
            const GumboElement& source = child->v.element;
            if (hasAttribute(source, "src") && supportedSourceType(attributeView(source, "type"))) {
                addFrom(source, "src", ReferenceRole::Resource, ResourceType::Media);
                return;
            }
        }
    }

    const ScreenModel& screen_;
    HtmlReferences result_;
};

} // namespace

HtmlReferences htmlReferences(QByteArrayView html, const ScreenModel& screen)
{
    const QByteArray guarded = limitNesting(html);
    GumboOptions options = kGumboDefaultOptions;
    // The parser keeps every parse error with a copy of the open elements; on deep pages that
    // list alone grows with the square of the depth. No error is ever looked at here.
    options.max_errors = 0;
    GumboOutput* output =
        gumbo_parse_with_options(&options, guarded.constData(), std::size_t(guarded.size()));
    HtmlReferences references = Collector(screen).run(output->document);
    gumbo_destroy_output(&options, output);
    return references;
}
