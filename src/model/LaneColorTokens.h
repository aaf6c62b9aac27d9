#pragma once

#include "model/LaneColor.h"

#include <QColor>
#include <QString>

enum class LaneColorScheme { Dark, Light };

// The display colours a lane's views derive from its preset.
struct LaneColorTokens {
    QColor accent;
    QColor accentHover;
    QColor foreground;
    QColor foregroundMuted;
    QColor background;
    QColor backgroundStrong;
    QColor border;
    QColor disabled;
    QColor glow;

    LaneColorTokens() = default;
    // `hex` is the preset's lane colour.
    LaneColorTokens(LaneColorPreset preset, const QString &hex, LaneColorScheme scheme);

    // Snaps a lane's stored colour to its preset and gives that preset's tokens. The tokens depend
    // only on the preset and the scheme, so they are built once per pair (main thread only).
    static const LaneColorTokens &forLaneColor(const QString &colorHex, LaneColorScheme scheme);

    static QString darkForegroundHex(LaneColorPreset preset, const QString &hex);

    bool operator==(const LaneColorTokens &) const = default;
};
