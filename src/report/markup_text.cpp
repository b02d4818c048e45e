/*
 * Escapes text for HTML and XML output, appending it to a std::string. The byte-level appendMarkup
 * writes the five markup characters as references. The other three functions first escape control
 * characters, and appendXmlText and appendMarkupName also escape U+FFFE and U+FFFF; each then
 * passes its result through that byte-level pass.
 */
#include "report/markup_text.h"

#include "core/format/name_escape.h"

void appendMarkup(std::string& out, QByteArrayView utf8)
{
    // Byte by byte is enough: all five characters are ASCII, and no byte of a multibyte UTF-8
    // sequence is ASCII, so every other character passes unchanged.
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
}

void appendMarkup(std::string& out, const QString& text)
{
    // A message may quote outside text, and XML cannot carry most controls.
    appendMarkup(out, QByteArrayView(escapeControls(text).toUtf8()));
}

namespace {

// Each of the two three-byte sequences is replaced by its written-out form; raw EF BF BE becomes
// the twelve characters \xEF\xBF\xBE.
void escapeNoncharacters(std::string& escaped)
{
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    for (std::size_t at = 0; (at = escaped.find("\xEF\xBF", at)) != std::string::npos;) {
        if (at + 2 < escaped.size() && (escaped[at + 2] == '\xBE' || escaped[at + 2] == '\xBF')) {
            const std::string bytes =
                escaped[at + 2] == '\xBE' ? "\\xEF\\xBF\\xBE" : "\\xEF\\xBF\\xBF";
            escaped.replace(at, 3, bytes);
            // Skipping past the replacement keeps it from being scanned again; without a match, at
            // += 2 moves past the EF BF pair.
            at += bytes.size();
        } else {
            at += 2;
        }
    }
}

} // namespace

void appendXmlText(std::string& out, const QString& text)
{
    const QByteArray utf8 = escapeControls(text).toUtf8();
    std::string escaped(utf8.constData(), std::size_t(utf8.size()));
    // The noncharacters are escaped before the markup pass, on the UTF-8 bytes where they can be
    // found as exact byte sequences.
    escapeNoncharacters(escaped);
    appendMarkup(out, QByteArrayView(escaped.data(), qsizetype(escaped.size())));
}

void appendMarkupName(std::string& out, QByteArrayView name)
{
    std::string escaped;
    appendEscapedName(escaped, name, ControlEscape::All);
    escapeNoncharacters(escaped);
    appendMarkup(out, QByteArrayView(escaped.data(), qsizetype(escaped.size())));
}
