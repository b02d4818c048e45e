#pragma once

#include "core/page/css_stylesheet.h"
#include "core/page/css_values.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <span>
#include <vector>

// Rendered text and the font it asks for, cascaded and inherited.
struct TextRun
{
    FontRequest font;
    QString text;
};

// An @font-face rule and where it was declared.
struct FontFaceSource
{
    const CssFontFace* face = nullptr;
    int source = -1;
};

struct FontFetch
{
    QByteArray url;
    int source = -1;
    // The face's later sources a browser reads, tried in turn when one is not on the server.
    std::vector<QByteArray> fallbacks;
};

// What a page's text asks for before any rule: the browser's default serif at 400.
FontRequest initialFont();

// A declared value applied to what the text inherited; a value that cannot be read changes
// nothing, as a browser drops such a declaration.
void applyFontShorthand(QByteArrayView value, FontRequest& font);
void applyFontFamily(QByteArrayView value, FontRequest& font);
void applyFontWeight(QByteArrayView value, FontRequest& font);
void applyFontStyle(QByteArrayView value, FontRequest& font);

// The font files a browser fetches to draw the texts: for each text, along its family list,
// the faces font matching picks whose unicode-range covers one of its characters not yet
// covered; a generic family ends the search, and a family no @font-face declares counts as not
// installed. Of each face only the first source Chromium reads.
std::vector<FontFetch> fontFetches(std::span<const FontFaceSource> faces,
                                   std::span<const TextRun> texts);
