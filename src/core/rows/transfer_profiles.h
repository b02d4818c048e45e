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
