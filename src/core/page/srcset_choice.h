#pragma once

#include "core/page/media_query.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The width in CSS pixels an image's `sizes` gives it: the length of the first entry whose
// media condition holds (an entry without one always does); entries Chromium cannot read
// (a percentage, a negative length, a media type, "auto" outside lazy loading) are passed
// over; with none left, 100vw.
double sourceSizePixels(QByteArrayView sizes, const ScreenModel& screen);

// The candidate of a srcset Chromium takes on that screen, or nothing when the set and the
// fallback are empty. A width ("640w") counts as that width over the source size from `sizes`
// (100vw without it); the smallest candidate at least as dense as the screen wins, else the
// densest, and of equal densities the first written. `fallback` (an img's src) is a 1x
// candidate after the written ones, unless the set has a width candidate.
std::optional<QByteArray> chooseSrcsetCandidate(QByteArrayView srcset, const ScreenModel& screen,
                                                QByteArrayView fallback = {},
                                                QByteArrayView sizes = {});

// Whether a browser takes a `type` attribute of an image source ("image/webp") or of a media
// source ("video/mp4; codecs=..."); an empty type is taken.
bool supportedSourceType(QByteArrayView type);
