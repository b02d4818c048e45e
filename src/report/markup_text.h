#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

// Text for HTML and XML documents, where outside input must never become markup: "&", "<",
// ">", and both quotes are written as references, so the same text is safe between tags and
// inside attribute values.
void appendMarkup(std::string& out, QByteArrayView utf8);
void appendMarkup(std::string& out, const QString& text);

// Text for XML, where a name inside a message may hold the two code points XML forbids although
// they are valid UTF-8: those are escaped byte by byte, as in names.
void appendXmlText(std::string& out, const QString& text);

// A file name as markup: the reversible escape of names with control characters escaped too
// (XML cannot carry most of them, and a line break in a table cell would not show), and the
// two code points XML forbids although they are valid UTF-8 escaped byte by byte as well.
void appendMarkupName(std::string& out, QByteArrayView name);
