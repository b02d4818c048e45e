#pragma once

// A small static site whose pages load stylesheets with imports and fonts, srcset and picture
// choices, an iframe, inline styles, a base href, a missing image, an external script and
// references that must not count, with the files a browser loads from disk written down by hand.

#include <QByteArray>
#include <QList>
#include <QString>

struct ExpectedFile
{
    QByteArray path; // below the site's root, or the URL of another host's file
    QByteArray type;
};

// Creates the site below `parent` and returns its root.
QString makePageFixture(const QString& parent);

// What a browser at device pixel ratio 1 and 1280 pixels loads for index.html, in order.
QList<ExpectedFile> expectedIndexFiles();
// The same for other/page.html.
QList<ExpectedFile> expectedOtherPageFiles();
