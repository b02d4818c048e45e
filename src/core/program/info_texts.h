#pragma once

#include <QSize>
#include <QString>

// The about dialog's text: the title line, an empty line, the closing paragraph; line breaks "\n".
QString infoDialogText();

// The lower-cased update address ("www.velmora.example/?find_update&app=ladeuhr&ver=…&win=…").
QString updateAddress();

// "mailto:" + support address + "?subject=Ihre Software Ladeuhr (V1.5a) unter Linux 6.1.0".
QString supportMailLink();

// Whether the about dialog opens at the screen's top-left corner instead of centred.
bool opensInScreenCorner(const QSize& screenPixels);
