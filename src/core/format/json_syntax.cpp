/*
 * Turns a QJsonParseError into a German message with a line and a column. The byte offset moves
 * back one so that it points at the offending character. The line is counted from the newlines
 * before that character. The column counts the UTF-8 lead bytes from the start of the line.
 */
#include "core/format/json_syntax.h"

#include <algorithm>

namespace {

// Maps each Qt parse error to a short German reason; codes without a case, such as NoError, get
// the generic text.
QString reason(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("ein Komma oder } fehlt");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("nach dem Schlüssel fehlt der Doppelpunkt");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("ein Komma oder ] fehlt");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("ein Komma fehlt");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("hier steht kein gültiger Wert");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("der Text endet mitten in einer Zahl");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("die Zahl ist ungültig");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("die Escape-Sequenz ist ungültig");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("der Text ist kein gültiges UTF-8");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("eine Zeichenkette ist nicht geschlossen");
    // Qt's name for it is misleading: what is missing after the comma is the next key.
    case QJsonParseError::MissingObject:
        return QStringLiteral("nach dem Komma fehlt ein Schlüssel in Anführungszeichen");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("zu tief verschachtelt");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("das Dokument ist zu groß");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("nach dem Ende des Dokuments steht noch etwas");
    default:
        return QStringLiteral("ungültiges JSON");
    }
}

} // namespace

QString jsonSyntaxError(const QByteArray& json, const QJsonParseError& error)
{
    // Qt's offset lies just past the character it stumbled on; an editor should show that one.
    const qsizetype offset = std::clamp<qsizetype>(error.offset - 1, 0, json.size());
    // The clamp stops an offset of 0 from going negative and an offset past the end from leaving
    // the text; the view ends just before the character Qt stumbled on.
    const QByteArrayView before(json.constData(), offset);
    const qsizetype line = before.count('\n') + 1;
    // lastIndexOf returns -1 when there is no newline, so the line then starts at byte 0.
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    // Continuation bytes of UTF-8 are not characters of their own.
    qsizetype column = 1;
    for (qsizetype i = lineStart; i < offset; ++i) {
        // A byte of the form 10xxxxxx continues a UTF-8 character, and every other byte starts
        // one. In the line "ä:", an error at ":" counts the two bytes of "ä" once, which gives
        // column 2.
        if ((static_cast<unsigned char>(json[i]) & 0xC0) != 0x80)
            ++column;
    }
    return QStringLiteral("Zeile %1, Spalte %2: %3").arg(line).arg(column).arg(reason(error.error));
}
