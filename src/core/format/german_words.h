#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// The things the report counts in its sentences, each with its singular and plural.
enum class CountedNoun {
    File,
    Folder,
    Request,
    Page,
    Host,
};

// A count and its noun in the right number: "1 Datei", "2 Dateien", "0 Anfragen".
QString countText(qint64 count, CountedNoun noun);
// The noun alone for a count written some other way ("1,5 Anfragen" for a budget's limit).
QString countNoun(double count, CountedNoun noun);

// The German word for a resource type in a sentence, from its Lighthouse key ("image" is
// "Bild"); "total" of a budget file is "Gesamt". A key of no type stays as it is written, since
// it came from a user's file.
QString resourceTypeWord(QByteArrayView lighthouseKey);
