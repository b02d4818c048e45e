/*
 * Maps a file name to a resource type by its extension, and a type to its key. fileExtension cuts
 * the extension from the last path component, equalsIgnoringAsciiCase compares it with each table
 * entry in turn, and the first match wins. A name without an extension, or with one the table
 * lacks, is Other. The name lookup never returns Folder or ThirdParty, which only have keys.
 */
#include "core/rows/resource_type.h"

#include <array>
#include <cctype>
#include <string_view>

namespace {

// One entry of the lookup table; its extension is stored in lower case, as equalsIgnoringAsciiCase
// expects of its second argument.
struct ExtensionType
{
    std::string_view extension;
    ResourceType type;
};

// Searched from the start; no extension appears twice, so the order of entries does not change any
// result.
constexpr std::array extensionTypes = {
    ExtensionType{"html", ResourceType::Document},  ExtensionType{"htm", ResourceType::Document},
    ExtensionType{"xhtml", ResourceType::Document}, ExtensionType{"css", ResourceType::Stylesheet},
    ExtensionType{"js", ResourceType::Script},      ExtensionType{"mjs", ResourceType::Script},
    ExtensionType{"cjs", ResourceType::Script},     ExtensionType{"png", ResourceType::Image},
    ExtensionType{"jpg", ResourceType::Image},      ExtensionType{"jpeg", ResourceType::Image},
    ExtensionType{"gif", ResourceType::Image},      ExtensionType{"webp", ResourceType::Image},
    ExtensionType{"avif", ResourceType::Image},     ExtensionType{"svg", ResourceType::Image},
    ExtensionType{"ico", ResourceType::Image},      ExtensionType{"bmp", ResourceType::Image},
    ExtensionType{"woff", ResourceType::Font},      ExtensionType{"woff2", ResourceType::Font},
    ExtensionType{"ttf", ResourceType::Font},       ExtensionType{"otf", ResourceType::Font},
    ExtensionType{"eot", ResourceType::Font},       ExtensionType{"mp4", ResourceType::Media},
    ExtensionType{"webm", ResourceType::Media},     ExtensionType{"ogg", ResourceType::Media},
    ExtensionType{"ogv", ResourceType::Media},      ExtensionType{"mp3", ResourceType::Media},
    ExtensionType{"wav", ResourceType::Media},      ExtensionType{"m4a", ResourceType::Media},
    ExtensionType{"mov", ResourceType::Media},
};

} // namespace

bool equalsIgnoringAsciiCase(QByteArrayView text, std::string_view lowerCase)
{
    // Checking the lengths first lets the loop index both strings alike; only the text's bytes are
    // lowered, since the table's are already lower case.
    if (text.size() != qsizetype(lowerCase.size()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerCase[size_t(i)])
            return false;
    }
    return true;
}

QByteArrayView fileExtension(QByteArrayView fileName)
{
    // Without a slash lastIndexOf gives -1 and the +1 keeps the whole name; with one, only the
    // part after it: "a/b.tar.gz" gives "b.tar.gz".
    const QByteArrayView name = fileName.sliced(fileName.lastIndexOf('/') + 1);
    // A dot at 0 is a leading one and -1 means none, and both give no extension; "b.tar.gz" gives
    // "gz", and "file." gives an empty view.
    const qsizetype dot = name.lastIndexOf('.');
    // ".htaccess" is a name, not an extension.
    return dot <= 0 ? QByteArrayView() : name.sliced(dot + 1);
}

ResourceType resourceTypeForName(QByteArrayView fileName)
{
    const QByteArrayView extension = fileExtension(fileName);
    // An empty extension matches no entry, so the scan is skipped.
    if (extension.isEmpty())
        return ResourceType::Other;
    for (const ExtensionType& entry : extensionTypes) {
        if (equalsIgnoringAsciiCase(extension, entry.extension))
            return entry.type;
    }
    return ResourceType::Other;
}

namespace {

// Each type once, by its key as Lighthouse spells it; resourceTypeWord() has its German word.
constexpr const char* typeKeys[ResourceTypeCount] = {
    "document", "stylesheet", "script", "image", "font", "media", "other", "folder", "third-party",
};

} // namespace

const char* resourceTypeName(ResourceType type)
{
    // An out-of-range value, such as a cast integer, falls back to Other's key instead of reading
    // past the table.
    const int index = int(type);
    return typeKeys[index >= 0 && index < ResourceTypeCount ? index : int(ResourceType::Other)];
}
