#include "core/transfer/connection_presets.h"

#include <array>

std::span<const ConnectionPreset> connectionPresets()
{
    // The rates are those the tools really apply, not the ones their menus name: Chrome's
    // "Slow 4G" throttles to 1.44 Mbit/s and adds 562.5 ms to every request. Lighthouse counts
    // a Kbps as 1024 bit/s: its "1.6 Mbps" are 1.6 x 1024 x 1024 bit/s.
    static const std::array<ConnectionPreset, 10> presets{{
        {QStringLiteral("Chrome 3G"), 400000.0, 2000.0},
        {QStringLiteral("Chrome Slow 4G"), 1440000.0, 562.5},
        {QStringLiteral("Chrome Fast 4G"), 8100000.0, 165.0},
        {QStringLiteral("Lighthouse Mobil"), 1677721.6, 150.0},
        {QStringLiteral("Lighthouse Desktop"), 10485760.0, 40.0},
        {QStringLiteral("WPT 3G"), 1600000.0, 300.0},
        {QStringLiteral("WPT 4G"), 9000000.0, 170.0},
        {QStringLiteral("WPT LTE"), 12000000.0, 70.0},
        {QStringLiteral("WPT Cable"), 5000000.0, 28.0},
        {QStringLiteral("WPT FIOS"), 20000000.0, 4.0},
    }};
    return presets;
}

const ConnectionPreset* findConnectionPreset(const QString& name)
{
    for (const ConnectionPreset& preset : connectionPresets()) {
        if (preset.name.compare(name, Qt::CaseInsensitive) == 0)
            return &preset;
    }
    return nullptr;
}
