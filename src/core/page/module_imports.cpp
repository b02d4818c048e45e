/*
 * Finds static import and re-export specifiers in module source with a small tokenizer. Scanner
 * skips whitespace and comments and hands out names, string values, one-character punctuators, and
 * Other for numbers, templates and regular expressions. Between calls it keeps whether a "/" after
 * the last token opens a regular expression, and a stack of which open braces began a "${"
 * substitution. moduleImports walks that stream for import or export not after a ".", then reads
 * the clause up to "from" and its string.
 */
#include "core/page/module_imports.h"

#include <optional>

namespace {

// End is both the default and what next() returns when the text runs out, so a default Token reads
// as the end.
enum class Kind { Name, String, Punctuator, Other, End };

struct Token
{
    Kind kind = Kind::End;
    QByteArray text; // a name, a string's value, or the punctuator
};

// Every byte from 0x80 up counts, so a UTF-8 identifier is one name without decoding; token()
// refuses a digit as a name's first character.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// After these words an expression starts, so a "/" opens a regular expression.
bool keywordBeforeExpression(const QByteArray& word)
{
    static const char* const words[] = {"return", "typeof",     "case",  "do",     "else",
                                        "in",     "of",         "new",   "delete", "void",
                                        "throw",  "instanceof", "yield", "await"};
    for (const char* each : words) {
        if (word == each)
            return true;
    }
    return false;
}

class Scanner
{
public:
    explicit Scanner(QByteArrayView text)
        : text_(text)
    {}

    Token next()
    {
        // An unclosed block comment moves at_ to the end, so next() then returns End.
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (c == '/' && peek(1) == '/') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r')
                    ++at_;
            } else if (c == '/' && peek(1) == '*') {
                const qsizetype end = text_.indexOf("*/", at_ + 2);
                at_ = end < 0 ? text_.size() : end + 2;
            } else {
                return remember(token(c));
            }
        }
        return Token{};
    }

private:
    char peek(qsizetype ahead) const
    {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }

    Token remember(Token token)
    {
        // Whether a "/" after this token divides or opens a regular expression.
        if (token.kind == Kind::Name)
            regexAllowed_ = keywordBeforeExpression(token.text);
        else if (token.kind == Kind::Punctuator)
            regexAllowed_ = token.text != ")" && token.text != "]" && token.text != "}";
        else
            regexAllowed_ = false;
        return token;
    }

    Token token(char c)
    {
        if (isNameChar(c) && !(c >= '0' && c <= '9')) {
            const qsizetype start = at_;
            while (at_ < text_.size() && isNameChar(text_[at_]))
                ++at_;
            return Token{Kind::Name, text_.sliced(start, at_ - start).toByteArray()};
        }
        // A number swallows its letters and dots, as in 1.5, 0x1F or 10n, so none of it is read as
        // a name.
        if (c >= '0' && c <= '9') {
            while (at_ < text_.size() && (isNameChar(text_[at_]) || text_[at_] == '.'))
                ++at_;
            return Token{Kind::Other, {}};
        }
        if (c == '"' || c == '\'')
            return Token{Kind::String, quoted(c)};
        if (c == '`') {
            ++at_;
            templateRest();
            return Token{Kind::Other, {}};
        }
        // Where regexAllowed_ is false the "/" falls through and becomes a division punctuator.
        if (c == '/' && regexAllowed_) {
            regularExpression();
            return Token{Kind::Other, {}};
        }
        // Each "{" pushes false; a "}" pops, and only a true entry, pushed by templateRest at
        // "${", resumes the template. A "}" with an empty stack is a plain punctuator.
        if (c == '{') {
            braces_.push_back(false);
        } else if (c == '}' && !braces_.empty()) {
            const bool closesTemplate = braces_.back();
            braces_.pop_back();
            if (closesTemplate) {
                ++at_;
                templateRest();
                return Token{Kind::Other, {}};
            }
        }
        ++at_;
        return Token{Kind::Punctuator, QByteArray(1, c)};
    }

    // Ends at the matching quote or at a newline. A backslash only keeps the next character, so
    // "a\"b" gives a"b. The last ++at_ steps over the closing quote, or over the newline of an
    // unclosed string.
    QByteArray quoted(char quote)
    {
        QByteArray value;
        ++at_;
        while (at_ < text_.size() && text_[at_] != quote && text_[at_] != '\n') {
            if (text_[at_] == '\\' && at_ + 1 < text_.size())
                ++at_;
            value.append(text_[at_++]);
        }
        ++at_;
        return value;
    }

    // The rest of a template up to its closing "`", or up to a "${", whose code is read as code
    // until its matching "}".
    void templateRest()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\\') {
                at_ += 2;
            } else if (c == '`') {
                ++at_;
                return;
            } else if (c == '$' && peek(1) == '{') {
                // The substitution's code is then tokenized normally until its "}" pops this true
                // entry.
                at_ += 2;
                braces_.push_back(true);
                return;
            } else {
                ++at_;
            }
        }
    }

    // Ends at the first "/" outside a character class, so /[/]/ is one literal. A line break ends
    // it early, leaving at_ on the break for next().
    void regularExpression()
    {
        ++at_;
        bool inClass = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n' || c == '\r')
                return;
            ++at_;
            if (c == '\\')
                ++at_;
            else if (c == '[')
                inClass = true;
            else if (c == ']')
                inClass = false;
            else if (c == '/' && !inClass)
                break;
        }
        while (at_ < text_.size() && isNameChar(text_[at_]))
            ++at_; // flags
    }

    QByteArrayView text_;
    qsizetype at_ = 0;
    // True at the start, so a text beginning with "/" opens a regular expression.
    bool regexAllowed_ = true;
    std::vector<bool> braces_; // true where a "${" opened the brace
};

bool isPunctuator(const Token& token, char c)
{
    return token.kind == Kind::Punctuator && token.text.size() == 1 && token.text[0] == c;
}

// For example, "node:fs" has a scheme and is not bare, "lodash" has no colon and is bare, and
// "a_b:c" is bare because "_" cannot be in a scheme.
bool isBare(const QByteArray& specifier)
{
    if (specifier.startsWith("./") || specifier.startsWith("../") || specifier.startsWith('/'))
        return false;
    // A URL has a scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    const qsizetype colon = specifier.indexOf(':');
    // No colon, or a colon first as in ":x", leaves no scheme.
    if (colon <= 0)
        return true;
    for (qsizetype i = 0; i < colon; ++i) {
        const char c = specifier[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return true;
    }
    return false;
}

} // namespace

std::vector<ModuleImport> moduleImports(QByteArrayView script)
{
    std::vector<ModuleImport> imports;
    Scanner scanner(script);
    Token previous;
    Token token = scanner.next();
    while (token.kind != Kind::End) {
        // Skips member names such as obj.import.
        const bool afterDot = isPunctuator(previous, '.');
        previous = token;
        if (token.kind != Kind::Name || afterDot ||
            (token.text != "import" && token.text != "export")) {
            token = scanner.next();
            continue;
        }
        const bool isImport = token.text == "import";
        token = scanner.next();
        // A side-effect import, as in import "x".
        if (isImport && token.kind == Kind::String) {
            imports.push_back({token.text, isBare(token.text)});
            previous = token;
            token = scanner.next();
            continue;
        }
        // export only re-exports with "*" or "{ … }" and a from; import takes any clause.
        if (!isImport && !isPunctuator(token, '*') && !isPunctuator(token, '{'))
            continue;
        // Dynamic import( and import.meta are not static imports.
        if (isImport && (isPunctuator(token, '(') || isPunctuator(token, '.')))
            continue;
        // The clause: names, "*", ",", and a braced list (which may hold strings), then from.
        int depth = 0;
        bool expectSpecifier = false;
        bool closedList = false;
        while (token.kind != Kind::End) {
            if (expectSpecifier) {
                if (token.kind == Kind::String)
                    imports.push_back({token.text, isBare(token.text)});
                break;
            }
            // After the braced list only "from" may follow; a new statement is left to the
            // outer loop.
            if (closedList && !(token.kind == Kind::Name && token.text == "from"))
                break;
            // Left unconsumed so the outer loop starts on it.
            if (token.kind == Kind::Name && (token.text == "import" || token.text == "export"))
                break;
            if (isPunctuator(token, '{')) {
                ++depth;
            } else if (isPunctuator(token, '}')) {
                // A "}" with no "{" of the clause ends the clause.
                if (--depth < 0)
                    break;
                closedList = depth == 0;
            } else if (token.kind == Kind::Name && token.text == "from" && depth == 0) {
                // Only at depth 0: inside braces, as in import { from } from "x", "from" is an
                // ordinary name.
                expectSpecifier = true;
            } else if (!(token.kind == Kind::Name || isPunctuator(token, '*') ||
                         isPunctuator(token, ',') || (token.kind == Kind::String && depth > 0))) {
                break;
            }
            previous = token;
            token = scanner.next();
        }
        // Steps past the specifier, or past whatever token stood where it should have been. A
        // clause that stopped for another reason keeps its token for the outer loop.
        if (expectSpecifier && token.kind != Kind::End) {
            previous = token;
            token = scanner.next();
        }
    }
    return imports;
}
