// No CSS parser is packaged for C or C++; what a page loads from a stylesheet needs only a small
// part of CSS tokenizing: comments, strings, escapes, url() and at-keywords.

#include "core/page/css_references.h"

#include "core/page/page_url.h"

#include <QString>

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    const char32_t text[] = {code};
    out.append(QString::fromUcs4(text, 1).toUtf8());
}

class Tokenizer
{
public:
    explicit Tokenizer(QByteArrayView css)
        : css_(css)
    {}

    std::vector<CssReference> run(bool inAttribute)
    {
        importsAllowed_ = !inAttribute;
        while (at_ < css_.size()) {
            const qsizetype tokenStart = at_;
            step();
            if (ranToEnd_ && unfinishedAt_ < 0)
                unfinishedAt_ = tokenStart;
        }
        return std::move(references_);
    }

    // Where the token begins that the end of the text cut into; -1 when none did.
    qsizetype unfinishedAt() const { return unfinishedAt_; }

private:
    void step()
    {
        if (skipCommentOrString())
            return;
        const char c = css_[at_];
        if (c == '\\') {
            at_ += 2; // an escaped character starts no token of interest
        } else if (c == '@') {
            ++at_;
            atKeyword(readName());
        } else if (c == '{') {
            importsAllowed_ = false;
            ++at_;
        } else if (isNameCharacter(c)) {
            const QByteArray name = readName();
            if (peek(0) == '(' && name.compare("url", Qt::CaseInsensitive) == 0) {
                ++at_;
                QByteArray url;
                if (readUrl(url))
                    references_.push_back({url, false});
            }
        } else {
            ++at_;
        }
    }

    char peek(qsizetype ahead) const
    {
        return at_ + ahead < css_.size() ? css_[at_ + ahead] : '\0';
    }

    // Steps over a comment or a string beginning here; false when neither does. Neither holds
    // a token of interest, whatever it contains.
    bool skipCommentOrString()
    {
        const char c = css_[at_];
        if (c == '/' && peek(1) == '*') {
            skipComment();
            return true;
        }
        if (c == '"' || c == '\'') {
            ++at_;
            readString(c);
            return true;
        }
        return false;
    }

    void skipComment()
    {
        const qsizetype end = css_.sliced(at_ + 2).indexOf(QByteArrayView("*/"));
        at_ = end < 0 ? css_.size() : at_ + 2 + end + 2;
    }

    void skipWhitespaceAndComments()
    {
        for (;;) {
            if (isWhitespace(peek(0)))
                ++at_;
            else if (peek(0) == '/' && peek(1) == '*')
                skipComment();
            else
                return;
        }
    }

    // After the backslash: a hex escape with one optional white space, or the character itself.
    void readEscape(QByteArray& out)
    {
        if (at_ >= css_.size())
            return;
        if (hexDigitValue(css_[at_]) >= 0) {
            char32_t code = 0;
            for (int digits = 0; digits < 6 && hexDigitValue(peek(0)) >= 0; ++digits)
                code = code * 16 + char32_t(hexDigitValue(css_[at_++]));
            if (isWhitespace(peek(0)))
                ++at_;
            appendUtf8(out, code);
            return;
        }
        if (css_[at_] == '\n')
            return; // a line continuation inside a string; handled by the caller
        out.append(css_[at_++]);
    }

    QByteArray readName()
    {
        QByteArray name;
        while (at_ < css_.size()) {
            const char c = css_[at_];
            if (isNameCharacter(c)) {
                name.append(c);
                ++at_;
            } else if (c == '\\' && peek(1) != '\n' && at_ + 1 < css_.size()) {
                ++at_;
                readEscape(name);
            } else {
                break;
            }
        }
        return name;
    }

    // After the opening quote; false for a string cut by a line break (a bad string).
    bool readString(char quote, QByteArray* out = nullptr)
    {
        QByteArray scratch;
        QByteArray& text = out ? *out : scratch;
        while (at_ < css_.size()) {
            const char c = css_[at_];
            if (c == quote) {
                ++at_;
                return true;
            }
            if (c == '\n')
                return false;
            ++at_;
            if (c == '\\') {
                if (peek(0) == '\n')
                    ++at_;
                else
                    readEscape(text);
            } else {
                text.append(c);
            }
        }
        ranToEnd_ = true;
        return true; // an unclosed string at the end of the sheet still counts
    }

    // After "url(": either a quoted string followed by ")", or an unquoted URL.
    bool readUrl(QByteArray& url)
    {
        skipWhitespaceAndComments();
        const char first = peek(0);
        if (first == '"' || first == '\'') {
            ++at_;
            if (!readString(first, &url))
                return false;
            skipWhitespaceAndComments();
            if (peek(0) != ')')
                return false;
            ++at_;
            return true;
        }
        while (at_ < css_.size()) {
            const char c = css_[at_];
            if (c == ')') {
                ++at_;
                return true;
            }
            if (isWhitespace(c)) {
                skipWhitespaceAndComments();
                if (peek(0) == ')') {
                    ++at_;
                    return true;
                }
                return false;
            }
            if (c == '"' || c == '\'' || c == '(')
                return false;
            ++at_;
            if (c == '\\')
                readEscape(url);
            else
                url.append(c);
        }
        ranToEnd_ = true;
        return true;
    }

    void skipStatement()
    {
        while (at_ < css_.size() && css_[at_] != ';' && css_[at_] != '{') {
            if (!skipCommentOrString())
                at_ += css_[at_] == '\\' ? 2 : 1;
        }
    }

    void atKeyword(const QByteArray& name)
    {
        const QByteArray lower = name.toLower();
        if (lower == "charset" || lower == "layer")
            return;
        if (lower == "import" && !importsAllowed_) {
            skipStatement(); // a late @import is dropped whole, its url() included
            return;
        }
        if (lower != "import") {
            importsAllowed_ = false;
            return;
        }
        skipWhitespaceAndComments();
        QByteArray url;
        bool found = false;
        const char c = peek(0);
        if (c == '"' || c == '\'') {
            ++at_;
            found = readString(c, &url);
        } else {
            const QByteArray function = readName();
            if (function.compare("url", Qt::CaseInsensitive) == 0 && peek(0) == '(') {
                ++at_;
                found = readUrl(url);
            }
        }
        if (found)
            references_.push_back({url, true});
    }

    QByteArrayView css_;
    qsizetype at_ = 0;
    bool importsAllowed_ = true;
    bool ranToEnd_ = false;
    qsizetype unfinishedAt_ = -1;
    std::vector<CssReference> references_;
};

} // namespace

std::vector<CssReference> cssReferences(QByteArrayView css, bool inAttribute)
{
    return Tokenizer(css).run(inAttribute);
}

QByteArrayView cssBeforeCut(QByteArrayView css)
{
    Tokenizer tokenizer(css);
    tokenizer.run(false);
    const qsizetype end = tokenizer.unfinishedAt();
    return end < 0 ? css : css.first(end);
}
