#pragma once

#include <QByteArrayView>

#include <algorithm>

// Paths are ordered with ASCII letters folded to lower case. A path without upper-case letters
// is its own folded form, which spares the folding.
inline bool hasUpperCaseAscii(QByteArrayView text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
