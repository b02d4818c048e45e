#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The screen a page is measured for: the device pixel ratio and the width of the viewport in
// CSS pixels.
struct ScreenModel
{
    double devicePixelRatio = 1.0;
    int viewportWidth = 1280;
};

// The candidate of a srcset a browser on that screen takes, or nothing when the set is empty.
// Densities are compared as they are written ("2x"); a width ("640w") counts as that width over
// the viewport's, as with no `sizes` the image fills the viewport: the smallest candidate at
// least as dense as the screen wins, else the densest. `fallback` (an img's src) is the 1x
// candidate when the set has neither a 1x nor a width candidate.
std::optional<QByteArray> chooseSrcsetCandidate(QByteArrayView srcset, const ScreenModel& screen,
                                                QByteArrayView fallback = {});

// Whether a `media` attribute fits the screen. Widths ("min-width: 600px", "max-width"),
// resolutions ("min-resolution: 2dppx", "-webkit-min-device-pixel-ratio: 2"), "screen", "all",
// "and", "not", "only" and comma lists are understood; anything else does not match, so that a
// page's fallback is taken rather than a guess.
bool mediaMatches(QByteArrayView media, const ScreenModel& screen);

// Whether a browser takes a `type` attribute of an image source ("image/webp") or of a media
// source ("video/mp4; codecs=..."); an empty type is taken.
bool supportedSourceType(QByteArrayView type);
