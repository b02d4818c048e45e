#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

// File names on Linux are bytes, not text. The report writes every name as UTF-8 text with one
// reversible escape: a backslash becomes "\\", and each byte that is not part of valid UTF-8
// becomes "\xHH" (two upper-case hexadecimal digits). With `controlCharacters` set, control
// characters (a newline, a tab, ...) are written as "\xHH" as well, so that a name stays on one
// line of a text table; CSV and JSON carry them quoted instead.
QString escapeName(const QByteArray& name, bool controlCharacters = false);
// The same as UTF-8 bytes.
QByteArray escapedNameBytes(const QByteArray& name, bool controlCharacters = false);
void appendEscapedName(std::string& out, QByteArrayView name, bool controlCharacters = false);

// The bytes of an escaped name. Sequences that the escape never writes are kept as they are.
QByteArray unescapeName(const QString& text);
