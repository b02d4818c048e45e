#pragma once

#include "core/page/html_depth_guard.h"

#include <QByteArray>
#include <QByteArrayView>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct myhtml_tree_node; // the parser's node, for code that talks to the parser itself

enum class HtmlNamespace { Html, Svg, MathMl, Other };

// A selector's weight in the cascade: ids, then classes, attributes and pseudo-classes, then
// types and pseudo-elements.
struct Specificity
{
    int ids = 0;
    int classes = 0;
    int types = 0;
    auto operator<=>(const Specificity&) const = default;
};

class HtmlDocument;
struct ParsedHtml;

// What the selector engine may still do for a page: tests of a compound against an element,
// and elements matched. Shared by every list matched with it, so that a stylesheet of a
// million rules each cheap alone still ends; once spent, matching stops and says so.
struct SelectorBudget
{
    std::int64_t tests = 0;
    std::int64_t matches = 0;
    bool spent() const { return tests < 0 || matches < 0; }
};

// An element of a parsed page; a handle that stays valid as long as its document does.
class HtmlElement
{
public:
    HtmlElement() = default;

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const HtmlElement& other) const { return node_ == other.node_; }

    // The local name in lower case, as the parser knows it ("img", "path", "my-widget").
    QByteArrayView tagName() const;
    HtmlNamespace nameSpace() const;
    // An HTML element of this (lower-case) name; an SVG <a> or <style> is not one.
    bool isHtml(QByteArrayView name) const;

    // The value with character references decoded; nothing if the attribute is absent.
    std::optional<QByteArrayView> attribute(QByteArrayView name) const;
    bool hasAttribute(QByteArrayView name) const;

    // Elements only; text and comments are stepped over. Null where there is none.
    HtmlElement parent() const;
    HtmlElement firstChild() const;
    HtmlElement nextSibling() const;
    HtmlElement previousSibling() const;
    std::vector<HtmlElement> children() const;

    // The text of the element's own text children, without that of its descendants: the CSS
    // of a style element, the JSON of an import map.
    QByteArray ownText() const;

    // Where the parser found the start tag, in bytes from the start of the page as given; -1
    // for an element the parser made up (an implied <html>, <head> or <body>).
    qsizetype offset() const;
    // The place in document order, from 0: a key for tables over the elements.
    int index() const;

    myhtml_tree_node* node() const { return node_; }

private:
    friend class HtmlDocument;
    friend class SelectorMatcher;
    HtmlElement(const ParsedHtml* document, myhtml_tree_node* node)
        : document_(document)
        , node_(node)
    {}

    const ParsedHtml* document_ = nullptr;
    myhtml_tree_node* node_ = nullptr;
};

// A selector list compiled once, to be matched against any number of documents. Invalid, like
// a browser's, when any selector in it is not understood: the whole rule is then dropped.
// Understood beyond the parser's own vocabulary: :is() and :where(); :focus-within and
// :focus-visible (which, like :hover, :focus, :active, :visited and :target, match nothing in
// a page nobody has touched). A pseudo-element (::before, ::after, ::marker...) counts as
// matching the element it belongs to, since what it loads is loaded for that element.
class SelectorList
{
public:
    SelectorList();
    SelectorList(SelectorList&&) noexcept;
    SelectorList& operator=(SelectorList&&) noexcept;
    ~SelectorList();

    static SelectorList parse(QByteArrayView text);

    bool isValid() const;
    // The selectors in the list; 0 for an invalid list.
    int size() const;
    Specificity specificity(int selector) const;
    bool hasPseudoElement(int selector) const;

private:
    friend class HtmlDocument;
    friend class SelectorMatcher;
    struct Compiled;
    std::unique_ptr<Compiled> d_;
};

// A parsed page, as a browser with scripts on parses it (noscript holds text, not elements).
// The page passes the nesting guard first, so that no page can make the parser slow.
class HtmlDocument
{
public:
    HtmlDocument(HtmlDocument&&) noexcept;
    HtmlDocument& operator=(HtmlDocument&&) noexcept;
    ~HtmlDocument();

    // `nestingLimit` is for comparisons only: NoNestingLimit leaves the page unguarded.
    static HtmlDocument parse(QByteArrayView html, int nestingLimit = HtmlNestingLimit);

    // Every element in document order, outside template contents (which a browser keeps out
    // of the document).
    const std::vector<HtmlElement>& elements() const;
    HtmlElement root() const;
    // The body or frameset element; null when the page has neither.
    HtmlElement body() const;

    // Tags the nesting guard left out: nonzero only for a page nested past the limit.
    int cutTags() const;

    // The elements the list matches, in document order, each once. Bounded by the number of
    // elements times the nesting depth (which the guard caps) for any selector without :has(),
    // and by `budget` where one is given: a spent budget ends the search early, and what was
    // found by then is returned.
    std::vector<HtmlElement> select(const SelectorList& selectors,
                                    SelectorBudget* budget = nullptr) const;
    bool matchesAny(const SelectorList& selectors) const;
    // The highest specificity among the list's selectors that match the element.
    std::optional<Specificity> match(HtmlElement element, const SelectorList& selectors) const;

private:
    friend class HtmlElement;
    friend class SelectorMatcher;
    HtmlDocument();
    std::unique_ptr<ParsedHtml> d_;
};
