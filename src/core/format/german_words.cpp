/*
 * Gives the German singular or plural noun for a CountedNoun, and the German word for a Lighthouse
 * resource-type key, both from two fixed tables.
 */
#include "core/format/german_words.h"

#include <array>
#include <string_view>

namespace {

struct NounForms
{
    const char* singular;
    const char* plural;
};

// Indexed by the CountedNoun value, so the entries must keep the enum's order: File, Folder,
// Request, Page, Host.
constexpr std::array<NounForms, 5> nounForms{{
    {"Datei", "Dateien"},
    {"Ordner", "Ordner"},
    {"Anfrage", "Anfragen"},
    {"Seite", "Seiten"},
    {"Host", "Hosts"},
}};

struct TypeWord
{
    std::string_view key;
    const char* word;
};

// Machines keep Lighthouse's keys (JSON, CSV, budget files); people read these.
constexpr std::array<TypeWord, 10> typeWords{{
    {"document", "Dokument"},
    {"stylesheet", "Stylesheet"},
    {"script", "Skript"},
    {"image", "Bild"},
    {"font", "Schrift"},
    {"media", "Medien"},
    {"other", "Sonstiges"},
    {"third-party", "Drittanbieter"},
    {"folder", "Ordner"},
    {"total", "Gesamt"},
}};

} // namespace

QString countNoun(double count, CountedNoun noun)
{
    const NounForms& forms = nounForms[std::size_t(noun)];
    // Only exactly 1 takes the singular, so 0 and 1,5 both take the plural.
    return QString::fromLatin1(count == 1.0 ? forms.singular : forms.plural);
}

QString countText(qint64 count, CountedNoun noun)
{
    return QString::number(count) + QLatin1Char(' ') + countNoun(double(count), noun);
}

QString resourceTypeWord(QByteArrayView lighthouseKey)
{
    // The comparison is on raw bytes, so a key must match in both case and spelling.
    const std::string_view key(lighthouseKey.data(), std::size_t(lighthouseKey.size()));
    for (const TypeWord& entry : typeWords) {
        if (entry.key == key)
            return QString::fromLatin1(entry.word);
    }
    // An unknown key is decoded as UTF-8 and returned unchanged.
    return QString::fromUtf8(lighthouseKey);
}
