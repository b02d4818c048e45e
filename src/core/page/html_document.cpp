/*
 * Parses a page into myhtml's tree, after guardNesting has cut excess nesting, and matches CSS
 * selector lists against it. HtmlDocument::parse walks the tree once in document order, storing
 * each element's position plus one in its node's data field and its place in the page as written,
 * which HtmlElement::index and offset read back. SelectorList::parse rewrites the selector text
 * with inParserTerms and spacedCombinators, has mycss parse it, and compiles each selector into
 * compounds stored subject first. select, matchesAny and match then run SelectorMatcher, which
 * walks combinators itself and hands single simple selectors to modest's finder.
 */
#include "core/page/html_document.h"
#include "core/page/modest_library.h"

#include <QSet>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// Null counts as no element, so callers may pass a missing parent or sibling; text, comment,
// doctype and undefined nodes are skipped by every walk that uses this.
bool isElementNode(const myhtml_tree_node_t* node)
{
    return node && node->tag_id != MyHTML_TAG__UNDEF && node->tag_id != MyHTML_TAG__TEXT &&
           node->tag_id != MyHTML_TAG__COMMENT && node->tag_id != MyHTML_TAG__DOCTYPE;
}

// The namespace test keeps an svg or MathML element that shares the tag id from counting as the
// HTML one.
bool isHtmlTag(const myhtml_tree_node_t* node, myhtml_tag_id_t tag)
{
    return node && node->tag_id == tag && node->ns == MyHTML_NAMESPACE_HTML;
}

// Returns the node itself when it is already an element, else the first element reached by
// following next (forward) or prev links; null when that run of siblings holds none.
myhtml_tree_node_t* elementFrom(myhtml_tree_node_t* node, bool forward)
{
    while (node && !isElementNode(node))
        node = forward ? node->next : node->prev;
    return node;
}

// The parser's tree, its parser and the finder whose per-element tests the matcher borrows.
// One of each per page: the parser's objects are cheap next to a page's tree.
struct ParserObjects
{
    // Raw handles owned by this object, created together in the constructor and freed in the
    // destructor.
    myhtml_t* parser = nullptr;
    myhtml_tree_t* tree = nullptr;
    modest_finder_t* finder = nullptr;

    ParserObjects()
    {
        parser = modest().myhtml_create();
        // One thread: the parser's worker threads buy nothing for one page at a time and
        // make its memory and timing harder to bound.
        modest().myhtml_init(parser, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
        tree = modest().myhtml_tree_create();
        modest().myhtml_tree_init(tree, parser);
        finder = modest().modest_finder_create_simple();
    }
    ~ParserObjects()
    {
        // Reverse of creation order: the tree is released before the parser it was initialised
        // with.
        modest().modest_finder_destroy(finder, true);
        modest().myhtml_tree_destroy(tree);
        modest().myhtml_destroy(parser);
    }
    // Copies are deleted because two copies would each free the same handles in their destructors.
    ParserObjects(const ParserObjects&) = delete;
    ParserObjects& operator=(const ParserObjects&) = delete;
};

// The CSS parser that compiles selector lists. A compiled list lives in this parser's memory,
// so each list holds on to the parser it came from; one parser per thread serves them all.
struct SelectorParser
{
    mycss_t* css = nullptr;
    mycss_entry_t* entry = nullptr;

    SelectorParser()
    {
        css = modest().mycss_create();
        modest().mycss_init(css);
        // The entry is initialised against css and is freed before it in the destructor.
        entry = modest().mycss_entry_create();
        modest().mycss_entry_init(css, entry);
    }
    ~SelectorParser()
    {
        modest().mycss_entry_destroy(entry, true);
        modest().mycss_destroy(css, true);
    }
    SelectorParser(const SelectorParser&) = delete;
    SelectorParser& operator=(const SelectorParser&) = delete;

    // Kept for the thread's life: a stylesheet compiles its selectors one at a time, and a
    // parser made afresh for each was a fifth of a large sheet's time.
    static std::shared_ptr<SelectorParser> forThisThread()
    {
        // Each thread builds its own parser on first call. Callers get shared ownership, so a
        // compiled list keeps its parser alive even after this thread-local copy is destroyed at
        // thread exit.
        thread_local const std::shared_ptr<SelectorParser> shared =
            std::make_shared<SelectorParser>();
        return shared;
    }
};

bool isIdentifierChar(char c)
{
    // Bytes of 0x80 and above count as name characters, so a UTF-8 pseudo-class name is taken
    // whole rather than cut at its first non-ASCII byte.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// :is() and :where() take complex selectors, which the CSS parser reads only inside :has().
// They are handed to it as :has() and told apart again, in the order they are written, when
// the list is compiled.
enum class ListFunction { Has, Is, Where };

// The selector text in the CSS parser's vocabulary. :focus-within and :focus-visible match
// nothing in an untouched page, just like :focus; :current(), which no browser knows, stays
// unknown.
// mycss reads past its input when a combinator follows a compound selector without white space
// ("a>b", "li+li"), as minified stylesheets write them; a space before each combinator gives it
// the form it reads safely and means the same. Strings, attribute selectors and the "+" of an
// An+B ("2n+1") are left as they are.
QByteArray spacedCombinators(const QByteArray& text)
{
    // Only a space before the combinator is added: "a>b" becomes "a >b" and "li+li" becomes "li
    // +li", while "a > b" is left alone because out already ends in a space. Inside quotes and
    // after a backslash bytes are copied as they stand, and inside brackets "~=" and the like are
    // never spaced.
    QByteArray out;
    out.reserve(text.size() + 16);
    int brackets = 0;
    int parentheses = 0;
    char quote = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quote) {
            // Inside a string an escaped byte is copied with its backslash, so an escaped quote
            // does not end the string.
            if (c == '\\' && at + 1 < text.size()) {
                out.append(c);
                out.append(text[++at]);
                continue;
            }
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '\\' && at + 1 < text.size()) {
            out.append(c);
            out.append(text[++at]);
            continue;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']' && brackets > 0) {
            --brackets;
        } else if (c == '(') {
            ++parentheses;
        } else if (c == ')' && parentheses > 0) {
            --parentheses;
        } else if (brackets == 0 && (c == '>' || c == '~' || c == '+') && !out.isEmpty() &&
                   out.back() != ' ') {
            const char before = out.back();
            // Trace ":nth-child(2n+1)": at "+" parentheses is 1 and the byte before is "n", so no
            // space is added; "(+5)" is kept the same way, but ":not(a+b)" becomes ":not(a +b)"
            // since "a" is none of those bytes.
            const bool anPlusB = c == '+' && parentheses > 0 &&
                                 ((before >= '0' && before <= '9') || before == 'n' ||
                                  before == 'N' || before == '(');
            if (!anPlusB)
                out.append(' ');
        }
        out.append(c);
    }
    return out;
}

QByteArray inParserTerms(QByteArrayView text, std::vector<ListFunction>& functions)
{
    // Trace ":is(.a, :where(b))": both names are written as ":has" and functions receives Is then
    // Where, the order in which compile later meets the parser's :has entries. Names are compared
    // in lower case, but any other pseudo-class keeps its written spelling.
    QByteArray out;
    out.reserve(text.size() + 16);
    qsizetype at = 0;
    while (at < text.size()) {
        const char c = text[at];
        // An escape is copied with the byte after it, so an escaped colon never starts a
        // pseudo-class.
        if (c == '\\') {
            out.append(text.sliced(at, std::min<qsizetype>(2, text.size() - at)));
            at += 2;
            continue;
        }
        // Strings are copied unchanged up to the matching quote, stepping over escaped bytes; an
        // unclosed string runs to the end of the text.
        if (c == '"' || c == '\'') {
            qsizetype end = at + 1;
            while (end < text.size() && text[end] != c) {
                if (text[end] == '\\')
                    ++end;
                ++end;
            }
            end = std::min(end + 1, text.size());
            out.append(text.sliced(at, end - at));
            at = end;
            continue;
        }
        // Everything but a single colon is copied byte by byte; a double colon is copied whole, so
        // the name after it is never read as a pseudo-class.
        if (c != ':' || (at + 1 < text.size() && text[at + 1] == ':')) {
            if (c == ':') { // a pseudo-element keeps its name
                out.append("::");
                at += 2;
                continue;
            }
            out.append(c);
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        while (end < text.size() && isIdentifierChar(text[end]))
            ++end;
        const QByteArray name = text.sliced(at + 1, end - at - 1).toByteArray().toLower();
        // A function is told apart from a plain pseudo-class by the "(" right after its name; only
        // the name is rewritten, and the parenthesis and argument follow in later passes of the
        // loop.
        const bool function = end < text.size() && text[end] == '(';
        out.append(':');
        if (function && (name == "is" || name == "where" || name == "has")) {
            out.append("has");
            functions.push_back(name == "is"      ? ListFunction::Is
                                : name == "where" ? ListFunction::Where
                                                  : ListFunction::Has);
        } else if (function && name == "current")
            out.append("-unknown-current");
        else if (!function && (name == "focus-within" || name == "focus-visible"))
            out.append("focus");
        else
            out.append(text.sliced(at + 1, end - at - 1));
        at = end;
    }
    return out;
}

// Pseudo-classes of a state only a user brings about.
bool isInteractionState(unsigned int subType)
{
    // entryMatches answers false for these without asking the finder, so the page is matched as
    // never hovered, focused, activated, visited or targeted.
    return subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_HOVER ||
           subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FOCUS ||
           subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_ACTIVE ||
           subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_VISITED ||
           subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_TARGET;
}

// The functions whose value is a selector list, which compile recurses into and functionMatches
// looks up in inner.
bool takesSelectorList(unsigned int subType)
{
    return subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NOT ||
           subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_MATCHES ||
           subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_HAS;
}

bool takesAnPlusBOf(unsigned int subType)
{
    // These may carry "of S"; their value is an An+B entry whose of field holds that list.
    return subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_CHILD ||
           subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NTH_LAST_CHILD;
}

// Past these a selector is not worth a browser's time either; a list beyond them is dropped
// rather than allowed to make matching deep or long.
constexpr int SelectorNestingLimit = 16;
// compile fails once nesting exceeds 16, so the top list and 16 levels of nested functions are
// accepted; compileSelector fails at the 257th compound.
constexpr std::size_t CompoundLimit = 256;

} // namespace

// One selector of a list, compound by compound from the right (the subject) to the left.
struct CompiledSelector
{
    struct Compound
    {
        // Simple selectors of one compound, pointing into the parser's list, which Compiled keeps
        // alive.
        std::vector<mycss_selectors_entry_t*> entries;
        // How this compound relates to the next one to its left.
        mycss_selectors_combinator_t combinator = MyCSS_SELECTORS_COMBINATOR_UNDEF;
    };
    // compounds[0] is the subject; compounds[i].combinator links it to compounds[i + 1], and the
    // last one's is the leading combinator.
    std::vector<Compound> compounds;
    Specificity specificity;
    // Set by a pseudo-element; compileSelector rejects anything after it, so it can only sit in
    // the subject.
    bool pseudoElement = false;
    // The tags ("<div"), ids ("#top") and classes (".nav") that some element of the page must
    // have, in lower case, for the selector to match at all.
    std::vector<QByteArray> required;
};

namespace {

// A selector's tag, id or class as a key of the page's set of them. Lower case on both sides,
// which only ever lets more through: the matcher then decides case as the page's mode wants.
QByteArray presenceKey(char kind, QByteArrayView name)
{
    // Example: an id "Top" gives "#top", a tag "DIV" gives "<div".
    QByteArray key;
    key.reserve(name.size() + 1);
    key.append(kind);
    key.append(name.toByteArray().toLower());
    return key;
}

void noteRequired(const mycss_selectors_entry_t* entry, std::vector<QByteArray>& required)
{
    // Entries without a key add nothing, nor do attributes, pseudo-classes or functions; the lists
    // inside :not() or :is() are never required, since their function entry falls to default.
    if (!entry->key || !entry->key->data)
        return;
    const QByteArrayView name(entry->key->data, qsizetype(entry->key->length));
    switch (entry->type) {
    case MyCSS_SELECTORS_TYPE_ELEMENT:
        if (name != "*")
            required.push_back(presenceKey('<', name));
        return;
    case MyCSS_SELECTORS_TYPE_ID:
        required.push_back(presenceKey('#', name));
        return;
    case MyCSS_SELECTORS_TYPE_CLASS:
        required.push_back(presenceKey('.', name));
        return;
    default:
        return;
    }
}

} // namespace

// Owns a parsed selector list and everything compile derived from it; matching only reads
// selectors, inner and functionOf.
struct SelectorList::Compiled
{
    // Declared before list, so the parser is still alive when the destructor body frees the list
    // from its memory.
    std::shared_ptr<SelectorParser> parser;
    mycss_selectors_list_t* list = nullptr;
    bool valid = false;
    std::vector<CompiledSelector> selectors;
    // The lists inside :not(), :is(), :where() and :has(), compiled alongside.
    std::unordered_map<const mycss_selectors_list_t*, std::vector<CompiledSelector>> inner;
    std::vector<ListFunction> functions; // each :has() the parser saw, as written
    // Index of the next entry of functions to hand out; compile meets :has entries depth first and
    // left to right, the order inParserTerms wrote them in.
    std::size_t nextFunction = 0;
    // Which function each rewritten :has entry stands for, so the matcher can treat :is and :where
    // as plain lists.
    std::unordered_map<const mycss_selectors_entry_t*, ListFunction> functionOf;

    ~Compiled()
    {
        if (list)
            modest().mycss_selectors_list_destroy(modest().mycss_entry_selectors(parser->entry),
                                                  list, true);
    }

    std::optional<std::vector<CompiledSelector>> compile(const mycss_selectors_list_t* from,
                                                         int nesting)
    {
        // One failed selector fails the whole list, and parse then leaves it invalid.
        if (!from || nesting > SelectorNestingLimit || from->entries_list_length == 0 ||
            (from->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD))
            return std::nullopt;
        std::vector<CompiledSelector> compiled;
        for (std::size_t i = 0; i < from->entries_list_length; ++i) {
            std::optional<CompiledSelector> selector =
                compileSelector(from->entries_list[i].entry, nesting);
            if (!selector)
                return std::nullopt;
            compiled.push_back(std::move(*selector));
        }
        return compiled;
    }

    std::optional<CompiledSelector> compileSelector(mycss_selectors_entry_t* first, int nesting)
    {
        if (!first)
            return std::nullopt;
        // mycss links a selector's entries left to right; each entry with a combinator starts a
        // new compound that stores it. Trace "div > p.x": div starts the first compound with none,
        // p starts the second with ">", and .x joins p's compound.
        std::vector<CompiledSelector::Compound> leftToRight;
        CompiledSelector selector;
        for (mycss_selectors_entry_t* entry = first; entry; entry = entry->next) {
            if (entry == first || entry->combinator != MyCSS_SELECTORS_COMBINATOR_UNDEF) {
                if (selector.pseudoElement) // a pseudo-element ends a selector
                    return std::nullopt;
                leftToRight.push_back({{}, entry->combinator});
            }
            if (selector.pseudoElement || leftToRight.size() > CompoundLimit)
                return std::nullopt;
            // The column combinator "||" is not supported, so a selector using it fails.
            if (entry->combinator == MyCSS_SELECTORS_COMBINATOR_COLUMN)
                return std::nullopt;
            if (!addEntry(entry, selector, nesting))
                return std::nullopt;
            noteRequired(entry, selector.required);
            leftToRight.back().entries.push_back(entry);
        }
        // Each compound's combinator says how it relates to the one on its left; the leftmost
        // keeps the leading one, which only a :has() argument has.
        for (std::size_t i = leftToRight.size(); i-- > 0;) {
            // Reversed, "div > p.x" becomes [{p, .x; >}, {div}], subject first, the order
            // matches() walks.
            CompiledSelector::Compound compound = std::move(leftToRight[i]);
            selector.compounds.push_back(std::move(compound));
        }
        return selector;
    }

    bool addEntry(mycss_selectors_entry_t* entry, CompiledSelector& selector, int nesting)
    {
        // Specificity is summed as entries are added: ids, then classes, attributes and
        // pseudo-classes, then types and pseudo-elements; the universal "*" adds nothing.
        Specificity& weight = selector.specificity;
        switch (entry->type) {
        case MyCSS_SELECTORS_TYPE_ELEMENT:
            if (!(entry->key && entry->key->length == 1 && entry->key->data[0] == '*'))
                ++weight.types;
            // An element entry without a key fails the selector.
            return entry->key != nullptr;
        case MyCSS_SELECTORS_TYPE_ID:
            ++weight.ids;
            return true;
        case MyCSS_SELECTORS_TYPE_CLASS:
        case MyCSS_SELECTORS_TYPE_ATTRIBUTE:
            ++weight.classes;
            return true;
        case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS:
            ++weight.classes;
            // A pseudo-class the parser did not recognise fails the whole list rather than
            // matching nothing.
            return entry->sub_type != MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_UNKNOWN &&
                   entry->sub_type != MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_UNDEF;
        case MyCSS_SELECTORS_TYPE_PSEUDO_ELEMENT:
            ++weight.types;
            selector.pseudoElement = true;
            return entry->sub_type != MyCSS_SELECTORS_SUB_TYPE_PSEUDO_ELEMENT_UNKNOWN &&
                   entry->sub_type != MyCSS_SELECTORS_SUB_TYPE_PSEUDO_ELEMENT_UNDEF;
        case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS_FUNCTION:
            return addFunction(entry, weight, nesting);
        default:
            return false;
        }
    }

    // :not(), :is() and :has() weigh as much as the heaviest selector inside, :where() nothing,
    // :nth-child(An+B of S) a pseudo-class and the heaviest of S.
    bool addFunction(mycss_selectors_entry_t* entry, Specificity& weight, int nesting)
    {
        // Trace ":not(#a, .b)": the inner selectors weigh one id and one class; the heavier is
        // added, so the :not weighs one id. ":nth-child(2n of .x)" weighs two classes, one for
        // itself and one for .x.
        const unsigned int subType = entry->sub_type;
        if (subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_UNKNOWN ||
            subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_UNDEF || !entry->value)
            return false;
        const mycss_selectors_list_t* argument = nullptr;
        if (takesSelectorList(subType)) {
            argument = static_cast<const mycss_selectors_list_t*>(entry->value);
        } else if (takesAnPlusBOf(subType)) {
            const auto* anPlusB = static_cast<const mycss_an_plus_b_entry_t*>(entry->value);
            // A broken An+B fails the selector.
            if (anPlusB->is_broken)
                return false;
            argument = anPlusB->of;
            ++weight.classes;
        } else {
            // Any other known function counts as one pseudo-class and has no list to compile.
            ++weight.classes;
        }
        if (!argument)
            return true;
        ListFunction function = ListFunction::Has;
        // Only :has entries draw from functions; if it runs out, the entry stays a real :has.
        if (subType == MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_HAS) {
            if (nextFunction < functions.size())
                function = functions[nextFunction++];
            functionOf.emplace(entry, function);
        }
        std::optional<std::vector<CompiledSelector>> compiled = compile(argument, nesting + 1);
        if (!compiled)
            return false;
        // Only :has() takes a selector that starts with a combinator.
        if (function != ListFunction::Has &&
            std::any_of(compiled->begin(), compiled->end(), [](const CompiledSelector& inside) {
                // back() is the leftmost compound, whose combinator is set only when the argument
                // began with one, as "> img" does.
                return inside.compounds.back().combinator != MyCSS_SELECTORS_COMBINATOR_UNDEF;
            }))
            return false;
        if (function != ListFunction::Where) {
            Specificity heaviest;
            for (const CompiledSelector& inside : *compiled)
                heaviest = std::max(heaviest, inside.specificity);
            weight.ids += heaviest.ids;
            weight.classes += heaviest.classes;
            weight.types += heaviest.types;
        }
        // Keyed by the parser's list pointer, the same pointer functionMatches later reads from
        // the entry's value.
        inner.emplace(argument, std::move(*compiled));
        return true;
    }
};

// Everything a parsed page owns. objects is declared first, so the tree is freed last, after the
// elements that point into it.
struct ParsedHtml
{
    ParserObjects objects;
    std::vector<HtmlElement> elements;
    // Parallel to elements: each element's place in the page as written, or -1 for an element with
    // no token.
    std::vector<qsizetype> offsets;
    // The first body or frameset in document order; empty when there is none.
    HtmlElement body;
    int cutTags = 0;
    // Every tag, id and class of the page as presenceKey() writes them; made on first use.
    std::optional<QSet<QByteArray>> present;

    const QSet<QByteArray>& presentKeys()
    {
        // Built once: elements do not change after parse, so later calls reuse the set.
        if (present)
            return *present;
        present.emplace();
        for (const HtmlElement& element : elements) {
            present->insert(presenceKey('<', element.tagName()));
            if (const std::optional<QByteArrayView> id = element.attribute("id"))
                present->insert(presenceKey('#', *id));
            if (const std::optional<QByteArrayView> classes = element.attribute("class")) {
                // simplified() trims and folds runs of white space, so "  a   b " yields "a" and
                // "b".
                for (const QByteArray& name : classes->toByteArray().simplified().split(' '))
                    present->insert(presenceKey('.', name));
            }
        }
        return *present;
    }

    // False when the selector needs a tag, id or class no element has: it cannot match, and
    // the matcher need not look, as a browser's ancestor filter rejects such selectors early.
    bool mayMatch(const CompiledSelector& selector)
    {
        // A selector with no required key, such as "*" or "[href]", always passes.
        const QSet<QByteArray>& keys = presentKeys();
        return std::all_of(selector.required.begin(), selector.required.end(),
                           [&keys](const QByteArray& key) { return keys.contains(key); });
    }
};

// Right-to-left matching as browsers do it: the subject first, then its ancestors or earlier
// siblings. A failure says how far back the search may restart, so that a selector such as
// "div div div p" costs the depth of the tree per element rather than its power.
class SelectorMatcher
{
public:
    // Without a budget the matcher runs every test to the end.
    SelectorMatcher(const HtmlDocument& document, const SelectorList::Compiled& list,
                    SelectorBudget* budget = nullptr)
        : document_(document)
        , list_(list)
        , budget_(budget)
    {}

    // True when any selector matches node as its subject, with no :has anchor.
    bool anyMatches(const std::vector<CompiledSelector>& selectors, myhtml_tree_node_t* node) const
    {
        return std::any_of(selectors.begin(), selectors.end(),
                           [&](const CompiledSelector& selector) {
                               return matches(selector, 0, node, nullptr) == Result::Matched;
                           });
    }

    bool matchesSelector(const CompiledSelector& selector, myhtml_tree_node_t* node) const
    {
        return matches(selector, 0, node, nullptr) == Result::Matched;
    }

private:
    // Tells the caller how far to back off. RestartFromLaterSibling: this compound failed here, so
    // the caller may try its next candidate. RestartFromDescendant: a descendant walk above should
    // try a further ancestor, but a "~" walk must stop. NotMatchedGlobally: no element can satisfy
    // the rest, or the budget ran out, so everything stops.
    enum class Result {
        Matched,
        RestartFromLaterSibling,
        RestartFromDescendant,
        NotMatchedGlobally
    };

    static myhtml_tree_node_t* parentElement(myhtml_tree_node_t* node)
    {
        // A parent that is not an element ends the ancestor walk with null.
        myhtml_tree_node_t* parent = node->parent;
        return isElementNode(parent) ? parent : nullptr;
    }

    static myhtml_tree_node_t* previousElement(myhtml_tree_node_t* node)
    {
        return elementFrom(node->prev, false);
    }

    static myhtml_tree_node_t* step(myhtml_tree_node_t* node,
                                    mycss_selectors_combinator_t combinator)
    {
        // Sibling combinators look at earlier element siblings, since matching runs right to left;
        // descendant and child combinators look at the parent.
        if (combinator == MyCSS_SELECTORS_COMBINATOR_NEXT_SIBLING ||
            combinator == MyCSS_SELECTORS_COMBINATOR_FOLLOWING_SIBLING)
            return previousElement(node);
        return parentElement(node);
    }

    // How the leftmost compound of a :has() argument must stand to the element it is about.
    static bool relatedToAnchor(myhtml_tree_node_t* node, mycss_selectors_combinator_t leading,
                                myhtml_tree_node_t* anchor)
    {
        // Only the leftmost compound of a :has argument is checked against the anchor. Trace "+
        // p": the candidate must have the anchor as its previous element sibling; with no leading
        // combinator the anchor must be some ancestor.
        switch (leading) {
        case MyCSS_SELECTORS_COMBINATOR_CHILD:
            return node->parent == anchor;
        case MyCSS_SELECTORS_COMBINATOR_NEXT_SIBLING:
            return previousElement(node) == anchor;
        case MyCSS_SELECTORS_COMBINATOR_FOLLOWING_SIBLING:
            for (myhtml_tree_node_t* before = previousElement(node); before;
                 before = previousElement(before)) {
                if (before == anchor)
                    return true;
            }
            return false;
        default:
            for (myhtml_tree_node_t* above = node->parent; above; above = above->parent) {
                if (above == anchor)
                    return true;
            }
            return false;
        }
    }

    Result matches(const CompiledSelector& selector, std::size_t at, myhtml_tree_node_t* node,
                   myhtml_tree_node_t* anchor) const
    {
        // Each compound test spends one unit; once tests drop below zero every pending walk stops
        // with NotMatchedGlobally.
        if (budget_ && --budget_->tests < 0)
            return Result::NotMatchedGlobally;
        const CompiledSelector::Compound& compound = selector.compounds[at];
        // A failed compound lets the caller move on to its next candidate.
        if (!compoundMatches(compound, node, at == 0))
            return Result::RestartFromLaterSibling;
        // All compounds matched; inside :has the leftmost must also stand to the anchor as its
        // leading combinator says.
        if (at + 1 == selector.compounds.size()) {
            if (anchor && !relatedToAnchor(node, compound.combinator, anchor))
                return Result::RestartFromLaterSibling;
            return Result::Matched;
        }
        const mycss_selectors_combinator_t combinator = compound.combinator;
        const bool sibling = combinator == MyCSS_SELECTORS_COMBINATOR_NEXT_SIBLING ||
                             combinator == MyCSS_SELECTORS_COMBINATOR_FOLLOWING_SIBLING;
        // When a descendant walk runs out of ancestors, no higher start can do better, so the
        // whole match fails. Trace "div div p" on a p inside one div inside body: the leftmost
        // "div" finds none above that div and returns NotMatchedGlobally, and the middle compound
        // gives up instead of trying body and html.
        const Result notFound =
            sibling ? Result::RestartFromDescendant : Result::NotMatchedGlobally;
        for (myhtml_tree_node_t* next = step(node, combinator); next;
             next = step(next, combinator)) {
            const Result result = matches(selector, at + 1, next, anchor);
            // Matched and NotMatchedGlobally end the walk; "+" has a single candidate, so its
            // result is passed on as is.
            if (result == Result::Matched || result == Result::NotMatchedGlobally ||
                combinator == MyCSS_SELECTORS_COMBINATOR_NEXT_SIBLING)
                return result;
            // ">" has a single candidate too; its failure means only a different descendant start
            // could help.
            if (combinator == MyCSS_SELECTORS_COMBINATOR_CHILD)
                return Result::RestartFromDescendant;
            // For "~", a deeper RestartFromDescendant rules out every earlier sibling as well;
            // otherwise the next earlier sibling or higher ancestor is tried.
            if (result == Result::RestartFromDescendant &&
                combinator == MyCSS_SELECTORS_COMBINATOR_FOLLOWING_SIBLING)
                return result;
        }
        return notFound;
    }

    bool compoundMatches(const CompiledSelector::Compound& compound, myhtml_tree_node_t* node,
                         bool subject) const
    {
        return std::all_of(
            compound.entries.begin(), compound.entries.end(),
            [&](mycss_selectors_entry_t* entry) { return entryMatches(entry, node, subject); });
    }

    bool entryMatches(mycss_selectors_entry_t* entry, myhtml_tree_node_t* node, bool subject) const
    {
        // The finder's tests also report specificity; it is thrown away, as compile already
        // computed it.
        modest_finder_t* finder = document_.d_->objects.finder;
        mycss_selectors_specificity_t unused{0, 0, 0};
        switch (entry->type) {
        case MyCSS_SELECTORS_TYPE_ELEMENT:
            return modest().modest_finder_selector_type_element(finder, node, entry, &unused);
        case MyCSS_SELECTORS_TYPE_ID:
            return modest().modest_finder_selector_type_id(finder, node, entry, &unused);
        case MyCSS_SELECTORS_TYPE_CLASS:
            return modest().modest_finder_selector_type_class(finder, node, entry, &unused);
        case MyCSS_SELECTORS_TYPE_ATTRIBUTE:
            return modest().modest_finder_selector_type_attribute(finder, node, entry, &unused);
        case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS:
            if (isInteractionState(entry->sub_type))
                return false;
            return modest().modest_finder_selector_type_pseudo_class(finder, node, entry, &unused);
        case MyCSS_SELECTORS_TYPE_PSEUDO_ELEMENT:
            // A pseudo-element names part of the subject, so it holds only there; compile rules
            // out any other place for it.
            return subject;
        case MyCSS_SELECTORS_TYPE_PSEUDO_CLASS_FUNCTION:
            return functionMatches(entry, node);
        default:
            return false;
        }
    }

    bool functionMatches(mycss_selectors_entry_t* entry, myhtml_tree_node_t* node) const
    {
        // Functions without a selector list, the An+B ones included, are left to the finder.
        if (!takesSelectorList(entry->sub_type)) {
            modest_finder_t* finder = document_.d_->objects.finder;
            mycss_selectors_specificity_t unused{0, 0, 0};
            return modest().modest_finder_selector_type_pseudo_class_function(finder, node, entry,
                                                                              &unused);
        }
        const auto found =
            list_.inner.find(static_cast<const mycss_selectors_list_t*>(entry->value));
        // A list that was not compiled here matches nothing.
        if (found == list_.inner.end())
            return false;
        const std::vector<CompiledSelector>& inside = found->second;
        switch (entry->sub_type) {
        case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_NOT:
            // An exhausted budget makes anyMatches false, which turns :not true; select drops
            // results once the budget is spent for that reason.
            return !anyMatches(inside, node);
        case MyCSS_SELECTORS_SUB_TYPE_PSEUDO_CLASS_FUNCTION_HAS: {
            const auto function = list_.functionOf.find(entry);
            // Entries written as :is or :where test the element itself; real :has entries, or ones
            // missing from functionOf, search around it.
            if (function == list_.functionOf.end() || function->second == ListFunction::Has)
                return hasMatches(inside, node);
            return anyMatches(inside, node);
        }
        default:
            return anyMatches(inside, node);
        }
    }

    // The candidates of a :has() argument are the element's descendants, and for a leading
    // sibling combinator its later siblings and theirs.
    bool hasMatches(const std::vector<CompiledSelector>& selectors,
                    myhtml_tree_node_t* anchor) const
    {
        for (const CompiledSelector& selector : selectors) {
            const mycss_selectors_combinator_t leading = selector.compounds.back().combinator;
            const bool sibling = leading == MyCSS_SELECTORS_COMBINATOR_NEXT_SIBLING ||
                                 leading == MyCSS_SELECTORS_COMBINATOR_FOLLOWING_SIBLING;
            // For a descendant argument the walk covers the anchor's subtree and stops on climbing
            // back to it; for a sibling argument it starts at the anchor's next node and stops at
            // the parent, covering later siblings and their subtrees.
            myhtml_tree_node_t* stop = sibling ? anchor->parent : anchor;
            myhtml_tree_node_t* node = sibling ? anchor->next : anchor->child;
            while (node && node != stop) {
                if (budget_ && budget_->spent())
                    return false;
                // Passing the anchor makes matches check the leading combinator, so "> img"
                // accepts only children among all the nodes walked.
                if (isElementNode(node) && matches(selector, 0, node, anchor) == Result::Matched)
                    return true;
                // Template content is not descended into, as in the document's own walks.
                if (node->child && !isHtmlTag(node, MyHTML_TAG_TEMPLATE)) {
                    node = node->child;
                    continue;
                }
                // Climbs until a node with a next sibling turns up or the stop node is reached.
                while (node && node != stop && !node->next)
                    node = node->parent;
                if (node && node != stop)
                    node = node->next;
            }
        }
        return false;
    }

    const HtmlDocument& document_;
    // Gives the matcher the inner lists and functionOf of the list being matched.
    const SelectorList::Compiled& list_;
    SelectorBudget* budget_ = nullptr;
};

// --- HtmlElement ---

QByteArrayView HtmlElement::tagName() const
{
    // The name comes from the tree's tag table by id; an id it cannot name gives an empty view.
    std::size_t length = 0;
    const char* name = modest().myhtml_tag_name_by_id(node_->tree, node_->tag_id, &length);
    return name ? QByteArrayView(name, qsizetype(length)) : QByteArrayView();
}

HtmlNamespace HtmlElement::nameSpace() const
{
    switch (node_->ns) {
    case MyHTML_NAMESPACE_HTML:
        return HtmlNamespace::Html;
    case MyHTML_NAMESPACE_SVG:
        return HtmlNamespace::Svg;
    case MyHTML_NAMESPACE_MATHML:
        return HtmlNamespace::MathMl;
    default:
        return HtmlNamespace::Other;
    }
}

bool HtmlElement::isHtml(QByteArrayView name) const
{
    // A null element is never any tag.
    return node_ && node_->ns == MyHTML_NAMESPACE_HTML && tagName() == name;
}

std::optional<QByteArrayView> HtmlElement::attribute(QByteArrayView name) const
{
    myhtml_tree_attr_t* found =
        modest().myhtml_attribute_by_key(node_, name.constData(), std::size_t(name.size()));
    if (!found)
        return std::nullopt;
    std::size_t length = 0;
    // A null value pointer gives an empty view, so a present attribute never reads as absent.
    const char* value = modest().myhtml_attribute_value(found, &length);
    return value ? QByteArrayView(value, qsizetype(length)) : QByteArrayView("");
}

bool HtmlElement::hasAttribute(QByteArrayView name) const
{
    return modest().myhtml_attribute_by_key(node_, name.constData(), std::size_t(name.size())) !=
           nullptr;
}

HtmlElement HtmlElement::parent() const
{
    myhtml_tree_node_t* parent = node_->parent;
    return isElementNode(parent) ? HtmlElement(document_, parent) : HtmlElement();
}

HtmlElement HtmlElement::firstChild() const
{
    // A template's content is not part of the document.
    if (isHtmlTag(node_, MyHTML_TAG_TEMPLATE))
        return {};
    // Non-element children such as text are skipped; empty when there is none.
    myhtml_tree_node_t* child = elementFrom(node_->child, true);
    return child ? HtmlElement(document_, child) : HtmlElement();
}

HtmlElement HtmlElement::nextSibling() const
{
    myhtml_tree_node_t* next = elementFrom(node_->next, true);
    return next ? HtmlElement(document_, next) : HtmlElement();
}

HtmlElement HtmlElement::previousSibling() const
{
    myhtml_tree_node_t* previous = elementFrom(node_->prev, false);
    return previous ? HtmlElement(document_, previous) : HtmlElement();
}

std::vector<HtmlElement> HtmlElement::children() const
{
    std::vector<HtmlElement> children;
    // Built from firstChild, so a template has no children here.
    for (HtmlElement child = firstChild(); child; child = child.nextSibling())
        children.push_back(child);
    return children;
}

QByteArray HtmlElement::ownText() const
{
    QByteArray text;
    // Only direct text children are joined: "<p>a<b>x</b>c</p>" gives "ac".
    for (myhtml_tree_node_t* child = node_->child; child; child = child->next) {
        if (child->tag_id != MyHTML_TAG__TEXT)
            continue;
        std::size_t length = 0;
        const char* piece = modest().myhtml_node_text(child, &length);
        if (piece)
            text.append(piece, qsizetype(length));
    }
    return text;
}

qsizetype HtmlElement::offset() const
{
    // Read through index(), so it expects an element that parse numbered.
    return document_->offsets[std::size_t(index())];
}

int HtmlElement::index() const
{
    // parse stored the element's position plus one in data; a node whose data is still null reads
    // as -1.
    return int(reinterpret_cast<std::uintptr_t>(node_->data)) - 1;
}

// --- SelectorList ---

SelectorList::SelectorList() = default;
SelectorList::SelectorList(SelectorList&&) noexcept = default;
SelectorList& SelectorList::operator=(SelectorList&&) noexcept = default;
SelectorList::~SelectorList() = default;

SelectorList SelectorList::parse(QByteArrayView text)
{
    // The result always has d_, so a list that fails to parse or compile still frees mycss's list
    // in ~Compiled; isValid tells the cases apart.
    SelectorList result;
    result.d_ = std::make_unique<Compiled>();
    Compiled& compiled = *result.d_;
    compiled.parser = SelectorParser::forThisThread();
    // Pseudo-classes are renamed first, and the combinator spacing runs on the renamed text.
    const QByteArray prepared = spacedCombinators(inParserTerms(text, compiled.functions));
    mystatus_t status = 0;
    compiled.list = modest().mycss_selectors_parse(
        modest().mycss_entry_selectors(compiled.parser->entry), MyENCODING_UTF_8,
        prepared.constData(), std::size_t(prepared.size()), &status);
    // A parse error leaves the list invalid with no selectors.
    if (status != 0 || !compiled.list)
        return result;
    std::optional<std::vector<CompiledSelector>> selectors = compiled.compile(compiled.list, 0);
    if (selectors) {
        compiled.valid = true;
        compiled.selectors = std::move(*selectors);
    } else {
        // Inner lists compiled before the failure are dropped, since no valid selector refers to
        // them.
        compiled.inner.clear();
    }
    return result;
}

bool SelectorList::isValid() const
{
    // A default-constructed list has no d_ and is invalid.
    return d_ && d_->valid;
}

int SelectorList::size() const
{
    return isValid() ? int(d_->selectors.size()) : 0;
}

Specificity SelectorList::specificity(int selector) const
{
    // Expects a valid list and 0 <= selector < size(); the index is not checked.
    return d_->selectors[std::size_t(selector)].specificity;
}

bool SelectorList::hasPseudoElement(int selector) const
{
    return d_->selectors[std::size_t(selector)].pseudoElement;
}

// --- HtmlDocument ---

HtmlDocument::HtmlDocument()
    : d_(std::make_unique<ParsedHtml>())
{}
HtmlDocument::HtmlDocument(HtmlDocument&&) noexcept = default;
HtmlDocument& HtmlDocument::operator=(HtmlDocument&&) noexcept = default;
HtmlDocument::~HtmlDocument() = default;

HtmlDocument HtmlDocument::parse(QByteArrayView html, int nestingLimit)
{
    HtmlDocument document;
    ParsedHtml& parsed = *document.d_;
    // NoNestingLimit passes the page unchanged with no shifts, so originalOffset returns every
    // offset as it is.
    const GuardedHtml guarded = nestingLimit == NoNestingLimit
                                    ? GuardedHtml{html.toByteArray(), 0, {}}
                                    : guardNesting(html, nestingLimit);
    parsed.cutTags = guarded.cutTags;
    myhtml_tree_t* tree = parsed.objects.tree;
    // As a browser with scripts on: a noscript's content is text, never loaded.
    tree->flags = myhtml_tree_flags(tree->flags | MyHTML_TREE_FLAGS_SCRIPT);
    // The parser is handed the guarded bytes, so the positions its tree reports are in the guarded
    // text.
    modest().myhtml_parse(tree, MyENCODING_UTF_8, guarded.html.constData(),
                          std::size_t(guarded.html.size()));

    // Document order without recursion: the tree is not trusted to be shallow.
    myhtml_tree_node_t* top = modest().myhtml_tree_get_document(tree);
    // Preorder walk: each element is numbered when first reached, so elements is in document
    // order.
    myhtml_tree_node_t* node = top->child;
    while (node) {
        if (isElementNode(node)) {
            parsed.elements.push_back(HtmlElement(&parsed, node));
            // Stores the count after the push, the index plus one, so null data still means
            // unnumbered.
            node->data = reinterpret_cast<void*>(std::uintptr_t(parsed.elements.size()));
            qsizetype offset = -1;
            // Elements without a token keep -1. Otherwise the begin position is mapped back: with
            // shifts [(100, 130)], a guarded 150 becomes 130 + 50 = 180.
            if (node->token) {
                offset = guarded.originalOffset(
                    qsizetype(modest().myhtml_node_element_position(node).begin));
            }
            parsed.offsets.push_back(offset);
            // The first body or frameset met wins.
            if (!parsed.body &&
                (isHtmlTag(node, MyHTML_TAG_BODY) || isHtmlTag(node, MyHTML_TAG_FRAMESET)))
                parsed.body = HtmlElement(&parsed, node);
        }
        // Descends only into elements and never into templates, whose content stays unnumbered.
        if (node->child && isElementNode(node) && !isHtmlTag(node, MyHTML_TAG_TEMPLATE)) {
            node = node->child;
            continue;
        }
        // Climbs until a node with a next sibling turns up; reaching the document node ends the
        // walk.
        while (node && node != top && !node->next)
            node = node->parent;
        node = node && node != top ? node->next : nullptr;
    }
    return document;
}

const std::vector<HtmlElement>& HtmlDocument::elements() const
{
    return d_->elements;
}

HtmlElement HtmlDocument::root() const
{
    return d_->elements.empty() ? HtmlElement() : d_->elements.front();
}

HtmlElement HtmlDocument::body() const
{
    return d_->body;
}

int HtmlDocument::cutTags() const
{
    return d_->cutTags;
}

std::vector<HtmlElement> HtmlDocument::select(const SelectorList& selectors,
                                              SelectorBudget* budget) const
{
    std::vector<HtmlElement> found;
    // An invalid list or a spent budget gives nothing.
    if (!selectors.isValid() || (budget && budget->spent()))
        return found;
    std::vector<const CompiledSelector*> candidates;
    // Selectors needing a tag, id or class that no element has are dropped before any element is
    // tested.
    for (const CompiledSelector& selector : selectors.d_->selectors) {
        if (d_->mayMatch(selector))
            candidates.push_back(&selector);
    }
    if (candidates.empty())
        return found;
    const SelectorMatcher matcher(*this, *selectors.d_, budget);
    // Elements are tested in document order, so found is too. Each matched element spends one of
    // matches; once that drops below zero or tests are spent the loop stops, and the element
    // tested last is not kept.
    for (const HtmlElement& element : d_->elements) {
        const bool matched =
            std::any_of(candidates.begin(), candidates.end(), [&](const CompiledSelector* one) {
                return matcher.matchesSelector(*one, element.node_);
            });
        // A test cut short by the budget may have said "matched" for a :not(); it is not kept.
        if (budget && (budget->spent() || (matched && --budget->matches < 0)))
            break;
        if (matched)
            found.push_back(element);
    }
    return found;
}

bool HtmlDocument::matchesAny(const SelectorList& selectors) const
{
    if (!selectors.isValid())
        return false;
    const SelectorMatcher matcher(*this, *selectors.d_);
    // No budget and no presence filter; stops at the first element any selector matches.
    return std::any_of(d_->elements.begin(), d_->elements.end(), [&](const HtmlElement& element) {
        return matcher.anyMatches(selectors.d_->selectors, element.node_);
    });
}

std::optional<Specificity> HtmlDocument::match(HtmlElement element,
                                               const SelectorList& selectors) const
{
    if (!selectors.isValid() || !element)
        return std::nullopt;
    const SelectorMatcher matcher(*this, *selectors.d_);
    // Stays nullopt when no selector matches; otherwise holds the heaviest specificity among the
    // matching selectors, by Specificity's ordering.
    std::optional<Specificity> heaviest;
    for (const CompiledSelector& selector : selectors.d_->selectors) {
        if (matcher.matchesSelector(selector, element.node_))
            heaviest = std::max(heaviest.value_or(Specificity{}), selector.specificity);
    }
    return heaviest;
}
