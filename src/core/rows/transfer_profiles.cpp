#include "core/rows/transfer_profiles.h"

const TransferProfileTable& standardTransferProfiles()
{
    // Modems never reach the speed in their name; these are the effective rates, kept as the
    // quotients they were tuned as (42350 bit/s for "Modem 56 kBit"), in single precision.
    static const TransferProfileTable profiles{{
        {QStringLiteral("Modem 14,4 kBit"), 100800.0f / 8},
        {QStringLiteral("Modem 28,8 kBit"), 201600.0f / 8},
        {QStringLiteral("Modem 33,6 kBit"), 235200.0f / 8},
        {QStringLiteral("Modem 56 kBit"), 338800.0f / 8},
        {QStringLiteral("ISDN 56 kBit"), 56000.0f},
        {QStringLiteral("ISDN 64 kBit"), 64000.0f},
        {QStringLiteral("ISDN 2 x 56 kBit"), 112000.0f},
        {QStringLiteral("ISDN 2 x 64 kBit"), 128000.0f},
        {QStringLiteral("DSL 256 kBit"), 256000.0f},
        {QStringLiteral("DSL 512 kBit"), 512000.0f},
        {QStringLiteral("DSL 768 kBit"), 768000.0f},
        {QStringLiteral("DSL 1.536 kBit"), 1536000.0f},
    }};
    return profiles;
}

float availabilityFactor(int percent)
{
    return static_cast<float>(percent / 100.0);
}
