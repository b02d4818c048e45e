/*
 * Decides whether media query lists and single media conditions hold on the desktop that a
 * ScreenModel describes, and turns CSS lengths into pixels. Each public entry lowercases and
 * tokenizes its text into a flat token vector, then walks it through Range views that step over
 * whole parenthesized blocks. queryMatches, condition, inParens and featureTruth evaluate queries
 * in three-valued logic. Feature values are read through readValue and MathParser, which computes
 * calc(), min(), max() and clamp() into plain numbers, pixel lengths or dppx resolutions. At the
 * top level an Unknown counts as no match, and the screen is read only from the ScreenModel passed
 * down each call.
 */
#include "core/page/media_query.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <vector>

// The grammar and the three-valued logic follow Blink's media_query_parser.cc and
// media_query_evaluator.cc; the values of the desktop are those a desktop Chromium reports.

namespace {

// The token kinds the evaluators tell apart: Open is a bare "(", Function is a name glued to its
// "(", and Other stands for quoted strings, which no rule accepts.
enum class Kind {
    Ident,
    Function,
    Number,
    Dimension,
    Percentage,
    Open,
    Close,
    Comma,
    Colon,
    Delim,
    Space,
    Other
};

// Number, Dimension and Percentage keep their numeric part in value, and Dimension keeps its unit
// in text, so "2.5em" is value 2.5 with text "em".
struct Token
{
    Kind kind = Kind::Other;
    QByteArray text; // an identifier, a function's name, a unit or a delimiter, lower case
    double value = 0.0;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Bytes at or above 0x80 count as name starts, so the bytes of any multi-byte UTF-8 character can
// be part of an identifier.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A name begins with a letter, an underscore or a high byte, or with a hyphen followed by one of
// those or by a second hyphen. So "-webkit-x" and "--x" start names, while "-5" and a lone "-" do
// not.
bool startsName(QByteArrayView text, qsizetype at)
{
    if (at >= text.size())
        return false;
    if (text[at] == '-')
        return at + 1 < text.size() && (isNameStart(text[at + 1]) || text[at + 1] == '-');
    return isNameStart(text[at]);
}

// An optional sign, then a digit, or a dot followed by a digit: "+3", "-.5" and "7" start numbers,
// while ".", "-" and "+x" do not. The tokenizer checks this before names, so "-5px" becomes a
// number with a unit.
bool startsNumber(QByteArrayView text, qsizetype at)
{
    qsizetype i = at;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i < text.size() && isDigit(text[i]))
        return true;
    return i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1]);
}

// A tokenizer enough for media queries and lengths: strings and other blocks become tokens of
// their own that no rule accepts.
std::vector<Token> tokenize(QByteArrayView input)
{
    // The whole input is lowered first, so keywords, feature names and units are compared only
    // against lower-case literals, and "MIN-WIDTH: 10PX" reads as "min-width: 10px".
    const QByteArray text = input.toByteArray().toLower();
    std::vector<Token> tokens;
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        const char c = text[at];
        // A run of whitespace and comments, in any mix, collapses into one Space token. An
        // unterminated comment swallows the rest of the input.
        if (isSpace(c) || (c == '/' && at + 1 < size && text[at + 1] == '*')) {
            while (at < size) {
                if (isSpace(text[at])) {
                    ++at;
                } else if (text[at] == '/' && at + 1 < size && text[at + 1] == '*') {
                    const qsizetype end = text.indexOf("*/", at + 2);
                    at = end < 0 ? size : end + 2;
                } else {
                    break;
                }
            }
            // Never two Space tokens in a row, so rules that expect exactly one Space token
            // between words accept any run of blanks and comments there.
            if (tokens.empty() || tokens.back().kind != Kind::Space)
                tokens.push_back({Kind::Space, {}, 0.0});
        } else if (startsNumber(text, at)) {
            const qsizetype start = at;
            if (text[at] == '+' || text[at] == '-')
                ++at;
            while (at < size && isDigit(text[at]))
                ++at;
            // A fraction needs a digit after the dot, so "1." stops at 1 and leaves the dot to
            // become a delimiter.
            if (at + 1 < size && text[at] == '.' && isDigit(text[at + 1])) {
                ++at;
                while (at < size && isDigit(text[at]))
                    ++at;
            }
            // An exponent is taken only when digits follow the e, after an optional sign: "1e3" is
            // 1000, but in "2em" the e starts the unit and the number stays 2.
            if (at < size && text[at] == 'e') {
                qsizetype e = at + 1;
                if (e < size && (text[e] == '+' || text[e] == '-'))
                    ++e;
                if (e < size && isDigit(text[e])) {
                    at = e;
                    while (at < size && isDigit(text[at]))
                        ++at;
                }
            }
            // The numeric text, sign included, becomes the value. A % right after it makes a
            // Percentage, and a name right after it makes a Dimension whose unit is that name.
            Token token{Kind::Number, {}, text.sliced(start, at - start).toDouble()};
            if (at < size && text[at] == '%') {
                token.kind = Kind::Percentage;
                ++at;
            } else if (startsName(text, at)) {
                const qsizetype unitStart = at;
                while (at < size && isNameChar(text[at]))
                    ++at;
                token.kind = Kind::Dimension;
                token.text = text.sliced(unitStart, at - unitStart);
            }
            tokens.push_back(std::move(token));
        } else if (startsName(text, at)) {
            const qsizetype start = at;
            while (at < size && isNameChar(text[at]))
                ++at;
            Token token{Kind::Ident, text.sliced(start, at - start), 0.0};
            // A name glued to "(" becomes a Function token, which itself opens a block, so "calc("
            // counts toward block depth just as "(" does.
            if (at < size && text[at] == '(') {
                token.kind = Kind::Function;
                ++at;
            }
            tokens.push_back(std::move(token));
        } else if (c == '(') {
            tokens.push_back({Kind::Open, {}, 0.0});
            ++at;
        } else if (c == ')') {
            tokens.push_back({Kind::Close, {}, 0.0});
            ++at;
        } else if (c == ',') {
            tokens.push_back({Kind::Comma, {}, 0.0});
            ++at;
        } else if (c == ':') {
            tokens.push_back({Kind::Colon, {}, 0.0});
            ++at;
        } else if ((c == '<' || c == '>') && at + 1 < size && text[at + 1] == '=') {
            tokens.push_back({Kind::Delim, text.sliced(at, 2), 0.0});
            at += 2;
        } else if (c == '"' || c == '\'') {
            ++at;
            while (at < size && text[at] != c)
                at += text[at] == '\\' ? 2 : 1;
            ++at;
            tokens.push_back({Kind::Other, {}, 0.0});
        } else {
            // Anything else becomes a one-byte delimiter, such as "/", "*", "=", or a "+" or "-"
            // that does not start a number.
            tokens.push_back({Kind::Delim, QByteArray(1, c), 0.0});
            ++at;
        }
    }
    return tokens;
}

// A range of tokens; blocks opened by "(" or a function end at their ")" (or at the end).
struct Range
{
    // Borrowed pointer: a Range is valid only while the vector it views lives. The public
    // functions keep that vector on their stack for the whole evaluation.
    const std::vector<Token>* tokens = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;

    bool empty() const { return begin >= end; }
    const Token& at(std::size_t i) const { return (*tokens)[i]; }
    const Token& first() const { return at(begin); }

    Range trimmed() const
    {
        Range r = *this;
        while (!r.empty() && r.first().kind == Kind::Space)
            ++r.begin;
        while (!r.empty() && r.at(r.end - 1).kind == Kind::Space)
            --r.end;
        return r;
    }

    // The index after the block or token starting at i.
    std::size_t next(std::size_t i) const
    {
        // Any token other than an opener is one step. An opener is followed to its matching Close
        // by counting depth, and an unclosed block runs to end. Example: in "( a ( b ) ) c",
        // starting at the first "(", depth goes 1, 2, 1, 0, and the index after the outer ")" is
        // returned.
        const Kind kind = at(i).kind;
        if (kind != Kind::Open && kind != Kind::Function)
            return i + 1;
        int depth = 0;
        for (; i < end; ++i) {
            const Kind k = at(i).kind;
            if (k == Kind::Open || k == Kind::Function)
                ++depth;
            else if (k == Kind::Close && --depth == 0)
                return i + 1;
        }
        return end;
    }

    // The inside of the block starting at i.
    Range inside(std::size_t i) const
    {
        // Drops the closing ")" when the block has one: for "()" the inside is empty, and for an
        // unclosed block it runs to the end of the range.
        std::size_t stop = next(i);
        if (stop > i + 1 && at(stop - 1).kind == Kind::Close)
            --stop;
        return Range{tokens, i + 1, std::max(stop, i + 1)};
    }

    Range from(std::size_t i) const { return Range{tokens, i, end}; }
    Range upTo(std::size_t i) const { return Range{tokens, begin, i}; }

    // The top-level pieces between commas.
    std::vector<Range> splitAtCommas() const
    {
        std::vector<Range> pieces;
        std::size_t start = begin;
        // Stepping with next() means commas inside parentheses or functions never split, so
        // "min(1px, 2px), print" gives two pieces. There is always at least one piece, and empty
        // pieces are kept: "a," gives "a" and an empty range.
        for (std::size_t i = begin; i < end; i = next(i)) {
            if (at(i).kind == Kind::Comma) {
                pieces.push_back(Range{tokens, start, i});
                start = i + 1;
            }
        }
        pieces.push_back(Range{tokens, start, end});
        return pieces;
    }
};

// Kleene's logic, as Blink's KleeneValue.
enum class Truth { False, True, Unknown };

// Unknown stays Unknown under negation, so "not (unknown-feature)" never becomes true.
Truth operator!(Truth value)
{
    return value == Truth::Unknown ? value : value == Truth::True ? Truth::False : Truth::True;
}

Truth truthOf(bool value)
{
    return value ? Truth::True : Truth::False;
}

// A computed value: a number, a length in px, a resolution in dppx, or a ratio.
enum class Dimension { Number, Length, Resolution };

// value is in px for Length, in dppx for Resolution, and unitless for Number.
struct Quantity
{
    double value = 0.0;
    Dimension dimension = Dimension::Number;
};

std::optional<double> lengthUnit(const QByteArray& unit, const ScreenModel& screen)
{
    // One percent of each viewport side: with a viewport 1280 pixels wide, vw is 12.8, so 50vw is
    // 640 px.
    const double vw = screen.viewportWidth / 100.0;
    const double vh = screen.viewportHeight / 100.0;
    // The font-relative sizes are those of the initial font, measured in Debian's Chromium
    // (DejaVu Serif at 16px): ch 10.1797px, ex 9px, cap 12px, lh 19px.
    static const struct
    {
        const char* unit;
        double pixels;
    } fixed[] = {{"px", 1.0},       {"em", 16.0},      {"rem", 16.0},       {"ex", 9.0},
                 {"rex", 9.0},      {"ch", 10.1797},   {"rch", 10.1797},    {"cap", 12.0},
                 {"rcap", 12.0},    {"ic", 16.0},      {"ric", 16.0},       {"lh", 19.0},
                 {"rlh", 19.0},     {"in", 96.0},      {"cm", 96.0 / 2.54}, {"mm", 9.6 / 2.54},
                 {"q", 2.4 / 2.54}, {"pt", 96.0 / 72}, {"pc", 16.0}};
    // Fixed units are matched exactly first. Everything else is tried as a viewport unit below,
    // and an unknown unit gives nullopt, which makes the term fail.
    for (const auto& entry : fixed) {
        if (unit == entry.unit)
            return entry.pixels;
    }
    // Without a container, container units are those of the small viewport.
    QByteArray base = unit;
    // Container units become viewport units ("cqw" to "vw", "cqmin" to "vmin"). The s, l and d
    // prefixes are dropped ("svh" and "dvh" to "vh"), so small, large and dynamic viewports all
    // measure the same. Inline and block units map to width and height.
    if (base.startsWith("cq"))
        base = "v" + base.mid(2);
    else if (base.size() > 2 && (base[0] == 's' || base[0] == 'l' || base[0] == 'd') &&
             base[1] == 'v')
        base = base.mid(1);
    if (base == "vw" || base == "vi")
        return vw;
    if (base == "vh" || base == "vb")
        return vh;
    if (base == "vmin")
        return std::min(vw, vh);
    if (base == "vmax")
        return std::max(vw, vh);
    return std::nullopt;
}

// Resolutions are kept in dppx: 96dpi is 1 dppx, 192dpi is 2, and x is another name for dppx.
std::optional<double> resolutionUnit(const QByteArray& unit)
{
    if (unit == "dppx" || unit == "x")
        return 1.0;
    if (unit == "dpi")
        return 1.0 / 96.0;
    if (unit == "dpcm")
        return 2.54 / 96.0;
    return std::nullopt;
}

// calc() and its kin over one range: a sum of products of numbers, lengths and resolutions.
class MathParser
{
public:
    // A recursive descent over one Range, with at_ as its cursor: sum calls product, product calls
    // term, and each step consumes tokens. Nested function arguments get a parser of their own
    // over their own piece.
    MathParser(Range range, const ScreenModel& screen)
        : range_(range)
        , at_(range.begin)
        , screen_(screen)
    {}

    // Succeeds only when the expression fills the whole range apart from trailing spaces, so
    // leftovers such as "10px 5px" give nullopt.
    std::optional<Quantity> whole()
    {
        std::optional<Quantity> result = sum();
        skipSpace();
        if (at_ != range_.end)
            return std::nullopt;
        return result;
    }

private:
    void skipSpace()
    {
        while (at_ < range_.end && range_.at(at_).kind == Kind::Space)
            ++at_;
    }

    // Skips spaces before looking, so the cursor ends on the operator. A "+" or "-" that touches a
    // digit was already read as that number's sign by the tokenizer, so it is never seen here.
    bool delimAhead(char c)
    {
        skipSpace();
        return at_ < range_.end && range_.at(at_).kind == Kind::Delim &&
               range_.at(at_).text == QByteArray(1, c);
    }

    // Addition and subtraction need matching dimensions: "10px + 2em" is 42 px, while "10px + 2"
    // fails, and so does the whole expression.
    std::optional<Quantity> sum()
    {
        std::optional<Quantity> left = product();
        while (left && (delimAhead('+') || delimAhead('-'))) {
            const bool minus = range_.at(at_).text == "-";
            ++at_;
            const std::optional<Quantity> right = product();
            if (!right || right->dimension != left->dimension)
                return std::nullopt;
            left->value += minus ? -right->value : right->value;
        }
        return left;
    }

    // Multiplication lets one side be a plain number and takes the other side's dimension, so "2 *
    // 5vw" is a length, while two lengths multiplied fail. Division is only by a non-zero plain
    // number: "100px / 4" is 25 px and "100px / 0" fails.
    std::optional<Quantity> product()
    {
        std::optional<Quantity> left = term();
        while (left && (delimAhead('*') || delimAhead('/'))) {
            const bool divide = range_.at(at_).text == "/";
            ++at_;
            const std::optional<Quantity> right = term();
            if (!right)
                return std::nullopt;
            if (divide) {
                if (right->dimension != Dimension::Number || right->value == 0.0)
                    return std::nullopt;
                left->value /= right->value;
            } else if (left->dimension == Dimension::Number) {
                left = Quantity{left->value * right->value, right->dimension};
            } else if (right->dimension == Dimension::Number) {
                left->value *= right->value;
            } else {
                return std::nullopt;
            }
        }
        return left;
    }

    // A bare "(" is read as calc() over its inside, and a function's name picks the operation. The
    // cursor moves past the whole block, and the inside is evaluated separately.
    std::optional<Quantity> term()
    {
        skipSpace();
        if (at_ >= range_.end)
            return std::nullopt;
        const Token& token = range_.at(at_);
        if (token.kind == Kind::Number) {
            ++at_;
            return Quantity{token.value, Dimension::Number};
        }
        if (token.kind == Kind::Dimension) {
            ++at_;
            // A unit is tried as a length first, then as a resolution. Percentage tokens are not
            // handled here and fail at the final return.
            if (const std::optional<double> px = lengthUnit(token.text, screen_))
                return Quantity{token.value * *px, Dimension::Length};
            if (const std::optional<double> dppx = resolutionUnit(token.text))
                return Quantity{token.value * *dppx, Dimension::Resolution};
            return std::nullopt;
        }
        if (token.kind == Kind::Open || token.kind == Kind::Function) {
            const Range inner = range_.inside(at_);
            const QByteArray name = token.kind == Kind::Open ? QByteArray("calc") : token.text;
            at_ = range_.next(at_);
            return function(name, inner);
        }
        return std::nullopt;
    }

    std::optional<Quantity> function(const QByteArray& name, Range inner)
    {
        std::vector<Quantity> arguments;
        // Each comma-separated piece must parse on its own and share the first argument's
        // dimension, so "min(10px, 2)" fails. An empty piece fails too, which keeps the argument
        // list non-empty for the min and max calls below.
        for (const Range& piece : inner.splitAtCommas()) {
            const std::optional<Quantity> argument = MathParser(piece, screen_).whole();
            if (!argument || (!arguments.empty() && argument->dimension != arguments[0].dimension))
                return std::nullopt;
            arguments.push_back(*argument);
        }
        const auto byValue = [](const Quantity& a, const Quantity& b) { return a.value < b.value; };
        // calc() takes exactly one argument, min() and max() take any number, and any other name
        // or count fails.
        if (name == "calc" && arguments.size() == 1)
            return arguments[0];
        if (name == "min")
            return *std::min_element(arguments.begin(), arguments.end(), byValue);
        if (name == "max")
            return *std::max_element(arguments.begin(), arguments.end(), byValue);
        // clamp(low, value, high) is max(low, min(value, high)): with a viewport 1280 pixels wide,
        // clamp(10px, 50vw, 400px) gives max(10, min(640, 400)) = 400 px.
        if (name == "clamp" && arguments.size() == 3) {
            const double value =
                std::max(arguments[0].value, std::min(arguments[1].value, arguments[2].value));
            return Quantity{value, arguments[0].dimension};
        }
        return std::nullopt;
    }

    Range range_;
    std::size_t at_;
    const ScreenModel& screen_;
};

// A feature's value as written: a quantity, a ratio ("16/9") or a keyword.
struct FeatureValue
{
    // A bare number fills both ratio and quantity. A ratio written with a slash fills only ratio,
    // and a single identifier fills only keyword.
    std::optional<Quantity> quantity;
    std::optional<double> ratio;
    QByteArray keyword;
    // Set only when the value is one bare Number token with no fractional part, so "8" and "2.0"
    // count, while "1.5" and "calc(2)" do not.
    bool integer = false;
};

std::optional<FeatureValue> readValue(Range range, const ScreenModel& screen)
{
    range = range.trimmed();
    if (range.empty())
        return std::nullopt;
    FeatureValue value;
    // A ratio is two numbers around a slash.
    std::size_t slash = range.end;
    for (std::size_t i = range.begin; i < range.end; i = range.next(i)) {
        if (range.at(i).kind == Kind::Delim && range.at(i).text == "/")
            slash = i;
    }
    if (slash != range.end) {
        const Range numerator = range.upTo(slash).trimmed();
        const Range denominator = range.from(slash + 1).trimmed();
        // Each side must be exactly one non-negative Number token: "16/9" and "16 / 9" give about
        // 1.778, while "16/9px" and "calc(16)/9" give nullopt.
        if (numerator.end - numerator.begin != 1 || denominator.end - denominator.begin != 1 ||
            numerator.first().kind != Kind::Number || denominator.first().kind != Kind::Number ||
            numerator.first().value < 0 || denominator.first().value < 0)
            return std::nullopt;
        value.ratio = numerator.first().value / denominator.first().value;
        return value;
    }
    if (range.end - range.begin == 1 && range.first().kind == Kind::Ident) {
        value.keyword = range.first().text;
        return value;
    }
    // A bare number may also serve as a ratio ("aspect-ratio: 2") and as an integer for features
    // such as color. It still goes through MathParser to fill quantity.
    if (range.end - range.begin == 1 && range.first().kind == Kind::Number) {
        value.integer = range.first().value == std::floor(range.first().value);
        value.ratio = range.first().value;
    }
    // Anything that is not a ratio or a keyword must be one calc-style expression; otherwise the
    // whole value is unreadable.
    value.quantity = MathParser(range, screen).whole();
    if (!value.quantity)
        return std::nullopt;
    return value;
}

enum class Comparison { Equal, Less, LessOrEqual, Greater, GreaterOrEqual };

std::optional<Comparison> comparisonOf(const Token& token)
{
    if (token.kind != Kind::Delim)
        return std::nullopt;
    if (token.text == "=")
        return Comparison::Equal;
    if (token.text == "<")
        return Comparison::Less;
    if (token.text == "<=")
        return Comparison::LessOrEqual;
    if (token.text == ">")
        return Comparison::Greater;
    if (token.text == ">=")
        return Comparison::GreaterOrEqual;
    return std::nullopt;
}

// "value op feature" read as "feature op' value".
Comparison flipped(Comparison comparison)
{
    switch (comparison) {
    case Comparison::Less:
        return Comparison::Greater;
    case Comparison::LessOrEqual:
        return Comparison::GreaterOrEqual;
    case Comparison::Greater:
        return Comparison::Less;
    case Comparison::GreaterOrEqual:
        return Comparison::LessOrEqual;
    case Comparison::Equal:
        break;
    }
    return comparison;
}

// Equal is exact, so "(width: 1280px)" holds only for exactly that width.
bool compare(double actual, Comparison comparison, double wanted)
{
    switch (comparison) {
    case Comparison::Equal:
        return actual == wanted;
    case Comparison::Less:
        return actual < wanted;
    case Comparison::LessOrEqual:
        return actual <= wanted;
    case Comparison::Greater:
        return actual > wanted;
    case Comparison::GreaterOrEqual:
        return actual >= wanted;
    }
    return false;
}

// How a feature's value is read.
enum class FeatureType { Length, Ratio, Resolution, Number, Integer, Keyword };

// ranged marks the features that accept min-/max- prefixes and the range syntax. The others accept
// only the colon and boolean forms.
struct Feature
{
    const char* name;
    FeatureType type;
    bool ranged;
};

// The features Chromium knows that we model; their values on the desktop come from
// featureActual(). Device sizes are the viewport's, as for a maximised window.
constexpr Feature features[] = {
    {"width", FeatureType::Length, true},
    {"height", FeatureType::Length, true},
    {"device-width", FeatureType::Length, true},
    {"device-height", FeatureType::Length, true},
    {"aspect-ratio", FeatureType::Ratio, true},
    {"device-aspect-ratio", FeatureType::Ratio, true},
    {"resolution", FeatureType::Resolution, true},
    {"-webkit-device-pixel-ratio", FeatureType::Number, true},
    {"color", FeatureType::Integer, true},
    {"color-index", FeatureType::Integer, true},
    {"monochrome", FeatureType::Integer, true},
    {"grid", FeatureType::Integer, false},
    {"-webkit-transform-3d", FeatureType::Integer, false},
    {"orientation", FeatureType::Keyword, false},
    {"hover", FeatureType::Keyword, false},
    {"any-hover", FeatureType::Keyword, false},
    {"pointer", FeatureType::Keyword, false},
    {"any-pointer", FeatureType::Keyword, false},
    {"prefers-color-scheme", FeatureType::Keyword, false},
    {"prefers-reduced-motion", FeatureType::Keyword, false},
    {"prefers-reduced-transparency", FeatureType::Keyword, false},
    {"prefers-contrast", FeatureType::Keyword, false},
    {"forced-colors", FeatureType::Keyword, false},
    {"display-mode", FeatureType::Keyword, false},
    {"scripting", FeatureType::Keyword, false},
    {"update", FeatureType::Keyword, false},
    {"overflow-block", FeatureType::Keyword, false},
    {"overflow-inline", FeatureType::Keyword, false},
    {"dynamic-range", FeatureType::Keyword, false},
    {"color-gamut", FeatureType::Keyword, false},
};

// The desktop's keyword for a discrete feature; "none"/"no-preference" are false in a boolean
// context.
QByteArray keywordActual(const QByteArray& name, const ScreenModel& screen)
{
    // A square viewport counts as portrait; only a height below the width gives landscape.
    if (name == "orientation")
        return screen.viewportHeight >= screen.viewportWidth ? "portrait" : "landscape";
    if (name == "hover" || name == "any-hover")
        return "hover";
    if (name == "pointer" || name == "any-pointer")
        return "fine";
    if (name == "prefers-color-scheme")
        return "light";
    // These return keywords that featureTruth treats as false in a boolean context, so
    // "(prefers-reduced-motion)" and "(forced-colors)" do not match.
    if (name == "prefers-reduced-motion" || name == "prefers-reduced-transparency" ||
        name == "prefers-contrast")
        return "no-preference";
    if (name == "forced-colors")
        return "none";
    if (name == "display-mode")
        return "browser";
    if (name == "scripting")
        return "enabled";
    if (name == "update")
        return "fast";
    if (name == "overflow-block" || name == "overflow-inline")
        return "scroll";
    if (name == "dynamic-range")
        return "standard";
    if (name == "color-gamut")
        return "srgb";
    return {};
}

// Sizes come straight from the viewport in px, and the pixel ratio in dppx. For 1280 by 720 the
// aspect ratio is 1280/720, about 1.778, and a zero height gives 0 instead of a division.
double numericActual(const QByteArray& name, const ScreenModel& screen)
{
    if (name == "width" || name == "device-width")
        return screen.viewportWidth;
    if (name == "height" || name == "device-height")
        return screen.viewportHeight;
    if (name == "aspect-ratio" || name == "device-aspect-ratio")
        return screen.viewportHeight > 0 ? double(screen.viewportWidth) / screen.viewportHeight
                                         : 0.0;
    if (name == "resolution" || name == "-webkit-device-pixel-ratio")
        return screen.devicePixelRatio;
    if (name == "color")
        return 8.0;
    if (name == "-webkit-transform-3d")
        return 1.0;
    return 0.0; // color-index, monochrome, grid
}

// The number a written value stands for, in the feature's own unit; nullopt when the feature
// does not take it.
std::optional<double> wantedNumber(const Feature& feature, const FeatureValue& value)
{
    // Each feature type takes only matching values. A length takes a length or a bare 0, and a
    // ratio takes a slash ratio or a bare number. A resolution takes dppx, a number a plain
    // number, and an integer a bare whole number not below zero. Keyword features never take a
    // number.
    switch (feature.type) {
    case FeatureType::Length:
        if (value.quantity && value.quantity->dimension == Dimension::Length)
            return value.quantity->value;
        // A unitless zero is the only plain number a length feature accepts: "(min-width: 0)"
        // compares against 0 px, while "(min-width: 10)" is unknown.
        if (value.quantity && value.integer && value.quantity->value == 0.0)
            return 0.0;
        return std::nullopt;
    case FeatureType::Ratio:
        if (value.ratio && (!value.quantity || value.quantity->dimension == Dimension::Number))
            return value.ratio;
        return std::nullopt;
    case FeatureType::Resolution:
        if (value.quantity && value.quantity->dimension == Dimension::Resolution)
            return value.quantity->value;
        return std::nullopt;
    case FeatureType::Number:
        if (value.quantity && value.quantity->dimension == Dimension::Number)
            return value.quantity->value;
        return std::nullopt;
    case FeatureType::Integer:
        if (value.quantity && value.integer && value.quantity->value >= 0)
            return value.quantity->value;
        return std::nullopt;
    case FeatureType::Keyword:
        break;
    }
    return std::nullopt;
}

// A linear search over the table by exact name, so the name must already be lower case, as tokens
// always are.
const Feature* findFeature(const QByteArray& name)
{
    for (const Feature& feature : features) {
        if (name == feature.name)
            return &feature;
    }
    return nullptr;
}

// "(name)", "(name: value)", "(min-name: value)" and the range forms; Unknown for anything
// Chromium would keep as an unknown feature or value.
Truth featureTruth(Range range, const ScreenModel& screen)
{
    range = range.trimmed();
    if (range.empty())
        return Truth::Unknown;
    // The comparisons at the top level, if any.
    std::vector<std::size_t> operators;
    // The loop collects every top-level comparison operator and the first colon; next() keeps
    // those inside nested blocks out.
    std::size_t colon = range.end;
    for (std::size_t i = range.begin; i < range.end; i = range.next(i)) {
        if (comparisonOf(range.at(i)))
            operators.push_back(i);
        else if (range.at(i).kind == Kind::Colon && colon == range.end)
            colon = i;
    }
    // Two characters make one operator only when they touch, as "<=" does.
    if (operators.empty()) {
        // The colon and boolean forms must start with the feature name as a single identifier.
        if (range.first().kind != Kind::Ident)
            return Truth::Unknown;
        QByteArray name = range.first().text;
        // Boolean context, "(name)" alone: keyword features are true unless their value is none or
        // no-preference, and numeric ones are true unless their value is 0. So "(color)" holds and
        // "(monochrome)" does not.
        if (colon == range.end) {
            if (range.end - range.begin != 1)
                return Truth::Unknown;
            const Feature* feature = findFeature(name);
            if (!feature)
                return Truth::Unknown;
            if (feature->type == FeatureType::Keyword) {
                const QByteArray actual = keywordActual(name, screen);
                return truthOf(actual != "none" && actual != "no-preference");
            }
            return truthOf(numericActual(name, screen) != 0.0);
        }
        // Only one identifier may stand before the colon, so "(min width: 1px)" is unknown.
        if (range.trimmed().upTo(colon).trimmed().end - range.begin != 1)
            return Truth::Unknown;
        Comparison comparison = Comparison::Equal;
        // The prefixed pixel-ratio forms carry min or max right after "-webkit-", so byte 9 is 'i'
        // for min and 'a' for max. Both are then tested as -webkit-device-pixel-ratio with >= or
        // <=.
        if (name == "-webkit-min-device-pixel-ratio" || name == "-webkit-max-device-pixel-ratio") {
            comparison = name[9] == 'i' ? Comparison::GreaterOrEqual : Comparison::LessOrEqual;
            name = "-webkit-device-pixel-ratio";
        } else if (name.startsWith("min-") || name.startsWith("max-")) {
            comparison =
                name.startsWith("min-") ? Comparison::GreaterOrEqual : Comparison::LessOrEqual;
            name = name.mid(4);
            const Feature* feature = findFeature(name);
            if (!feature || !feature->ranged)
                return Truth::Unknown;
        }
        const Feature* feature = findFeature(name);
        const std::optional<FeatureValue> value = readValue(range.from(colon + 1), screen);
        if (!feature || !value)
            return Truth::Unknown;
        // Keyword features compare the written identifier with the desktop's value: "(orientation:
        // landscape)" holds on a 1280 by 720 viewport, and a number written there is unknown.
        if (feature->type == FeatureType::Keyword) {
            if (value->keyword.isEmpty())
                return Truth::Unknown;
            return truthOf(value->keyword == keywordActual(name, screen));
        }
        // Without a prefix the comparison is Equal. A value of the wrong type for the feature
        // leaves the feature unknown rather than false.
        const std::optional<double> wanted = wantedNumber(*feature, *value);
        if (!wanted)
            return Truth::Unknown;
        return truthOf(compare(numericActual(name, screen), comparison, *wanted));
    }

    // Ranges: "name op value", "value op name" or "value op name op value".
    if (colon != range.end || operators.size() > 2)
        return Truth::Unknown;
    const Range first = range.upTo(operators[0]).trimmed();
    const Range second = range.from(operators[0] + 1)
                             .upTo(operators.size() == 2 ? operators[1] : range.end)
                             .trimmed();
    const auto nameOf = [](const Range& part) -> QByteArray {
        if (part.end - part.begin == 1 && part.first().kind == Kind::Ident)
            return part.first().text;
        return {};
    };
    struct Test
    {
        Comparison comparison;
        Range value;
    };
    std::vector<Test> tests;
    QByteArray name;
    // operators is non-empty here, so its first index always holds a comparison.
    const Comparison firstComparison = *comparisonOf(range.at(operators[0]));
    // With one operator the feature may stand on either side. "width > 600px" is used as written
    // when the left side names a known feature; otherwise "600px < width" is flipped to "width >
    // 600px", and the right-hand name is checked against the table below.
    if (operators.size() == 1) {
        const QByteArray leftName = nameOf(first);
        const QByteArray rightName = nameOf(second);
        if (!leftName.isEmpty() && findFeature(leftName)) {
            name = leftName;
            tests.push_back({firstComparison, second});
        } else if (!rightName.isEmpty()) {
            name = rightName;
            tests.push_back({flipped(firstComparison), first});
        } else {
            return Truth::Unknown;
        }
    } else {
        // With two operators the feature must be in the middle, and both operators must point the
        // same way: "400px < width <= 800px" becomes width > 400px and width <= 800px, while
        // "400px < width > 800px" is unknown.
        const Comparison secondComparison = *comparisonOf(range.at(operators[1]));
        const bool bothLess =
            (firstComparison == Comparison::Less || firstComparison == Comparison::LessOrEqual) &&
            (secondComparison == Comparison::Less || secondComparison == Comparison::LessOrEqual);
        const bool bothGreater = (firstComparison == Comparison::Greater ||
                                  firstComparison == Comparison::GreaterOrEqual) &&
                                 (secondComparison == Comparison::Greater ||
                                  secondComparison == Comparison::GreaterOrEqual);
        name = nameOf(second);
        if (name.isEmpty() || (!bothLess && !bothGreater))
            return Truth::Unknown;
        tests.push_back({flipped(firstComparison), first});
        tests.push_back({secondComparison, range.from(operators[1] + 1).trimmed()});
    }
    const Feature* feature = findFeature(name);
    // The range syntax also requires a ranged feature, so "(orientation = landscape)" is unknown.
    if (!feature || !feature->ranged)
        return Truth::Unknown;
    bool holds = true;
    // Every bound must be readable: one unreadable bound makes the feature unknown, even when the
    // other bound has already failed.
    for (const Test& test : tests) {
        const std::optional<FeatureValue> value = readValue(test.value, screen);
        const std::optional<double> wanted = value ? wantedNumber(*feature, *value) : std::nullopt;
        if (!wanted)
            return Truth::Unknown;
        holds = holds && compare(numericActual(name, screen), test.comparison, *wanted);
    }
    return truthOf(holds);
}

bool isKeyword(const Token& token, const char* word)
{
    return token.kind == Kind::Ident && token.text == word;
}

// Declared ahead because condition and inParens call each other for nested parentheses.
std::optional<Truth> condition(Range range, bool orAllowed, const ScreenModel& screen);

// "( condition )", "( feature )" or anything else in parentheses, which is an unknown.
std::optional<Truth> inParens(Range range, std::size_t at, const ScreenModel& screen)
{
    // Returns nullopt only when the token at at opens no block, which tells condition that the
    // text is no condition at all. A function in that place, or a nested block that cannot be
    // parsed, reads as Unknown instead.
    const Token& token = range.at(at);
    if (token.kind == Kind::Function)
        return Truth::Unknown;
    if (token.kind != Kind::Open)
        return std::nullopt;
    const Range inner = range.inside(at).trimmed();
    // A block that starts with "(" or "not" is a nested condition, as in "((a) or (b))"; any other
    // block is a single feature test.
    if (!inner.empty() && (inner.first().kind == Kind::Open || isKeyword(inner.first(), "not"))) {
        if (const std::optional<Truth> nested = condition(inner, true, screen))
            return nested;
        return Truth::Unknown;
    }
    return featureTruth(inner, screen);
}

// "not X", or "X and Y and …", or "X or Y or …" (where allowed); nullopt when not readable.
std::optional<Truth> condition(Range range, bool orAllowed, const ScreenModel& screen)
{
    range = range.trimmed();
    if (range.empty())
        return std::nullopt;
    // "not" must be followed by whitespace and then exactly one block: "not (a)" negates, "not (a)
    // and (b)" is unreadable, and "not(a)" tokenizes as a function and reads as Unknown.
    if (isKeyword(range.first(), "not")) {
        const Range rest = range.from(range.begin + 1);
        if (rest.empty() || rest.first().kind != Kind::Space)
            return std::nullopt;
        const Range operand = rest.trimmed();
        if (operand.empty() || operand.next(operand.begin) != operand.end)
            return std::nullopt;
        const std::optional<Truth> value = inParens(operand, operand.begin, screen);
        if (!value)
            return std::nullopt;
        return !*value;
    }
    QByteArray joiner;
    std::optional<Truth> result;
    std::size_t at = range.begin;
    while (true) {
        const std::optional<Truth> value = inParens(range, at, screen);
        if (!value)
            return std::nullopt;
        if (!result) {
            result = value;
        } else if (joiner == "and") {
            if (*result == Truth::False || *value == Truth::False)
                result = Truth::False;
            else if (*result == Truth::Unknown || *value == Truth::Unknown)
                result = Truth::Unknown;
        } else {
            if (*result == Truth::True || *value == Truth::True)
                result = Truth::True;
            else if (*result == Truth::Unknown || *value == Truth::Unknown)
                result = Truth::Unknown;
        }
        // After each block comes either the end or a joiner word, with optional spaces around it.
        at = range.next(at);
        if (at >= range.end)
            return result;
        // Chromium reads "(a)and (b)" too; one kind of joiner per level.
        while (at < range.end && range.at(at).kind == Kind::Space)
            ++at;
        if (at >= range.end)
            return std::nullopt;
        const Token& word = range.at(at);
        if (!isKeyword(word, "and") && !(orAllowed && isKeyword(word, "or")))
            return std::nullopt;
        // The first joiner fixes the kind for this level, so "(a) and (b) or (c)" is unreadable
        // without extra parentheses. A joiner with nothing after it is unreadable too.
        if (!joiner.isEmpty() && joiner != word.text)
            return std::nullopt;
        joiner = word.text;
        ++at;
        while (at < range.end && range.at(at).kind == Kind::Space)
            ++at;
        if (at >= range.end)
            return std::nullopt;
    }
}

// One query of a list; a query that cannot be read is "not all".
bool queryMatches(Range range, const ScreenModel& screen)
{
    range = range.trimmed();
    if (range.empty())
        return false;
    // A query that opens with anything but an identifier, or with "not", a space and a block, is a
    // bare condition in which or is allowed. Only True matches, so Unknown counts as no match.
    const Token& head = range.first();
    if (head.kind != Kind::Ident || (isKeyword(head, "not") && range.end - range.begin > 2 &&
                                     range.at(range.begin + 2).kind == Kind::Open)) {
        const std::optional<Truth> value = condition(range, true, screen);
        return value && *value == Truth::True;
    }
    std::size_t at = range.begin;
    bool negate = false;
    // "not" or "only" must be followed by a space and then the media type; at skips the keyword
    // and that one Space token.
    if (isKeyword(head, "not") || isKeyword(head, "only")) {
        negate = isKeyword(head, "not");
        at += 2;
        if (at >= range.end || range.at(at - 1).kind != Kind::Space)
            return false;
    }
    const Token& type = range.at(at);
    // Reserved words cannot be media types. Only screen and all are true, and any other type, such
    // as print, is false but must still be well formed.
    if (type.kind != Kind::Ident || type.text == "not" || type.text == "only" ||
        type.text == "and" || type.text == "or" || type.text == "layer")
        return false;
    Truth value = truthOf(type.text == "screen" || type.text == "all");
    ++at;
    // After the type, only " and " followed by a condition is allowed, and that condition may not
    // use or at its top level, so "screen and (a) or (b)" does not match.
    if (at < range.end) {
        if (range.at(at).kind != Kind::Space || at + 2 >= range.end ||
            !isKeyword(range.at(at + 1), "and") || range.at(at + 2).kind != Kind::Space)
            return false;
        const std::optional<Truth> rest = condition(range.from(at + 3), false, screen);
        if (!rest)
            return false;
        // A false media type stays false whatever the condition says. The condition is still read,
        // so an unreadable one rejects the query.
        if (value == Truth::True)
            value = *rest;
    }
    // Negation applies to the whole query: with width 1280, "not screen and (max-width: 600px)" is
    // not (True and False), so it matches. A query whose condition is Unknown stays Unknown and
    // does not match.
    if (negate)
        value = !value;
    return value == Truth::True;
}

} // namespace

// An empty or all-blank list matches. Otherwise the list matches when any comma-separated query
// does, and an unreadable query rules out only itself: "print, (min-width: 1px)" matches.
bool mediaMatches(QByteArrayView mediaQueryList, const ScreenModel& screen)
{
    const std::vector<Token> tokens = tokenize(mediaQueryList);
    const Range all = Range{&tokens, 0, tokens.size()}.trimmed();
    if (all.empty())
        return true;
    for (const Range& query : all.splitAtCommas()) {
        if (queryMatches(query, screen))
            return true;
    }
    return false;
}

// Unlike mediaMatches, no media type is allowed, and an unreadable text gives nullopt, so the
// caller can tell it apart from a condition that is false or Unknown.
std::optional<bool> mediaConditionMatches(QByteArrayView text, const ScreenModel& screen)
{
    const std::vector<Token> tokens = tokenize(text);
    const std::optional<Truth> value = condition(Range{&tokens, 0, tokens.size()}, true, screen);
    if (!value)
        return std::nullopt;
    return *value == Truth::True;
}

std::optional<double> cssLengthPixels(QByteArrayView length, const ScreenModel& screen)
{
    const std::vector<Token> tokens = tokenize(length);
    const Range range = Range{&tokens, 0, tokens.size()}.trimmed();
    // A bare number is a length only when it is zero: "0" gives 0 px and "10" gives nullopt.
    if (range.end - range.begin == 1 && range.first().kind == Kind::Number)
        return range.first().value == 0.0 ? std::optional<double>(0.0) : std::nullopt;
    // A leading bare parenthesis is refused, although MathParser would read it as calc();
    // "calc(1px + 2px)" still gives 3 px.
    if (range.empty() || range.first().kind == Kind::Open)
        return std::nullopt;
    const std::optional<Quantity> quantity = MathParser(range, screen).whole();
    // Numbers and resolutions are refused, so "2x" and "calc(2)" give nullopt, and percentages
    // never parse.
    if (!quantity || quantity->dimension != Dimension::Length)
        return std::nullopt;
    return quantity->value;
}
