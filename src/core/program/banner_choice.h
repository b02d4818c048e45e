#pragma once

#include <QDateTime>

#include <optional>

inline constexpr qint64 BannerAgeThresholdDays = 60;

// Whole calendar days from the program file's local date to today's; times of day play no part.
qint64 bannerAgeInDays(const QDateTime& programFileTime, const QDateTime& now);

// Whether the maker's banner is shown: the program file is older than the threshold, or its
// date cannot be read.
bool showsMakerBanner(const std::optional<QDateTime>& programFileTime, const QDateTime& now);

// The running executable's modification time, if it can be read.
std::optional<QDateTime> programFileTime();
