/*
 * Reads a stylesheet into only the parts that decide what a page loads. SheetReader walks the text
 * once: readRules splits it at top-level braces and semicolons, using findTopLevel and skipOpaque
 * to step over comments, strings, escapes and bracketed groups. Each piece then goes to
 * statementAtRule, blockAtRule or styleRule. A style rule's block goes through readBlock, which
 * turns declarations into CssDeclaration via declaration and keptProperty, and hands nested blocks
 * to nested, which flattens them into rules of their own with selectors from resolveNesting.
 * importsAllowed_ starts true and is turned off by most rules, so an @import read after that is
 * ignored. parseDeclarations reuses readBlock for a style attribute.
 */
#include "core/page/css_stylesheet.h"

#include "core/page/css_references.h"

#include <QHash>

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Where the construct starting at `at` ends, if it is a comment, a string or an escape: the
// three things inside which braces, semicolons and commas mean nothing.
qsizetype skipOpaque(QByteArrayView css, qsizetype at)
{
    const char c = css[at];
    if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
        const qsizetype end = css.sliced(at + 2).indexOf(QByteArrayView("*/"));
        return end < 0 ? css.size() : at + 2 + end + 2;
    }
    if (c == '"' || c == '\'') {
        for (qsizetype i = at + 1; i < css.size(); ++i) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. A newline ends the string as the quote does, and is consumed with it.
            if (css[i] == '\\')
                ++i;
            else if (css[i] == c || css[i] == '\n')
                return i + 1;
        }
        return css.size();
    }
    // An escape covers the backslash and one following character, clamped to the end for a
    // trailing backslash.
    if (c == '\\')
        return std::min(at + 2, css.size());
    // Returning `at` unchanged tells every caller that the character is ordinary.
    return at;
}

// The first of `stops` at nesting depth 0 from `at` on, or the end. Parentheses and brackets
// nest as braces do, so a ";" inside url(...) or a selector's [attr=";"] stops nothing.
qsizetype findTopLevel(QByteArrayView css, qsizetype at, QByteArrayView stops)
{
    int depth = 0;
    while (at < css.size()) {
        const qsizetype skipped = skipOpaque(css, at);
        if (skipped != at) {
            at = skipped;
            continue;
        }
        const char c = css[at];
        // Stops are tested before depth changes, so with stops "{}" an opening brace at depth 0 is
        // returned rather than entered.
        if (depth == 0 && stops.contains(c))
            return at;
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
        else if (c == '}' && depth == 0 && stops.contains('}'))
            return at;
        ++at;
    }
    // With no stop found the result is css.size(); callers clamp it or compare against the size.
    return at;
}

QByteArray lowerTrimmed(QByteArrayView text)
{
    return text.trimmed().toByteArray().toLower();
}

QByteArrayView withoutComments(QByteArrayView text, QByteArray& storage)
{
    if (!text.contains(QByteArrayView("/*")))
        return text;
    storage.clear();
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == '/' && at + 1 < text.size() && text[at + 1] == '*') {
            at = skipOpaque(text, at);
            storage.append(' ');
            continue;
        }
        const qsizetype skipped = skipOpaque(text, at);
        const qsizetype next = skipped == at ? at + 1 : skipped;
        storage.append(text.sliced(at, next - at));
        at = next;
    }
    return storage;
}

// Only what can fetch a file, pick a font, generate text or take an element out of the
// rendering is kept.
bool keptProperty(const QByteArray& property, QByteArrayView value)
{
    if (property == "display" || property == "font" || property == "font-family" ||
        property == "font-weight" || property == "font-style" || property == "content")
        return true;
    // A shorthand without an image still takes away one an earlier rule gave.
    if (imagePropertySlot(property) >= 0)
        return true;
    // Any other property is kept only if its value contains one of these function spellings,
    // matched exactly as written.
    return value.contains(QByteArrayView("url(")) || value.contains(QByteArrayView("URL(")) ||
           value.contains(QByteArrayView("image-set(")) || value.contains(QByteArrayView("Url("));
}

// Holds the text as a view and the media check by reference, so both must outlive the reader.
// sheet_ collects the result and run moves it out, so run gives a full sheet only on its first
// call.
class SheetReader
{
public:
    SheetReader(QByteArrayView css, const MediaCheck& mediaMatches)
        : css_(css)
        , mediaMatches_(mediaMatches)
    {}

    CssStylesheet run()
    {
        // The whole text is read at top level, with no parent selectors and with @import
        // statements accepted.
        readRules(0, css_.size(), {}, true);
        return std::move(sheet_);
    }

    // Declarations and nested rules of a style rule's block; `selectors` is the rule's own list.
    void readBlock(qsizetype at, qsizetype end, const std::vector<QByteArray>& selectors,
                   std::vector<CssDeclaration>& declarations)
    {
        while (at < end) {
            while (at < end && (isWhitespace(css_[at]) || css_[at] == ';'))
                ++at;
            if (at >= end)
                break;
            const qsizetype skipped = skipOpaque(css_, at);
            // Only comments are skipped here; a string or escape at the start falls through and
            // becomes part of a declaration.
            if (css_[at] == '/' && skipped != at) {
                at = skipped;
                continue;
            }
            // A declaration ends at the first top-level ';', '{' or '}'. Clamping to `end` keeps
            // the scan inside this block, whose closing brace is at `end`.
            const qsizetype stop = std::min(findTopLevel(css_, at, ";{}"), end);
            if (stop < end && css_[stop] == '{') {
                // A nested rule (CSS nesting) or an at-rule inside a style rule.
                const qsizetype close = std::min(findTopLevel(css_, stop + 1, "}"), end);
                nested(at, stop, close, selectors);
                // `close` is the nested block's '}' or `end`, so reading resumes after it.
                at = close + 1;
                continue;
            }
            declaration(css_.sliced(at, stop - at), declarations);
            at = stop + 1;
        }
    }

private:
    void readRules(qsizetype at, qsizetype end, const std::vector<QByteArray>& parents,
                   bool topLevel)
    {
        while (at < end) {
            const char c = css_[at];
            if (isWhitespace(c) || c == ';') {
                ++at;
                continue;
            }
            // The HTML comment markers "<!--" and "-->" may stand between rules of a sheet and are
            // skipped like whitespace.
            if (c == '<' && css_.sliced(at).startsWith("<!--")) {
                at += 4;
                continue;
            }
            if (c == '-' && css_.sliced(at).startsWith("-->")) {
                at += 3;
                continue;
            }
            const qsizetype skipped = skipOpaque(css_, at);
            if (c == '/' && skipped != at) {
                at = skipped;
                continue;
            }
            // An at-rule may end at ';' as a statement or open a block. A qualified rule ends only
            // at a brace, so a ';' in a selector stays part of its prelude.
            const qsizetype stop = std::min(findTopLevel(css_, at, c == '@' ? ";{}" : "{}"), end);
            // With no block, an at-rule at top level is a statement. A selector without a block is
            // dropped but still closes the @import window. An at-rule statement inside a block is
            // dropped.
            if (stop >= end || css_[stop] != '{') {
                if (c == '@' && topLevel)
                    statementAtRule(css_.sliced(at, stop - at));
                else if (c != '@')
                    importsAllowed_ = false;
                // Skips the ';' or '}' that ended the piece; at `end` this moves past it and ends
                // the loop.
                at = stop + 1;
                continue;
            }
            const qsizetype close = std::min(findTopLevel(css_, stop + 1, "}"), end);
            if (c == '@')
                blockAtRule(at, stop, close, parents);
            else
                styleRule(css_.sliced(at, stop - at), stop + 1, close, parents);
            at = close + 1;
        }
    }

    // Reads the name after '@' up to whitespace, '(', a quote or '/', in lower case, and leaves
    // `rest` at that stop. For "@import url(a.css) screen" the name is "import" and rest is "
    // url(a.css) screen".
    static QByteArray atKeyword(QByteArrayView prelude, QByteArrayView& rest)
    {
        qsizetype i = 1;
        while (i < prelude.size() && !isWhitespace(prelude[i]) && prelude[i] != '(' &&
               prelude[i] != '"' && prelude[i] != '\'' && prelude[i] != '/')
            ++i;
        rest = prelude.sliced(i);
        return prelude.sliced(1, i - 1).toByteArray().toLower();
    }

    void statementAtRule(QByteArrayView prelude)
    {
        QByteArrayView rest;
        const QByteArray name = atKeyword(prelude, rest);
        // These may precede @import and leave importsAllowed_ as it is.
        if (name == "charset" || name == "layer" || name == "namespace")
            return;
        // Any other statement, or an @import once the window has closed, closes it for good.
        if (name != "import" || !importsAllowed_) {
            importsAllowed_ = false;
            return;
        }
        // The URL is the first reference; what follows it (layer(), supports(), media) is
        // the condition.
        const std::vector<CssReference> found = cssReferences(prelude, false);
        if (found.empty() || !found.front().isImport)
            return;
        QByteArray storage;
        // For "@import url(a.css) layer(base) supports(display:grid) screen", the text after the
        // URL is trimmed, then loses "layer(base)", then "supports(display:grid)", leaving
        // "screen" as the media.
        QByteArrayView after = withoutComments(afterFirstUrl(rest), storage).trimmed();
        after = skipImportCondition(after, "layer");
        after = skipImportCondition(after, "supports");
        CssImport import{found.front().url, after.trimmed().toByteArray(), true};
        import.mediaMatches = import.media.isEmpty() || mediaMatches_(import.media);
        sheet_.imports.push_back(std::move(import));
    }

    // A quoted URL ends where its string ends. Otherwise the first parenthesised group is taken as
    // the URL, and what follows its ')' is returned. With no '(' or an unclosed one, nothing is
    // left, so the import gets no media.
    static QByteArrayView afterFirstUrl(QByteArrayView rest)
    {
        qsizetype at = 0;
        while (at < rest.size() && isWhitespace(rest[at]))
            ++at;
        if (at < rest.size() && (rest[at] == '"' || rest[at] == '\''))
            return rest.sliced(skipOpaque(rest, at));
        const qsizetype open = rest.indexOf('(');
        if (open < 0)
            return {};
        const qsizetype close = findTopLevel(rest, open + 1, ")");
        return close < rest.size() ? rest.sliced(close + 1) : QByteArrayView();
    }

    // Removes a leading `name` or `name(...)`, ignoring case. A bare name followed by whitespace
    // or the end is removed too. A longer word such as "layers" is left as it is, and an unclosed
    // parenthesis leaves nothing.
    static QByteArrayView skipImportCondition(QByteArrayView text, QByteArrayView name)
    {
        if (text.size() < name.size() ||
            text.first(name.size()).compare(name, Qt::CaseInsensitive) != 0)
            return text;
        const QByteArrayView rest = text.sliced(name.size());
        if (rest.isEmpty() || isWhitespace(rest.front()))
            return rest.trimmed(); // a bare "layer"
        if (rest.front() != '(')
            return text;
        const qsizetype close = findTopLevel(rest, 1, ")");
        return close < rest.size() ? rest.sliced(close + 1).trimmed() : QByteArrayView();
    }

    void blockAtRule(qsizetype at, qsizetype open, qsizetype close,
                     const std::vector<QByteArray>& parents)
    {
        QByteArrayView rest;
        const QByteArray name = atKeyword(css_.sliced(at, open - at), rest);
        // @font-face closes the import window, and its descriptors are read like declarations with
        // no selectors.
        if (name == "font-face") {
            importsAllowed_ = false;
            CssFontFace face;
            readBlock(open + 1, close, {}, face.descriptors);
            sheet_.fontFaces.push_back(std::move(face));
            return;
        }
        // A @layer block passes its parents on and does not close the import window itself, though
        // a style rule inside it does.
        if (name == "layer") {
            readRules(open + 1, close, parents, false);
            return;
        }
        importsAllowed_ = false;
        if (name == "media") {
            QByteArray storage;
            // Comments in the query are replaced by spaces before the check; a query that fails
            // drops the block with everything in it.
            if (mediaMatches_(withoutComments(rest, storage).trimmed()))
                readRules(open + 1, close, parents, false);
            return;
        }
        // A browser of today understands these; their conditions are taken as met, since no
        // layout is computed here.
        if (name == "supports" || name == "container" || name == "scope")
            readRules(open + 1, close, parents, false);
        // Everything else (@keyframes, @page, @font-feature-values, @document, unknown rules)
        // loads nothing at page load.
    }

    void styleRule(QByteArrayView prelude, qsizetype at, qsizetype end,
                   const std::vector<QByteArray>& parents)
    {
        importsAllowed_ = false;
        QByteArray storage;
        const std::vector<QByteArray> own =
            resolveNesting(splitSelectorList(withoutComments(prelude, storage)), parents);
        if (own.empty())
            return;
        // A placeholder is pushed before the block is read, so this rule sits ahead of the rules
        // its nested blocks append and source order holds. If it keeps no declaration, the
        // placeholder is erased and those nested rules move up.
        const std::size_t place = sheet_.rules.size();
        sheet_.rules.push_back({});
        std::vector<CssDeclaration> declarations;
        readBlock(at, end, own, declarations);
        if (declarations.empty()) {
            sheet_.rules.erase(sheet_.rules.begin() + qsizetype(place));
            return;
        }
        // A single selector is stored as resolved; several are joined with ", ".
        sheet_.rules[place] = {own.size() == 1 ? own.front() : joined(own),
                               std::move(declarations)};
    }

    void nested(qsizetype at, qsizetype open, qsizetype close,
                const std::vector<QByteArray>& selectors)
    {
        // A nested at-rule's body is read as declarations for the enclosing selectors. So `a {
        // @media print { background: url(p.png) } }` becomes a rule for "a" after the enclosing
        // one when print matches. An at-rule that does not apply drops its body.
        if (css_[at] == '@') {
            QByteArrayView rest;
            const QByteArray name = atKeyword(css_.sliced(at, open - at), rest);
            QByteArray storage;
            const bool applies =
                (name == "media" && mediaMatches_(withoutComments(rest, storage).trimmed())) ||
                name == "supports" || name == "container" || name == "layer" || name == "scope";
            if (applies)
                styleRuleBody(open + 1, close, selectors);
            return;
        }
        QByteArray storage;
        const std::vector<QByteArray> own = resolveNesting(
            splitSelectorList(withoutComments(css_.sliced(at, open - at), storage)), selectors);
        if (!own.empty())
            styleRuleBody(open + 1, close, own);
    }

    // A block that holds declarations for `selectors` (a nested @media's body) as a rule of
    // its own, after the enclosing rule.
    void styleRuleBody(qsizetype at, qsizetype end, const std::vector<QByteArray>& selectors)
    {
        std::vector<CssDeclaration> declarations;
        const std::size_t place = sheet_.rules.size();
        // Same placeholder scheme as styleRule, so rules nested deeper still follow this one.
        sheet_.rules.push_back({});
        readBlock(at, end, selectors, declarations);
        if (declarations.empty()) {
            sheet_.rules.erase(sheet_.rules.begin() + qsizetype(place));
            return;
        }
        sheet_.rules[place] = {joined(selectors), std::move(declarations)};
    }

    static QByteArray joined(const std::vector<QByteArray>& selectors)
    {
        QByteArray text;
        for (const QByteArray& selector : selectors) {
            if (!text.isEmpty())
                text += ", ";
            text += selector;
        }
        return text;
    }

    // A nested selector relative to its parents: "&" stands for each parent, and one without
    // "&" is a descendant of them. The parents are written out rather than wrapped in :is(),
    // which the selector engine may not know.
    static std::vector<QByteArray> resolveNesting(const std::vector<QByteArray>& selectors,
                                                  const std::vector<QByteArray>& parents)
    {
        // Top-level rules have no parents and keep their list unchanged.
        if (parents.empty())
            return selectors;
        std::vector<QByteArray> resolved;
        for (const QByteArray& parent : parents) {
            for (const QByteArray& selector : selectors) {
                if (selector.contains('&')) {
                    QByteArray copy = selector;
                    // replace swaps every '&'. Under parents {".a", ".b"} the list {"&:hover",
                    // "p"} gives ".a:hover", ".a p", ".b:hover", ".b p", ordered by parent first.
                    resolved.push_back(copy.replace('&', parent));
                } else {
                    resolved.push_back(parent + ' ' + selector);
                }
                // The check follows each push, so a list cut here holds MaxNestedSelectors + 1
                // entries.
                if (resolved.size() > MaxNestedSelectors)
                    return resolved;
            }
        }
        return resolved;
    }

    void declaration(QByteArrayView text, std::vector<CssDeclaration>& declarations)
    {
        // The property ends at the first top-level ':'; a piece without one, such as a stray word,
        // is dropped.
        const qsizetype colon = findTopLevel(text, 0, ":");
        if (colon >= text.size())
            return;
        const QByteArray property = lowerTrimmed(text.first(colon));
        // Custom properties starting with "--" are never kept.
        if (property.isEmpty() || property.startsWith("--"))
            return;
        QByteArray storage;
        QByteArrayView value = withoutComments(text.sliced(colon + 1), storage).trimmed();
        bool important = false;
        // Only the last '!' is examined, and the case and spacing after it don't matter: "url(a) !
        // IMPORTANT" gives the value "url(a)" with important set.
        const qsizetype bang = value.lastIndexOf('!');
        if (bang >= 0 && lowerTrimmed(value.sliced(bang + 1)) == "important") {
            important = true;
            value = value.first(bang).trimmed();
        }
        if (!keptProperty(property, value))
            return;
        declarations.push_back({property, value.toByteArray(), important});
    }

    // Nesting multiplies selector lists; beyond this a rule is cut rather than let grow.
    static constexpr std::size_t MaxNestedSelectors = 1024;

    QByteArrayView css_;
    const MediaCheck& mediaMatches_;
    CssStylesheet sheet_;
    // Read by statementAtRule for each @import; once false it never becomes true again.
    bool importsAllowed_ = true;
};

} // namespace

// A shorthand shares its slot number with the longhands it sets, and every slot is below
// ImagePropertySlots. The lookup is exact, so the name must already be lower case, as declaration
// makes it.
int imagePropertySlot(QByteArrayView property)
{
    static const QHash<QByteArray, int> byName = {
        {"background", 0},
        {"background-image", 0},
        {"list-style", 1},
        {"list-style-image", 1},
        {"border-image", 2},
        {"border-image-source", 2},
        {"mask", 3},
        {"mask-image", 3},
        {"-webkit-mask", 4},
        {"-webkit-mask-image", 4},
        {"-webkit-mask-box-image", 4},
        {"cursor", 5},
        {"shape-outside", 6},
    };
    return byName.value(property.toByteArray(), -1);
}

QByteArrayView CssFontFace::descriptor(QByteArrayView name) const
{
    // Searches from the back so the last declaration of a descriptor wins. The name is compared
    // exactly, and the result is empty when it is absent. The view points into this face's own
    // storage.
    for (auto it = descriptors.rbegin(); it != descriptors.rend(); ++it) {
        if (it->property == name)
            return it->value;
    }
    return {};
}

CssStylesheet parseStylesheet(QByteArrayView css, const MediaCheck& mediaMatches)
{
    return SheetReader(css, mediaMatches).run();
}

// Nested blocks in the text go into the reader's own sheet, which is discarded, so only top-level
// declarations are returned. A nested @media never applies here, since the check answers no.
std::vector<CssDeclaration> parseDeclarations(QByteArrayView block)
{
    const MediaCheck none = [](QByteArrayView) { return false; };
    SheetReader reader(block, none);
    std::vector<CssDeclaration> declarations;
    reader.readBlock(0, block.size(), {}, declarations);
    return declarations;
}

std::vector<QByteArray> splitSelectorList(QByteArrayView selectors)
{
    std::vector<QByteArray> list;
    qsizetype at = 0;
    // Running while at <= size reads the piece after the last comma. Empty pieces, as in "a,,b" or
    // after a trailing comma, are dropped, and "a, b[x=','], c" gives three selectors.
    while (at <= selectors.size()) {
        const qsizetype comma = findTopLevel(selectors, at, ",");
        const QByteArrayView one = selectors.sliced(at, comma - at).trimmed();
        if (!one.isEmpty())
            list.push_back(one.toByteArray());
        at = comma + 1;
    }
    return list;
}
