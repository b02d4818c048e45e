#pragma once

#include <QByteArrayView>
#include <QString>

#include <string_view>

// What a browser makes of a file, in the names web performance tools use for it (Lighthouse's
// resource types). Folders are rows of the list too; a reference to another host is never read.
enum class ResourceType {
    Document,
    Stylesheet,
    Script,
    Image,
    Font,
    Media,
    Other,
    Folder,
    ThirdParty,
};

inline constexpr int ResourceTypeCount = 9;

// The type a file's name gives it by its extension, without regard to case.
ResourceType resourceTypeForName(QByteArrayView fileName);

// "document", "stylesheet", …, "folder", "third-party".
const char* resourceTypeName(ResourceType type);

// The part of the last name after its last dot; empty when there is none or the name only
// starts with one.
QByteArrayView fileExtension(QByteArrayView fileName);
bool equalsIgnoringAsciiCase(QByteArrayView text, std::string_view lowerCase);
