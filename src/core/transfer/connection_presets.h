#pragma once

#include <QString>

#include <span>

// A connection as the browsers' developer tools, Lighthouse and WebPageTest throttle it: the
// rate they apply and the round trip each request waits before its first byte.
struct ConnectionPreset
{
    QString name;
    double bitsPerSecond = 0.0;
    double roundTripMs = 0.0;
};

// The presets in the order they are listed, those of the browsers' tools first.
std::span<const ConnectionPreset> connectionPresets();

// The preset of that name, compared without regard to case; nullptr when there is none.
const ConnectionPreset* findConnectionPreset(const QString& name);
