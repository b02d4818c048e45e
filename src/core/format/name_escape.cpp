#include "core/format/name_escape.h"

#include <algorithm>

namespace {

struct Sequence
{
    int length = 0; // 0 when the bytes are not valid UTF-8
    char32_t character = 0;
};

// The valid UTF-8 sequence at `at`. Overlong forms, surrogates and code points past U+10FFFF are
// not valid.
Sequence validSequence(const unsigned char* bytes, qsizetype at, qsizetype size)
{
    const unsigned char lead = bytes[at];
    // ASCII is always a one-byte sequence, controls included; whether to escape it is left to the
    // caller.
    if (lead < 0x80)
        return {1, lead};
    int length = 0;
    char32_t minimum = 0;
    char32_t codePoint = 0;
    // The lead byte fixes the length and the smallest code point that length may carry: C0 80
    // decodes to 0, below the minimum 0x80, and is rejected as overlong.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        // A continuation byte (10xxxxxx) or a byte from F8 up cannot start a sequence.
        return {};
    }
    // A sequence cut off by the end of the name is invalid, so only its lead byte gets escaped.
    if (at + length > size)
        return {};
    for (int i = 1; i < length; ++i) {
        const unsigned char next = bytes[at + i];
        if ((next & 0xC0) != 0x80)
            return {};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // ED A0 80 decodes to U+D800, a surrogate, and F4 90 80 80 to U+110000; both fail.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {};
    return {length, codePoint};
}

void appendHexEscape(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    // -1 marks a non-hex character; unescapeName takes an escape only when both digits pass.
    return -1;
}

bool escaped(char32_t character, ControlEscape controls)
{
    // None keeps every character, and KeepLineBreaks spares newline, carriage return and tab,
    // which isControlCharacter would otherwise report.
    switch (controls) {
    case ControlEscape::None:
        return false;
    case ControlEscape::KeepLineBreaks:
        if (character == '\n' || character == '\r' || character == '\t')
            return false;
        break;
    case ControlEscape::All:
        break;
    }
    return isControlCharacter(character);
}

// Whether the byte starts something other than plain text: a backslash, a control, or anything
// beyond ASCII, which is looked at more closely.
bool needsEscape(unsigned char byte, ControlEscape controls)
{
    // Every byte from 0x80 ends the plain run so that validSequence can judge the whole sequence.
    // DEL is tested apart because escaped() is asked only about bytes below 0x20, and the test
    // gives the same answer escaped() would.
    return byte == '\\' || byte >= 0x80 || (byte < 0x20 && escaped(byte, controls)) ||
           (byte == 0x7F && controls != ControlEscape::None);
}

} // namespace

bool isControlCharacter(char32_t c)
{
    // Covers C0 below 0x20, DEL and C1 from 0x7F to 0x9F, and the listed separators and
    // bidirectional marks; callers decide which of them to spare.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C ||
           c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void appendEscapedName(std::string& out, QByteArrayView name, ControlEscape controls)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const qsizetype size = name.size();
    // Each pass copies one plain run, then handles one backslash, one invalid byte or one valid
    // sequence, so at advances by at least one byte.
    for (qsizetype at = 0; at < size;) {
        // Nearly every name is plain ASCII: runs of it go out in one piece.
        qsizetype plain = at;
        while (plain < size && !needsEscape(bytes[plain], controls))
            ++plain;
        out.append(name.data() + at, std::size_t(plain - at));
        at = plain;
        if (at == size)
            break;
        const unsigned char byte = bytes[at];
        // Doubling keeps the escape reversible: a name holding the characters \x41 is written as
        // \\x41, which unescapeName does not read as the byte 0x41.
        if (byte == '\\') {
            out += "\\\\";
            ++at;
            continue;
        }
        const Sequence sequence = validSequence(bytes, at, size);
        // Only the lead byte is escaped; the bytes after it are judged again on the next pass, so
        // in C3 41 the 41 still goes out as "A".
        if (sequence.length == 0) {
            appendHexEscape(out, byte);
            ++at;
            continue;
        }
        // Escaping every byte of the sequence keeps it reversible: U+202E, bytes E2 80 AE, becomes
        // \xE2\x80\xAE.
        if (escaped(sequence.character, controls)) {
            for (int i = 0; i < sequence.length; ++i)
                appendHexEscape(out, bytes[at + i]);
        } else {
            out.append(name.data() + at, std::size_t(sequence.length));
        }
        at += sequence.length;
    }
}

QByteArray escapedNameBytes(const QByteArray& name, ControlEscape controls)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.constData());
    const auto needsWork = [controls](unsigned char byte) { return needsEscape(byte, controls); };
    // A name that needs no escape goes out as it is, without a copy.
    if (std::none_of(bytes, bytes + name.size(), needsWork))
        return name;
    std::string out;
    out.reserve(std::size_t(name.size()) + 8);
    appendEscapedName(out, name, controls);
    return QByteArray(out.data(), qsizetype(out.size()));
}

QString escapeName(const QByteArray& name, ControlEscape controls)
{
    // Each invalid byte has become \xHH, so the bytes are valid UTF-8 and the conversion loses
    // nothing.
    return QString::fromUtf8(escapedNameBytes(name, controls));
}

QString escapeControls(const QString& text)
{
    const auto control = [](QChar c) {
        // Checks UTF-16 units one at a time; every character isControlCharacter lists lies below
        // U+10000, so none hides in a surrogate pair.
        return c != QLatin1Char('\n') && isControlCharacter(c.unicode());
    };
    // Our own texts hold no controls at all, nearly always.
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    // Re-encoded so that the escapes name UTF-8 bytes, the same form escapeName writes.
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(std::size_t(utf8.size()) + 16);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.constData());
    for (qsizetype at = 0; at < utf8.size();) {
        const Sequence sequence = validSequence(bytes, at, utf8.size());
        // A length of 0 from validSequence is copied as one byte unchanged, so the loop always
        // advances.
        const int length = std::max(sequence.length, 1);
        if (sequence.length > 0 && sequence.character != '\n' &&
            isControlCharacter(sequence.character)) {
            for (int i = 0; i < length; ++i)
                appendHexEscape(out, bytes[at + i]);
        } else {
            out.append(utf8.constData() + at, std::size_t(length));
        }
        at += length;
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

QString escapeText(const QString& text)
{
    // Goes through UTF-8 so that outside text reads exactly as a shown name: backslashes doubled
    // and every control escaped.
    return escapeName(text.toUtf8(), ControlEscape::All);
}

QByteArray unescapeName(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype plainStart = 0;
    // Text between escapes is converted to UTF-8 in whole pieces rather than character by
    // character.
    const auto flushPlain = [&](qsizetype end) {
        out += QStringView(text).mid(plainStart, end - plainStart).toUtf8();
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        // A trailing backslash, or one followed by anything but a backslash or x with two hex
        // digits, stays in the output as plain text.
        if (text[at] != QLatin1Char('\\') || at + 1 >= text.size())
            continue;
        if (text[at + 1] == QLatin1Char('\\')) {
            flushPlain(at);
            out += '\\';
            plainStart = at + 2;
            ++at;
        } else if (text[at + 1] == QLatin1Char('x') && at + 3 < text.size() &&
                   hexValue(text[at + 2]) >= 0 && hexValue(text[at + 3]) >= 0) {
            flushPlain(at);
            // \xe2 gives the byte 0xE2 (lower case is accepted), and the loop then steps past all
            // four characters.
            out += static_cast<char>(hexValue(text[at + 2]) * 16 + hexValue(text[at + 3]));
            plainStart = at + 4;
            at += 3;
        }
    }
    // The rest after the last escape, or the whole text when there is none.
    flushPlain(text.size());
    return out;
}
