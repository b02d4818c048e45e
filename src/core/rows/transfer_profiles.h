#pragma once

#include <QString>

#include <array>

struct TransferProfile
{
    QString Name;
    float Rate = 0.0f; // bits per second
};

inline constexpr int TransferProfileCount = 12;

// Profile number p (1 to 12, the transfer-rate slider's position) is element p - 1.
using TransferProfileTable = std::array<TransferProfile, TransferProfileCount>;

// The twelve profiles in the order start-up registers them, number 1 first.
const TransferProfileTable& standardTransferProfiles();

// The share of a profile's rate a server at `percent` availability delivers.
float availabilityFactor(int percent);
// The bytes per second every download time is worked out with: a profile's bytes per second
// (its rate / 8) times the availability's share. Kept in single precision, which decides the
// halves of a row's seconds and tenths.
inline float downloadSpeed(float rateFactor, float availFactor)
{
    return rateFactor * availFactor;
}
