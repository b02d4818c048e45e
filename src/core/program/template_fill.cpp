#include "core/program/template_fill.h"

namespace {

constexpr int PlaceholderCount = 10;

// One pass: every "%k" from left to right, the inserted text not searched again.
QString replacePlaceholder(const QString& text, int number, const QString& value)
{
    const QString placeholder = QLatin1Char('%') + QString::number(number);
    QString result;
    qsizetype searchFrom = 0;
    while (true) {
        const qsizetype found = text.indexOf(placeholder, searchFrom);
        if (found < 0)
            break;
        const qsizetype end = found + placeholder.size();
        // "%10" starts with "%1": left to the pass for 1 it would become value 1 followed by
        // "0", and value 10 could never be used. So the pass for 1 leaves a "%1" that a "0"
        // follows, and "%10" reaches the pass for 10.
        if (number == 1 && end < text.size() && text.at(end) == QLatin1Char('0')) {
            result += QStringView(text).mid(searchFrom, end - searchFrom);
            searchFrom = end;
            continue;
        }
        result += QStringView(text).mid(searchFrom, found - searchFrom);
        result += value;
        searchFrom = end;
    }
    result += QStringView(text).mid(searchFrom);
    return result;
}

} // namespace

QString ReplacePlaceholders(const QString& templateText, const QStringList& values)
{
    // The passes run in order over the growing text, so a value inserted for "%1" may itself
    // hold "%2" and be filled by the next pass.
    QString text = templateText;
    for (int number = 1; number <= PlaceholderCount; ++number)
        text = replacePlaceholder(text, number, values.value(number - 1));
    return text;
}

QString DecodeEscapes(const QString& text)
{
    QString decoded;
    decoded.reserve(text.size());
    bool escaped = false;
    for (const QChar character : text) {
        if (!escaped) {
            if (character == QLatin1Char('\\'))
                escaped = true;
            else
                decoded += character;
            continue;
        }
        escaped = false;
        switch (character.toUpper().unicode()) {
        case 'T':
            decoded += QChar(9);
            break;
        case 'N':
            // A carriage return, the line break of the texts these templates feed (mail and
            // web targets); texts for the screen use "\n".
            decoded += QChar(13);
            break;
        case 'L':
            decoded += QChar(10);
            break;
        case 'H':
            decoded += QLatin1Char('"');
            break;
        default:
            decoded += character;
            break;
        }
    }
    // A lone backslash at the very end has nothing to escape and vanishes.
    return decoded;
}

QString FillTemplate(const QString& templateText, const QStringList& values)
{
    return DecodeEscapes(ReplacePlaceholders(templateText, values));
}
