#include "core/format/local_time.h"

#include <array>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr qint64 SecondsPerDay = 86400;
// Beyond this the C library is asked every time (and gives up where its years end).
constexpr qint64 ArithmeticLimit = qint64(1) << 50;

qint64 floorDivide(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back (Howard
// Hinnant's algorithms, which hold for every year a 64-bit day count reaches).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = floorDivide(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

LocalTime fromLocalSeconds(qint64 seconds, int offsetFromUtc)
{
    const qint64 days = floorDivide(seconds, SecondsPerDay);
    const qint64 ofDay = seconds - days * SecondsPerDay;
    const qint64 shifted = days + 719468;
    const qint64 era = floorDivide(shifted, 146097);
    const qint64 dayOfEra = shifted - era * 146097;
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {int(year),       month,        day, int(ofDay / 3600), int(ofDay % 3600 / 60),
            int(ofDay % 60), offsetFromUtc};
}

std::optional<LocalTime> askTheLibrary(qint64 secondsSinceEpoch)
{
    const std::time_t moment = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm parts{};
    if (!::localtime_r(&moment, &parts))
        return std::nullopt;
    return LocalTime{parts.tm_year + 1900,
                     parts.tm_mon + 1,
                     parts.tm_mday,
                     parts.tm_hour,
                     parts.tm_min,
                     parts.tm_sec,
                     static_cast<int>(parts.tm_gmtoff)};
}

// The local time of a moment less the moment, as the C library sees it.
qint64 shiftOf(const LocalTime& time, qint64 secondsSinceEpoch)
{
    return daysFromCivil(time.year, time.month, time.day) * SecondsPerDay + time.hour * 3600 +
           time.minute * 60 + time.second - secondsSinceEpoch;
}

// What one day (in UTC) of the local time looks like: when the clock stands as far from UTC at
// its last second as at its first, the whole day is shifted alike, since no zone changes its
// clock twice in a day. Otherwise every moment of it is asked for.
struct DayShift
{
    qint64 day = std::numeric_limits<qint64>::min();
    bool even = false;
    qint64 shift = 0;
    int offsetFromUtc = 0;
};

} // namespace

LocalTime localTime(qint64 secondsSinceEpoch)
{
    if (secondsSinceEpoch <= -ArithmeticLimit || secondsSinceEpoch >= ArithmeticLimit)
        return withinShownYears(askTheLibrary(secondsSinceEpoch), secondsSinceEpoch);

    // The C library looks at the time zone and takes a lock at every call, which costs more
    // than the rest of a row's texts; the offsets of the days seen are kept instead. Each
    // thread keeps its own, so a caller on any thread needs no lock of ours either. The table
    // is made at a thread's first call: held in the threads' own storage, its 32 KiB were
    // copied into every thread as it started, the program's first one at every start and the
    // walk's, though most of them never ask.
    thread_local std::unique_ptr<std::array<DayShift, 1024>> days;
    if (!days)
        days = std::make_unique<std::array<DayShift, 1024>>();
    const qint64 day = floorDivide(secondsSinceEpoch, SecondsPerDay);
    DayShift& known = (*days)[static_cast<quint64>(day) % days->size()];
    if (known.day != day) {
        const qint64 first = day * SecondsPerDay;
        const qint64 last = first + SecondsPerDay - 1;
        const std::optional<LocalTime> atFirst = askTheLibrary(first);
        const std::optional<LocalTime> atLast = askTheLibrary(last);
        known.day = day;
        known.even = atFirst && atLast && atFirst->offsetFromUtc == atLast->offsetFromUtc &&
                     shiftOf(*atFirst, first) == shiftOf(*atLast, last);
        if (known.even) {
            known.shift = shiftOf(*atFirst, first);
            known.offsetFromUtc = atFirst->offsetFromUtc;
        }
    }
    if (!known.even)
        return withinShownYears(askTheLibrary(secondsSinceEpoch), secondsSinceEpoch);
    return withinShownYears(fromLocalSeconds(secondsSinceEpoch + known.shift, known.offsetFromUtc),
                            secondsSinceEpoch);
}
