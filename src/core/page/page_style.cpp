/*
 * Works out which images and font files a page's stylesheets make a browser fetch at first render.
 * Styler receives sheets through addSheet in page order, keeps only rules that declare a property
 * affecting loads, and files each match under an element and pseudo-element slot with its
 * specificity and rule order. run then walks elements in document order, cascading each slot with
 * the style attribute and inheriting rendering and fonts from the parent. Along the way it gathers
 * image URLs and text runs, and it hands every face and run to fontFetches last. Each fetch is
 * kept once per sheet source and URL.
 */
#include "core/page/page_style.h"

#include "core/page/css_references.h"
#include "core/page/font_choice.h"
#include "core/page/page_url.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>

namespace {

// The text a `content` value generates: its strings, escapes decoded. Counters, attr() and
// quotes generate text too, which is all that matters for fonts, so they count as one letter.
QString contentText(QByteArrayView value)
{
    // Outside quotes each character is skipped; inside, bytes gather in piece until the same quote
    // closes the string. For example "a\41 b" yields "aAb": the escape reads hex 41, and the
    // single space after it ends the escape.
    QString text;
    qsizetype at = 0;
    while (at < value.size()) {
        const char c = value[at];
        if (c != '"' && c != '\'') {
            // Tested at every unquoted position and case-sensitively, so counters( also adds one
            // letter where it begins.
            if (value.sliced(at).startsWith("counter") || value.sliced(at).startsWith("attr(") ||
                value.sliced(at).startsWith("open-quote"))
                text += QLatin1Char('x');
            ++at;
            continue;
        }
        ++at;
        QByteArray piece;
        while (at < value.size() && value[at] != c) {
            // A backslash before a non-hex character is dropped and that character kept, so \"
            // inside a string gives a quote; a backslash at the very end is kept.
            if (value[at] == '\\' && at + 1 < value.size()) {
                ++at;
                if (hexDigitValue(value[at]) >= 0) {
                    char32_t code = 0;
                    // At most six hex digits make one code point.
                    for (int digits = 0;
                         digits < 6 && at < value.size() && hexDigitValue(value[at]) >= 0; ++digits)
                        code = code * 16 + char32_t(hexDigitValue(value[at++]));
                    // One space after the digits only ends the escape and is not text.
                    if (at < value.size() && value[at] == ' ')
                        ++at;
                    // Zero, values above U+10FFFF and surrogate halves all become U+FFFD.
                    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                        code = 0xFFFD;
                    // The bytes gathered so far are decoded first, so the code point follows them
                    // in order.
                    text += QString::fromUtf8(piece) + QString::fromUcs4(&code, 1);
                    piece.clear();
                    continue;
                }
            }
            piece.append(value[at++]);
        }
        text += QString::fromUtf8(piece);
        // Steps over the closing quote; for an unterminated string this just ends the loop.
        ++at;
    }
    return text;
}

// The images a value fetches: every url() in it, and of an image-set() the one candidate the
// screen takes.
std::vector<QByteArray> imageUrls(QByteArrayView value, const ScreenModel& screen)
{
    std::vector<QByteArray> urls;
    QByteArray rest = value.toByteArray();
    for (;;) {
        // Lowercasing keeps every byte at its offset, so positions found in lower also hold in
        // rest.
        const QByteArray lower = rest.toLower();
        qsizetype start = lower.indexOf("image-set(");
        if (start < 0)
            break;
        const qsizetype open = start + qsizetype(sizeof("image-set(")) - 1;
        // A -webkit- prefix moves start back so the removal below drops the prefix too.
        if (start >= 8 && lower.mid(start - 8, 8) == "-webkit-")
            start -= 8;
        // Counts parentheses from just after image-set( to its matching ')', leaving close one
        // past it. For "image-set(url(a.png) 1x, url(b.png) 2x)", open is 10 and the candidates
        // run to the last ')'.
        int depth = 1;
        qsizetype close = open;
        for (; close < rest.size() && depth > 0; ++close) {
            if (rest[close] == '(')
                ++depth;
            else if (rest[close] == ')')
                --depth;
        }
        if (const std::optional<QByteArray> chosen = chooseImageSetCandidate(
                QByteArrayView(rest).sliced(open, close - 1 - open), screen))
            urls.push_back(*chosen);
        // Cutting the function out ends the loop once none is left, and keeps its url()s away from
        // cssReferences, so only the chosen candidate counts.
        rest.remove(start, close - start);
    }
    for (const CssReference& reference : cssReferences(rest, true))
        urls.push_back(reference.url);
    return urls;
}

// PseudoCount must equal the number of Pseudo values, since entries_ gives each element that many
// consecutive slots indexed by the enumerator.
enum class Pseudo { None, Before, After };
constexpr int PseudoCount = 3;

// A declared value with where it came from, so that its url() resolves against its sheet.
struct Value
{
    // Views a declaration's value held in a sheet or in Styler::inlineStore_; source -1 marks a
    // style attribute.
    QByteArrayView text;
    int source = -1;
    // Set only by apply(); when false, run() falls back to the user agent default or the inherited
    // value.
    bool set = false;
};

// The cascade's winner for each property that can change what loads, one per element or
// pseudo-element slot.
struct Computed
{
    Value display;
    Value fontFamily;
    Value fontWeight;
    Value fontStyle;
    Value fontShorthand;
    Value content;
    std::array<Value, ImagePropertySlots> images;
};

// One matching selector of a rule for one element slot; rule points into a sheet that must outlive
// the Styler.
struct Entry
{
    int specificity;
    // Position among all rules of all sheets in addSheet order, so a later sheet wins a
    // specificity tie.
    int order;
    const CssStyleRule* rule;
    int source;
};

// What an element of the user agent's own stylesheet never shows.
bool hiddenByDefault(const StyleElement& element)
{
    // Elements outside HTML are never hidden here, not even by a hidden attribute.
    if (!element.html)
        return false;
    static const char* const tags[] = {"head", "script", "style",  "template", "title",
                                       "meta", "link",   "base",   "noscript", "datalist",
                                       "area", "param",  "source", "track",    "rp"};
    for (const char* tag : tags) {
        if (element.tag == tag)
            return true;
    }
    // run() asks this only when no display is declared, so an author display value still shows a
    // hidden element.
    return element.hidden;
}

bool isFormControl(const StyleElement& element)
{
    return element.html && (element.tag == "input" || element.tag == "button" ||
                            element.tag == "select" || element.tag == "textarea");
}

// The user agent's fonts, under every author rule.
void userAgentFont(const StyleElement& element, FontRequest& font)
{
    if (!element.html)
        return;
    const QByteArray& tag = element.tag;
    // Bold tags take bolder relative to the inherited weight, with 700 only when
    // parseFontWeightValue gives nothing; h1 to h6 and th are a fixed 700.
    if (tag == "b" || tag == "strong")
        font.weight = parseFontWeightValue("bolder", font.weight).value_or(700.0);
    else if (tag == "th" || (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6'))
        font.weight = 700;
    if (tag == "em" || tag == "i" || tag == "cite" || tag == "var" || tag == "dfn" ||
        tag == "address")
        font.style = FontStyleRange{FontSlant::Italic, 0.0, 0.0};
    if (tag == "code" || tag == "pre" || tag == "kbd" || tag == "samp" || tag == "tt")
        font.families = {"monospace"};
    // Form controls do not inherit the parent's family; system-ui replaces it before author rules
    // apply.
    if (isFormControl(element))
        font.families = {"system-ui"};
}

// Only before and after have slots of their own; any other name maps to the element's own slot.
Pseudo pseudoOf(QByteArrayView name)
{
    if (name.compare("before", Qt::CaseInsensitive) == 0)
        return Pseudo::Before;
    if (name.compare("after", Qt::CaseInsensitive) == 0)
        return Pseudo::After;
    return Pseudo::None;
}

// The selector without a trailing pseudo-element, and which one it was. First-line and
// first-letter style their element's text; those that appear only on interaction or on
// parts a page does not draw at load (selection, placeholder, scroll bars) match nothing.
std::optional<std::pair<QByteArray, Pseudo>> splitPseudoElement(const QByteArray& selector)
{
    qsizetype at = selector.size();
    // The last colon outside brackets and parentheses starts the candidate.
    int depth = 0;
    qsizetype colon = -1;
    // Brackets and parentheses are skipped, so in "a:not(:hover)::before" the colon kept is the
    // second of the final "::".
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const char c = selector[i];
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (c == ':' && depth == 0)
            colon = i;
    }
    if (colon < 0)
        return std::pair{selector, Pseudo::None};
    const bool doubleColon = colon > 0 && selector[colon - 1] == ':';
    const QByteArrayView name = QByteArrayView(selector).sliced(colon + 1).trimmed();
    const QByteArray lower = name.toByteArray().toLower();
    const bool legacy =
        lower == "before" || lower == "after" || lower == "first-line" || lower == "first-letter";
    // A single colon with any other name is a pseudo-class such as :hover, left for the matcher.
    if (!doubleColon && !legacy)
        return std::pair{selector, Pseudo::None};
    at = doubleColon ? colon - 1 : colon;
    QByteArray base = selector.first(at).trimmed();
    // A bare pseudo-element or a trailing combinator gets *, so "::before" becomes "*" and "ul >
    // ::marker" becomes "ul >*".
    if (base.isEmpty() || base.endsWith(' ') || base.endsWith('>') || base.endsWith('+') ||
        base.endsWith('~'))
        base += '*';
    // These keep their selector; first-line, first-letter and marker style the element itself. Any
    // other double-colon name, such as ::selection, returns nothing and drops that selector.
    if (lower == "before" || lower == "after" || lower == "first-line" || lower == "first-letter" ||
        lower == "marker")
        return std::pair{base, pseudoOf(lower)};
    return std::nullopt;
}

class Styler
{
public:
    // Elements, matcher and screen are held by span and reference, so they must outlive run().
    Styler(std::span<const StyleElement> elements, const SelectorMatching& match,
           const ScreenModel& screen)
        : elements_(elements)
        , match_(match)
        , screen_(screen)
        , entries_(elements.size() * PseudoCount)
    {}

    // Rules are numbered in call order, so every sheet must be added in page order before run().
    void addSheet(const StyleSheetInput& input)
    {
        for (const CssStyleRule& rule : input.sheet->rules)
            addRule(rule, input.source);
        for (const CssFontFace& face : input.sheet->fontFaces)
            faces_.push_back({&face, input.source});
    }

    std::vector<StyleFetch> run()
    {
        std::vector<StyleFetch> fetches;
        QSet<QByteArray> taken;
        const auto take = [&](QByteArrayView url, int source, bool font,
                              std::vector<QByteArray> fallbacks = {}) {
            // The key pairs source with URL: one relative URL in two sheets may name two files, so
            // both are kept, while a repeat within one sheet is fetched once.
            const QByteArray key = QByteArray::number(source) + ' ' + url.toByteArray();
            if (url.isEmpty() || taken.contains(key))
                return;
            taken.insert(key);
            fetches.push_back({url.toByteArray(), source, font, std::move(fallbacks)});
        };

        // A parent's rendered and fonts entries are read while its children are handled, so each
        // element must come after its parent in the span.
        std::vector<bool> rendered(elements_.size(), true);
        std::vector<FontRequest> fonts(elements_.size());
        std::vector<TextRun> texts;
        for (std::size_t i = 0; i < elements_.size(); ++i) {
            const StyleElement& element = elements_[i];
            const bool parentRendered = element.parent < 0 || rendered[std::size_t(element.parent)];
            const Computed own = computed(int(i), Pseudo::None);
            // A declared display decides alone; hiddenByDefault counts only when no rule set one,
            // so display:block shows a <template>.
            const bool none =
                own.display.set
                    ? own.display.text.trimmed().compare("none", Qt::CaseInsensitive) == 0
                    : hiddenByDefault(element);
            rendered[i] = parentRendered && !none;
            // Nothing below a hidden ancestor is styled; fonts[i] stays default, which no child
            // reads since rendered[i] is false.
            if (!parentRendered)
                continue;
            // An element that is itself display:none still has its style worked out, and its
            // images load; only what is below it is never styled.
            images(own, screen_, take);
            // The parent's computed font, then user agent defaults, then author declarations.
            FontRequest font =
                element.parent < 0 ? initialFont() : fonts[std::size_t(element.parent)];
            userAgentFont(element, font);
            applyFont(own, font);
            fonts[i] = font;
            // A display:none element still passes its font on, but draws no text or
            // pseudo-elements.
            if (!rendered[i])
                continue;
            if (!element.ownText.isEmpty())
                texts.push_back({font, element.ownText});
            // A pseudo-element loads images and needs fonts only when content yields text and it
            // is not display:none; content:"" skips it entirely.
            for (Pseudo pseudo : {Pseudo::Before, Pseudo::After}) {
                const Computed generated = computed(int(i), pseudo);
                const QString content = contentText(generated.content.text);
                if (!generated.content.set || content.isEmpty())
                    continue;
                if (generated.display.set &&
                    generated.display.text.trimmed().compare("none", Qt::CaseInsensitive) == 0)
                    continue;
                images(generated, screen_, take);
                // Inherits from the element's finished font.
                FontRequest pseudoFont = font;
                applyFont(generated, pseudoFont);
                texts.push_back({pseudoFont, content});
            }
        }
        // Font files are decided once every rendered text run is known, and follow the images in
        // the result.
        std::vector<FontFaceSource> faces;
        faces.reserve(faces_.size());
        for (const auto& [face, source] : faces_)
            faces.push_back({face, source});
        for (const FontFetch& font : fontFetches(faces, texts))
            take(font.url, font.source, true, font.fallbacks);
        return fetches;
    }

private:
    void addRule(const CssStyleRule& rule, int source)
    {
        // The order is taken before the filter; skipped rules leave gaps, which only comparisons
        // see.
        const int order = nextOrder_++;
        // Most rules set only colours and boxes; their elements need not be found at all.
        if (std::none_of(rule.declarations.begin(), rule.declarations.end(),
                         [](const CssDeclaration& declaration) {
                             return shapesWhatLoads(declaration.property);
                         }))
            return;
        // Matches are collected first, so a rule with one unreadable selector adds no entries at
        // all.
        std::vector<std::pair<const std::vector<SelectorMatch>*, Pseudo>> matched;
        for (const QByteArray& selector : splitSelectorList(rule.selectors)) {
            const auto split = splitPseudoElement(selector);
            // An unshown pseudo-element drops only its own selector; the rest of the list still
            // applies.
            if (!split)
                continue;
            const std::vector<SelectorMatch>* found = matches(split->first);
            if (!found)
                return; // one selector the engine cannot read drops the whole rule
            matched.emplace_back(found, split->second);
        }
        for (const auto& [found, pseudo] : matched) {
            for (const SelectorMatch& match : *found) {
                for (int element : match.elements) {
                    // The slot is element * PseudoCount + pseudo; element 4's ::after is list 14.
                    entries_[std::size_t(element) * PseudoCount + std::size_t(pseudo)].push_back(
                        {match.specificity, order, &rule, source});
                }
            }
        }
    }

    const std::vector<SelectorMatch>* matches(const QByteArray& selector)
    {
        // Failures are cached too, so match_ runs once per distinct selector text.
        auto found = matchCache_.find(selector);
        if (found == matchCache_.end())
            found = matchCache_.emplace(selector, match_(selector)).first;
        return found->second.has_value() ? &*found->second : nullptr;
    }

    Computed computed(int element, Pseudo pseudo)
    {
        std::vector<Entry>& list =
            entries_[std::size_t(element) * PseudoCount + std::size_t(pseudo)];
        // Ascending specificity then rule order, so each stronger entry overwrites a weaker one
        // when applied; ties keep insertion order.
        std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
            return a.specificity != b.specificity ? a.specificity < b.specificity
                                                  : a.order < b.order;
        });
        Computed result;
        const std::vector<CssDeclaration>* inlineStyle = nullptr;
        std::vector<CssDeclaration> parsedInline;
        // Only the element reads its style attribute; pseudo-elements take rule entries alone.
        if (pseudo == Pseudo::None && !elements_[std::size_t(element)].styleAttribute.isEmpty()) {
            parsedInline = parseDeclarations(elements_[std::size_t(element)].styleAttribute);
            inlineStyle = &parsedInline;
            // Moved into inlineStore_ because the returned Value views point into these
            // declarations and must outlive this call.
            inlineStore_.push_back(std::move(parsedInline));
            inlineStyle = &inlineStore_.back();
        }
        // Normal declarations first, then !important ones, with the style attribute after all
        // rules in each pass. So style="display:block" beats any normal rule, while display:none
        // !important in a rule still beats it.
        for (bool important : {false, true}) {
            for (const Entry& entry : list)
                apply(entry.rule->declarations, entry.source, important, result);
            if (inlineStyle)
                apply(*inlineStyle, -1, important, result);
        }
        return result;
    }

    // The properties apply() reads: the only ones that decide what a page fetches.
    static bool shapesWhatLoads(const QByteArray& property)
    {
        // addRule filters on this, so a property handled in apply() but missing here would never
        // reach it.
        return property == "display" || property == "font-family" || property == "font-weight" ||
               property == "font-style" || property == "font" || property == "content" ||
               imagePropertySlot(property) >= 0;
    }

    static void apply(const std::vector<CssDeclaration>& declarations, int source, bool important,
                      Computed& result)
    {
        for (const CssDeclaration& declaration : declarations) {
            if (declaration.important != important)
                continue;
            const Value value{declaration.value, source, true};
            const QByteArray& property = declaration.property;
            if (property == "display") {
                result.display = value;
            } else if (property == "font-family") {
                result.fontFamily = value;
            } else if (property == "font-weight") {
                result.fontWeight = value;
            } else if (property == "font-style") {
                result.fontStyle = value;
            } else if (property == "font") {
                // The shorthand resets the longhands it covers; what it names wins over them.
                result.fontShorthand = value;
                // A longhand declared later sets its field again; one declared earlier is lost, so
                // "font-family:A; font:12px B" gives B.
                result.fontFamily = {};
                result.fontWeight = {};
                result.fontStyle = {};
            } else if (property == "content") {
                result.content = value;
            } else if (const int image = imagePropertySlot(property); image >= 0) {
                result.images[std::size_t(image)] = value;
            }
        }
    }

    static void applyFont(const Computed& style, FontRequest& font)
    {
        // The shorthand goes first, so a longhand still set, declared after it, overrides what it
        // gave.
        if (style.fontShorthand.set)
            applyFontShorthand(style.fontShorthand.text, font);
        if (style.fontFamily.set)
            applyFontFamily(style.fontFamily.text, font);
        if (style.fontWeight.set)
            applyFontWeight(style.fontWeight.text, font);
        if (style.fontStyle.set)
            applyFontStyle(style.fontStyle.text, font);
    }

    template <typename Take>
    static void images(const Computed& style, const ScreenModel& screen, const Take& take)
    {
        // Each URL resolves against the sheet that declared its value, including a url() inside
        // content.
        for (const Value& value : style.images) {
            if (!value.set)
                continue;
            for (const QByteArray& url : imageUrls(value.text, screen))
                take(url, value.source, false);
        }
        if (style.content.set) {
            for (const QByteArray& url : imageUrls(style.content.text, screen))
                take(url, style.content.source, false);
        }
    }

    std::span<const StyleElement> elements_;
    const SelectorMatching& match_;
    const ScreenModel& screen_;
    // PseudoCount lists per element, filled by addRule and sorted in place by computed().
    std::vector<std::vector<Entry>> entries_;
    // Node-based, so that a rule's matches stay where they are while later rules add theirs.
    std::map<QByteArray, std::optional<std::vector<SelectorMatch>>> matchCache_;
    std::vector<std::pair<const CssFontFace*, int>> faces_;
    // Parsed style attributes, kept as long as the Styler so Value views into them stay valid.
    std::vector<std::vector<CssDeclaration>> inlineStore_;
    int nextOrder_ = 0;
};

} // namespace

std::vector<StyleFetch> styleFetches(std::span<const StyleElement> elements,
                                     std::span<const StyleSheetInput> styleSheets,
                                     const SelectorMatching& match, const ScreenModel& screen)
{
    // Sheets are added in the given order, which breaks specificity ties, before run() reads any
    // of them.
    Styler styler(elements, match, screen);
    for (const StyleSheetInput& input : styleSheets)
        styler.addSheet(input);
    return styler.run();
}
