#include "core/page/html_depth_guard.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Start tags that open nothing: void elements, and those a later sibling closes in the pages
// people write (paragraphs, list items, table cells, options), which are not counted as depth.
constexpr std::array<std::string_view, 20> flatElements = {
    "area",   "base",  "br",  "col",   "embed", "hr",     "img",      "input",   "link",     "meta",
    "source", "track", "wbr", "param", "p",     "option", "optgroup", "caption", "colgroup", "html",
};

// Elements that the next one of their kind closes, up to the container that holds them all.
// Nested tables and lists are depth in the parser's tree, so they are counted; only siblings
// are not.
struct ClosedBySibling
{
    std::string_view name;
    std::array<std::string_view, 3> closes;
    std::array<std::string_view, 3> within;
    // What the parser puts between a table and the element when the page leaves it out.
    std::array<std::string_view, 2> implied;
};
constexpr std::array<ClosedBySibling, 9> closedBySibling = {{
    {"td", {"td", "th"}, {"table", "tr"}, {"tbody", "tr"}},
    {"th", {"td", "th"}, {"table", "tr"}, {"tbody", "tr"}},
    {"tr", {"tr"}, {"table", "tbody", "thead"}, {"tbody"}},
    {"tbody", {"tbody", "thead", "tfoot"}, {"table"}, {}},
    {"thead", {"tbody", "thead", "tfoot"}, {"table"}, {}},
    {"tfoot", {"tbody", "thead", "tfoot"}, {"table"}, {}},
    {"li", {"li"}, {"ul", "ol", "menu"}, {}},
    {"dt", {"dt", "dd"}, {"dl"}, {}},
    {"dd", {"dt", "dd"}, {"dl"}, {}},
}};

// After these start tags in HTML the tokenizer reads text up to the matching end tag; with
// scripts on, that includes noscript.
constexpr std::array<std::string_view, 10> rawTextElements = {
    "script",   "style",    "xmp",   "iframe",    "noembed",
    "noframes", "textarea", "title", "plaintext", "noscript",
};

// In svg or math, these start tags close the foreign elements and are read as HTML.
constexpr std::array<std::string_view, 44> breakoutElements = {
    "b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
    "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
    "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
    "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
    "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var",
};

// Foreign elements whose content is read as HTML again.
constexpr std::array<std::string_view, 9> integrationPoints = {
    "foreignobject", "desc", "title", "mi", "mo", "mn", "ms", "mtext", "annotation-xml",
};

// The elements the parser keeps on its list of active formatting elements.
constexpr std::array<std::string_view, 14> formattingElements = {
    "a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, const QByteArray& name)
{
    const std::string_view view(name.constData(), std::size_t(name.size()));
    return std::find(names.begin(), names.end(), view) != names.end();
}

class Guard
{
public:
    Guard(QByteArrayView html, int limit)
        : html_(html)
        , limit_(limit)
    {
        out_.reserve(html.size());
    }

    GuardedHtml run()
    {
        while (at_ < html_.size()) {
            const qsizetype open = html_.sliced(at_).indexOf('<');
            if (open < 0) {
                copyTo(html_.size());
                break;
            }
            copyTo(at_ + open);
            markup();
        }
        return {std::move(out_), cutTags_, std::move(shifts_)};
    }

private:
    char peek(qsizetype ahead) const
    {
        return at_ + ahead < html_.size() ? html_[at_ + ahead] : '\0';
    }

    // Every byte passed on is copied here, so that a place in the output can be traced back.
    void copyTo(qsizetype end)
    {
        noteShift(at_);
        out_.append(html_.sliced(at_, end - at_));
        at_ = end;
    }

    void noteShift(qsizetype original)
    {
        if (out_.size() - original != shift_) {
            shifts_.emplace_back(out_.size(), original);
            shift_ = out_.size() - original;
        }
    }

    struct Open
    {
        QByteArray name;
        bool foreign = false;
        bool integration = false; // a foreign element whose content is HTML
    };

    bool inForeignContent() const
    {
        return !open_.empty() && open_.back().foreign && !open_.back().integration;
    }

    void push(const QByteArray& name, bool foreign)
    {
        open_.push_back({name, foreign, foreign && contains(integrationPoints, name)});
        ++openByName_[name];
    }

    void pop()
    {
        --openByName_[open_.back().name];
        open_.pop_back();
    }

    // Up to and with the innermost open element of this name, if one is open.
    bool popTo(const QByteArray& name)
    {
        if (openByName_.value(name) == 0)
            return false;
        while (open_.back().name != name)
            pop();
        pop();
        return true;
    }

    // Closes an open sibling of the same kind inside the nearest container, and opens what the
    // parser implies between a table and the element (a tbody around a row).
    void closeSibling(const QByteArray& name)
    {
        const auto rule =
            std::find_if(closedBySibling.begin(), closedBySibling.end(),
                         [&](const ClosedBySibling& entry) { return entry.name == view(name); });
        if (rule == closedBySibling.end())
            return;
        for (std::size_t i = open_.size(); i-- > 0;) {
            const Open& element = open_[i];
            if (element.foreign)
                return;
            if (isOneOf(element.name, rule->closes)) {
                while (open_.size() > i)
                    pop();
                return;
            }
            if (isOneOf(element.name, rule->within)) {
                if (element.name == "table") {
                    for (const std::string_view implied : rule->implied) {
                        if (!implied.empty())
                            push(QByteArray(implied.data(), qsizetype(implied.size())), false);
                    }
                }
                return;
            }
        }
    }

    static std::string_view view(const QByteArray& name)
    {
        return {name.constData(), std::size_t(name.size())};
    }

    template <std::size_t N>
    static bool isOneOf(const QByteArray& name, const std::array<std::string_view, N>& names)
    {
        return !name.isEmpty() && std::find(names.begin(), names.end(), view(name)) != names.end();
    }

    void leaveForeignContent()
    {
        while (!open_.empty() && open_.back().foreign)
            pop();
    }

    qsizetype endOf(QByteArrayView marker, qsizetype from) const
    {
        const qsizetype found = html_.sliced(from).indexOf(marker);
        return found < 0 ? html_.size() : from + found + marker.size();
    }

    // Past the "-->" or "--!>" that ends a comment begun before `from`. One scan for both:
    // looking for each on its own would read to the page's end at every comment that lacks
    // the rarer one, which made 100,000 comments cost minutes.
    qsizetype commentEnd(qsizetype from) const
    {
        for (;;) {
            const qsizetype found = html_.sliced(from).indexOf(QByteArrayView("--"));
            if (found < 0)
                return html_.size();
            const qsizetype dashes = from + found;
            if (dashes + 2 < html_.size() && html_[dashes + 2] == '>')
                return dashes + 3;
            if (dashes + 3 < html_.size() && html_[dashes + 2] == '!' && html_[dashes + 3] == '>')
                return dashes + 4;
            from = dashes + 1;
        }
    }

    // At a "<".
    void markup()
    {
        const char next = peek(1);
        if (next == '!' && peek(2) == '-' && peek(3) == '-') {
            // "<!-->" and "<!--->" end at once, and "--!>" ends a comment too, as in a browser.
            qsizetype end = commentEnd(at_ + 4);
            if (peek(4) == '>')
                end = at_ + 5;
            else if (peek(4) == '-' && peek(5) == '>')
                end = at_ + 6;
            copyTo(end);
        } else if (next == '!' || next == '?' || (next == '/' && peek(2) == '>')) {
            copyTo(endOf(">", at_ + 1));
        } else if (next == '/' && isAsciiLetter(peek(2))) {
            tag(true);
        } else if (isAsciiLetter(next)) {
            tag(false);
        } else {
            copyTo(at_ + 1);
        }
    }

    void tag(bool isEnd)
    {
        qsizetype at = at_ + (isEnd ? 2 : 1);
        QByteArray name;
        while (at < html_.size() && !isWhitespace(html_[at]) && html_[at] != '/' &&
               html_[at] != '>')
            name.append(char(std::tolower(static_cast<unsigned char>(html_[at++]))));
        const qsizetype attributesStart = at;
        bool hasStyle = false;
        // Attributes as the tokenizer reads them: a quote opens a value only after "=".
        while (at < html_.size() && html_[at] != '>') {
            if (isWhitespace(html_[at]) || html_[at] == '/') {
                ++at;
                continue;
            }
            const qsizetype nameStart = at;
            while (at < html_.size() && !isWhitespace(html_[at]) && html_[at] != '/' &&
                   html_[at] != '>' && (html_[at] != '=' || at == nameStart))
                ++at;
            hasStyle =
                hasStyle ||
                html_.sliced(nameStart, at - nameStart).compare("style", Qt::CaseInsensitive) == 0;
            while (at < html_.size() && isWhitespace(html_[at]))
                ++at;
            if (at >= html_.size() || html_[at] != '=')
                continue;
            ++at;
            while (at < html_.size() && isWhitespace(html_[at]))
                ++at;
            if (at < html_.size() && (html_[at] == '"' || html_[at] == '\'')) {
                const qsizetype close = html_.sliced(at + 1).indexOf(html_[at]);
                at = close < 0 ? html_.size() : at + 1 + close + 1;
            } else {
                while (at < html_.size() && !isWhitespace(html_[at]) && html_[at] != '>')
                    ++at;
            }
        }
        const qsizetype end = std::min(at + 1, html_.size());
        const bool selfClosing = at > attributesStart && html_[at - 1] == '/';
        if (isEnd)
            endTag(name, end);
        else
            startTag(name, attributesStart, end, selfClosing, hasStyle);
    }

    void endTag(const QByteArray& name, qsizetype end)
    {
        if (popTo(name)) {
            if (contains(formattingElements, name) && formattingOpen_ > 0)
                --formattingOpen_;
            copyTo(end);
            return;
        }
        if (int& dropped = droppedByName_[name]; dropped > 0) {
            --dropped;
            at_ = end;
            return;
        }
        // A formatting element closed by its block stays on the parser's list until its own
        // end tag, so only that end tag counts.
        if (contains(formattingElements, name) && formattingOpen_ > 0)
            --formattingOpen_;
        copyTo(end);
    }

    void startTag(const QByteArray& name, qsizetype attributesStart, qsizetype end,
                  bool selfClosing, bool hasStyle)
    {
        bool foreign = inForeignContent();
        if (foreign && contains(breakoutElements, name)) {
            leaveForeignContent();
            foreign = false;
        }
        if (!foreign && (name == "svg" || name == "math"))
            foreign = true;
        const bool rawText = !foreign && contains(rawTextElements, name);
        const bool opens = foreign ? !selfClosing : !contains(flatElements, name) && !rawText;
        const bool formatting = !foreign && contains(formattingElements, name);

        if (opens &&
            (int(open_.size()) >= limit_ || (formatting && formattingOpen_ >= FormattingLimit))) {
            ++cutTags_;
            // Nothing inside a template loads, however deep it is.
            if (name == "template") {
                at_ = end;
                skipTemplate();
                return;
            }
            ++droppedByName_[name];
            if (hasStyle) {
                noteShift(at_);
                out_.append("<wbr");
                at_ = attributesStart;
                copyTo(end);
            }
            at_ = end;
            return;
        }
        if (opens && !foreign)
            closeSibling(name);
        if (opens)
            push(name, foreign);
        if (formatting)
            ++formattingOpen_;
        copyTo(end);
        if (rawText)
            this->rawText(name);
    }

    // Past a template's content and its end tag, templates inside it included.
    void skipTemplate()
    {
        int open = 1;
        while (open > 0) {
            const qsizetype found = html_.sliced(at_).indexOf('<');
            if (found < 0) {
                at_ = html_.size();
                return;
            }
            at_ += found + 1;
            const bool closing = peek(0) == '/';
            const qsizetype nameAt = at_ + (closing ? 1 : 0);
            const qsizetype after = nameAt + 8;
            if (after <= html_.size() &&
                html_.sliced(nameAt, 8).compare("template", Qt::CaseInsensitive) == 0 &&
                (after == html_.size() || isWhitespace(html_[after]) || html_[after] == '/' ||
                 html_[after] == '>')) {
                open += closing ? -1 : 1;
                at_ = after;
            }
        }
        const qsizetype close = html_.sliced(at_).indexOf('>');
        at_ = close < 0 ? html_.size() : at_ + close + 1;
    }

    // The text of a raw-text element, up to its end tag, which is left for the caller.
    void rawText(const QByteArray& name)
    {
        if (name == "plaintext") {
            copyTo(html_.size());
            return;
        }
        const QByteArray closing = "</" + name;
        qsizetype from = at_;
        for (;;) {
            const qsizetype found = html_.sliced(from).indexOf(QByteArrayView("</"));
            if (found < 0) {
                copyTo(html_.size());
                return;
            }
            const qsizetype place = from + found;
            const qsizetype after = place + closing.size();
            if (after <= html_.size() &&
                html_.sliced(place, closing.size()).compare(closing, Qt::CaseInsensitive) == 0 &&
                (after == html_.size() || isWhitespace(html_[after]) || html_[after] == '/' ||
                 html_[after] == '>')) {
                copyTo(place);
                return;
            }
            from = place + 2;
        }
    }

    QByteArrayView html_;
    int limit_;
    qsizetype at_ = 0;
    QByteArray out_;
    std::vector<Open> open_;
    QHash<QByteArray, int> openByName_;
    QHash<QByteArray, int> droppedByName_;
    int formattingOpen_ = 0;
    int cutTags_ = 0;
    qsizetype shift_ = 0;
    std::vector<std::pair<qsizetype, qsizetype>> shifts_;
};

} // namespace

qsizetype GuardedHtml::originalOffset(qsizetype guardedOffset) const
{
    const auto after =
        std::upper_bound(shifts.begin(), shifts.end(), guardedOffset,
                         [](qsizetype offset, const std::pair<qsizetype, qsizetype>& shift) {
                             return offset < shift.first;
                         });
    if (after == shifts.begin())
        return guardedOffset;
    const auto& [guarded, original] = *std::prev(after);
    return original + (guardedOffset - guarded);
}

GuardedHtml guardNesting(QByteArrayView html, int limit)
{
    return Guard(html, limit).run();
}
