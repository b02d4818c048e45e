#include "core/program/banner_choice.h"

#include <QCoreApplication>
#include <QFileInfo>

qint64 bannerAgeInDays(const QDateTime& programFileTime, const QDateTime& now)
{
    // Calendar dates, not 24-hour spans: a file changed late yesterday is a day old just after
    // midnight, and a change of daylight saving time moves nothing.
    return programFileTime.toLocalTime().date().daysTo(now.toLocalTime().date());
}

bool showsMakerBanner(const std::optional<QDateTime>& programFileTime, const QDateTime& now)
{
    // Without a readable date the maker's banner, which is the window as designed, stays.
    if (!programFileTime || !programFileTime->isValid())
        return true;
    // A file dated in the future gives a negative age and so the magazine's banner.
    return bannerAgeInDays(*programFileTime, now) > BannerAgeThresholdDays;
}

std::optional<QDateTime> programFileTime()
{
    const QFileInfo programFile(QCoreApplication::applicationFilePath());
    if (!programFile.exists())
        return std::nullopt;
    const QDateTime modified = programFile.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}
