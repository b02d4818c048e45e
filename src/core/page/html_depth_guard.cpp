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

// Elements that hold only structure or text formatting, and whose start tag changes neither the
// tokenizer's state nor what the parser does with later tags in a way that matters here.
constexpr std::array<std::string_view, 62> plainElements = {
    "a",        "abbr",       "address", "article", "aside",  "b",       "bdi",   "bdo",
    "big",      "blockquote", "center",  "cite",    "code",   "data",    "dd",    "del",
    "details",  "dfn",        "dialog",  "dir",     "div",    "dl",      "dt",    "em",
    "fieldset", "figcaption", "figure",  "font",    "footer", "h1",      "h2",    "h3",
    "h4",       "h5",         "h6",      "header",  "hgroup", "i",       "ins",   "kbd",
    "label",    "legend",     "li",      "main",    "mark",   "menu",    "nav",   "nobr",
    "ol",       "p",          "q",       "s",       "samp",   "section", "small", "span",
    "strike",   "strong",     "sub",     "summary", "sup",    "u",
};

constexpr std::array<std::string_view, 14> voidElements = {
    "area",  "base", "br",   "col",    "embed", "hr",  "img",
    "input", "link", "meta", "source", "track", "wbr", "param",
};

// After these start tags the tokenizer reads text up to the matching end tag.
constexpr std::array<std::string_view, 10> rawTextElements = {
    "script",   "style",    "xmp",      "iframe", "noembed",
    "noframes", "noscript", "textarea", "title",  "plaintext",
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
            // "<!-->" and "<!--->" end at once, as in a browser.
            qsizetype end = endOf("-->", at_ + 4);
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
        const qsizetype start = at_;
        qsizetype at = at_ + (isEnd ? 2 : 1);
        QByteArray name;
        while (at < html_.size() && !isWhitespace(html_[at]) && html_[at] != '/' &&
               html_[at] != '>')
            name.append(char(std::tolower(static_cast<unsigned char>(html_[at++]))));
        const qsizetype attributesStart = at;
        bool hasStyle = false;
        // Attributes: quoted values may hold ">".
        while (at < html_.size() && html_[at] != '>') {
            const char c = html_[at];
            if (c == '"' || c == '\'') {
                const qsizetype close = html_.sliced(at + 1).indexOf(c);
                at = close < 0 ? html_.size() : at + 1 + close + 1;
                continue;
            }
            if ((c == 's' || c == 'S') && at + 5 <= html_.size() &&
                QByteArrayView(html_.sliced(at, 5)).compare("style", Qt::CaseInsensitive) == 0 &&
                isWhitespace(html_[at - 1])) {
                hasStyle = true;
            }
            ++at;
        }
        const qsizetype end = std::min(at + 1, html_.size());
        const bool plain = contains(plainElements, name);

        if (isEnd) {
            if (plain && dropped_ > 0) {
                --dropped_;
                at_ = end;
                return;
            }
            if (depth_ > 0 && !contains(voidElements, name))
                --depth_;
            copyTo(end);
            return;
        }
        if (plain && depth_ >= limit_) {
            ++dropped_;
            if (hasStyle) {
                out_.append("<wbr");
                out_.append(html_.sliced(attributesStart, end - attributesStart));
            }
            at_ = end;
            return;
        }
        if (!contains(voidElements, name))
            ++depth_;
        copyTo(end);
        if (at_ > start && contains(rawTextElements, name))
            rawText(name);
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
