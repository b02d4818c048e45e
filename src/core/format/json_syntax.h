#pragma once

#include <QByteArray>
#include <QJsonParseError>
#include <QString>

// Where a JSON text went wrong and why, in German for a person fixing it in an editor:
// "Zeile 3, Spalte 14: ein Komma oder eine schließende Klammer fehlt". Qt gives a byte offset;
// lines count from 1, and columns count characters, not UTF-8 bytes, from 1.
QString jsonSyntaxError(const QByteArray& json, const QJsonParseError& error);
