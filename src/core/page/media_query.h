#pragma once

#include <QByteArrayView>

#include <optional>

// The screen a page is measured for: the device pixel ratio and the size of the viewport in
// CSS pixels. The desktop it stands for has a mouse (hover, fine pointer), colour, a light
// scheme and no wish for reduced motion or more contrast.
struct ScreenModel
{
    double devicePixelRatio = 1.0;
    int viewportWidth = 1280;
    int viewportHeight = 800;
};

// Whether a media query list ("screen and (min-width: 600px), print") fits the screen, as
// Chromium evaluates a `media` attribute, `@media`, `@import … media` or `matchMedia()`: media
// types (screen and all match), not/only/and/or, level-4 ranges ("(400px < width < 800px)"),
// the viewport's size, orientation and aspect ratio, resolution and the desktop's features
// above. An empty list matches. A query Chromium cannot read is "not all"; a feature it does not
// know (or a value it does not take) is neither true nor false, which leaves the query false
// unless an "or" makes it true without it.
bool mediaMatches(QByteArrayView mediaQueryList, const ScreenModel& screen);

// A media condition without a media type, as in an entry of `sizes`: nullopt when it cannot be
// read, else whether it holds (a feature not known does not hold).
std::optional<bool> mediaConditionMatches(QByteArrayView condition, const ScreenModel& screen);

// A CSS length in CSS pixels on that screen: px and the absolute units, em/rem (16px), ex, ch,
// cap, ic, lh (of the default font in Debian's Chromium), the viewport units and calc(), min(),
// max() and clamp() of them; a bare 0 is a length. Nullopt for anything else (percentages too).
std::optional<double> cssLengthPixels(QByteArrayView length, const ScreenModel& screen);
