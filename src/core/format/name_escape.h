#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

// File names on Linux are bytes, not text. Ladeuhr writes every name as UTF-8 text with one
// reversible escape: a backslash becomes "\\", and each byte that is not part of valid UTF-8
// becomes "\xHH" (two upper-case hexadecimal digits). Characters that move, hide or reorder
// text on a terminal or in a table (see isControlCharacter) have each of their bytes written as
// "\xHH" too, as far as `controls` says.
enum class ControlEscape {
    // Kept as they are, for a format that escapes them its own way (JSON).
    None,
    // All escaped but a newline, a carriage return and a tab, which a quoted CSV field carries.
    KeepLineBreaks,
    // All escaped, so that a name stays on one line and reads as it is: the text table, the
    // window's list, messages.
    All,
};

QString escapeName(const QByteArray& name, ControlEscape controls = ControlEscape::None);
// The same as UTF-8 bytes.
QByteArray escapedNameBytes(const QByteArray& name, ControlEscape controls = ControlEscape::None);
void appendEscapedName(std::string& out, QByteArrayView name,
                       ControlEscape controls = ControlEscape::None);

// The C0 and C1 controls and DEL, the line and paragraph separators (U+2028, U+2029), and the
// marks and overrides of bidirectional text (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069).
bool isControlCharacter(char32_t character);

// A text of the program's own that may quote outside text (a message naming a file, a key of a
// budget file): each control character (see isControlCharacter) but the line break has its UTF-8
// bytes written as "\xHH", so that it cannot steer a terminal or a CI log. A line break is the
// text's own (a message in two lines): outside text in it is escaped whole where it is quoted,
// with escapeName or escapeText. Backslashes stay as they are, for the same reason.
QString escapeControls(const QString& text);
// Outside text written into a message: the escape of names, with every control escaped.
QString escapeText(const QString& text);

// The bytes of an escaped name. Sequences that the escape never writes are kept as they are.
QByteArray unescapeName(const QString& text);
