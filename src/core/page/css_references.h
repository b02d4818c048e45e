#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// A reference a stylesheet makes: url(...) anywhere, and @import with a string or url().
struct CssReference
{
    QByteArray url; // CSS escapes decoded, otherwise as written
    bool isImport = false;
};

// The references in source order. Comments and strings hide what is in them; an @import after
// the first rule counts for nothing, as in a browser. `inAttribute` is for a style attribute,
// which holds declarations only and so can import nothing.
std::vector<CssReference> cssReferences(QByteArrayView css, bool inAttribute = false);

// The stylesheet without the token the end cuts into (an unclosed url() or string), for a file
// read only up to a limit: that token's text is not what the file says.
QByteArrayView cssBeforeCut(QByteArrayView css);
