#include "core/page/html_depth_guard.h"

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
constexpr std::array<std::string_view, 32> flatElements = {
    "area",  "base",  "br",       "col",      "embed", "hr",    "img", "input",
    "link",  "meta",  "source",   "track",    "wbr",   "param", "p",   "li",
    "dt",    "dd",    "option",   "optgroup", "tr",    "td",    "th",  "tbody",
    "thead", "tfoot", "colgroup", "caption",  "rb",    "rt",    "rp",  "html",
};

// After these start tags the tokenizer reads text up to the matching end tag. (noscript is not
// among them: the parser reads its content as markup.)
constexpr std::array<std::string_view, 9> rawTextElements = {
    "script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title", "plaintext",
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

    QByteArray run()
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
        return std::move(out_);
    }

private:
    char peek(qsizetype ahead) const
    {
        return at_ + ahead < html_.size() ? html_[at_ + ahead] : '\0';
    }

    void copyTo(qsizetype end)
    {
        out_.append(html_.sliced(at_, end - at_));
        at_ = end;
    }

    qsizetype endOf(QByteArrayView marker, qsizetype from) const
    {
        const qsizetype found = html_.sliced(from).indexOf(marker);
        return found < 0 ? html_.size() : from + found + marker.size();
    }

    // At a "<".
    void markup()
    {
        const char next = peek(1);
        if (next == '!' && peek(2) == '-' && peek(3) == '-') {
            // "<!-->" and "<!--->" end at once, and "--!>" ends a comment too, as in a browser.
            qsizetype end = std::min(endOf("-->", at_ + 4), endOf("--!>", at_ + 4));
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
        const bool rawText = contains(rawTextElements, name);
        const bool opens = !contains(flatElements, name) && !rawText;

        if (isEnd) {
            if (opens && dropped_ > 0) {
                --dropped_;
                at_ = end;
                return;
            }
            if (opens && depth_ > 0)
                --depth_;
            copyTo(end);
            return;
        }
        if (opens && depth_ >= limit_) {
            // Nothing inside a template loads, however deep it is.
            if (name == "template") {
                at_ = end;
                skipTemplate();
                return;
            }
            ++dropped_;
            if (hasStyle) {
                out_.append("<wbr");
                out_.append(html_.sliced(attributesStart, end - attributesStart));
            }
            at_ = end;
            return;
        }
        if (opens)
            ++depth_;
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
    int depth_ = 0;
    int dropped_ = 0;
    QByteArray out_;
};

} // namespace

QByteArray limitNesting(QByteArrayView html, int limit)
{
    return Guard(html, limit).run();
}
