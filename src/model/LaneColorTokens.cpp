/*
 * Derives the set of display colours for a lane from one hex colour, in a dark or a light variant.
 * forLaneColor snaps the given colour to its nearest preset and keeps one finished set per preset
 * and scheme in a static map. The constructor does the derivation, mixing towards a dark grey or
 * towards white and adjusting saturation and brightness.
 */
#include "model/LaneColorTokens.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Null means no fixed colour, and darkForegroundHex then computes a readable one from the lane's
// hex.
const char *darkForegroundOverride(LaneColorPreset preset)
{
    switch (preset) {
    case LaneColorPreset::Indigo:
        return "#90c8ff";
    case LaneColorPreset::Violet:
        return "#bda1ff";
    case LaneColorPreset::Purple:
        return "#9e2eff";
    case LaneColorPreset::Orange:
        return "#ff6900";
    case LaneColorPreset::Tomato:
        return "#ff5814";
    case LaneColorPreset::Red:
        return "#EE2411";
    case LaneColorPreset::Ruby:
        return "#ff4f72";
    case LaneColorPreset::Pink:
        return "#ff3db8";
    case LaneColorPreset::Plum:
        return "#e645ff";
    default:
        return nullptr;
    }
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

QString dimmedBackground(const QString &dimmed, double weight)
{
    // The weight is the share of the dimmed colour, so 0.86 keeps more of the lane's tint than
    // 0.72.
    return adjustHSB(
        mixLinear(dimmed, QStringLiteral("#1e1e1e"), weight), [](double &s, double &b) {
            s = std::min(s * 0.8, 1.0);
            b = std::min(b * 1.08, 1.0);
        });
}

void darken(double &, double &b)
{
    b = std::max(b * 0.8, 0.0);
}

} // namespace

QString LaneColorTokens::darkForegroundHex(LaneColorPreset preset, const QString &hex)
{
    if (const char *override = darkForegroundOverride(preset))
        return QString::fromLatin1(override);
    return readableDarkForegroundHex(hex);
}

LaneColorTokens::LaneColorTokens(LaneColorPreset preset, const QString &hex, LaneColorScheme scheme)
{
    const bool dark = scheme == LaneColorScheme::Dark;
    const QString hover = adjustHSB(hex, [](double &s, double &b) {
        // Capped at 1 because adjustHSB converts back without clamping.
        s = std::min(s + 0.12, 1.0);
        b = std::min(b + 0.072, 1.0);
    });
    const QString foregroundHex = darkForegroundHex(preset, hex);

    accent = colorFromHex(hex);
    accentHover = colorFromHex(dark ? hover : adjustHSB(hover, darken));
    // The light scheme starts from the dark foreground as well and lowers its brightness by a
    // fifth.
    foreground = colorFromHex(dark ? foregroundHex : adjustHSB(foregroundHex, darken));
    // Must follow the assignment above, since it is the same colour at a lower opacity.
    foregroundMuted = withOpacity(foreground, 0.42);
    if (dark) {
        // The floor of 0.06 takes over for brightness below about 0.27: 1.0 gives 0.22, while 0.2
        // would give 0.044 and is raised to 0.06.
        const QString dimmed
            = adjustHSB(hex, [](double &, double &b) { b = std::max(b * 0.22, 0.06); });
        background = colorFromHex(dimmedBackground(dimmed, 0.72));
        backgroundStrong = colorFromHex(dimmedBackground(dimmed, 0.86));
        border = colorFromHex(mixHex(QStringLiteral("#1e1e1e"), hex, 0.28));
        disabled = colorFromHex(mixLinear(dimmed, QStringLiteral("#1e1e1e"), 0.22));
    } else {
        const QString white = QStringLiteral("#ffffff");
        background = colorFromHex(mixLinear(hex, white, 0.12));
        backgroundStrong = colorFromHex(mixLinear(hex, white, 0.18));
        border = colorFromHex(mixHex(white, hex, 0.28));
        disabled = colorFromHex(mixLinear(hex, white, 0.05));
    }
    glow = withOpacity(accent, 0.4);
}

const LaneColorTokens &LaneColorTokens::forLaneColor(
    const QString &colorHex, LaneColorScheme scheme)
{
    static std::map<std::pair<LaneColorPreset, LaneColorScheme>, LaneColorTokens> cache;
    const LaneColorPreset preset = nearestLaneColorPreset(colorHex);
    // Inserts a default entry first, so the derivation runs only when the key is new.
    auto [it, inserted] = cache.try_emplace({preset, scheme});
    if (inserted)
        it->second = LaneColorTokens(preset, laneColorHex(preset), scheme);
    // Map entries do not move when others are added, so references handed out earlier stay valid.
    return it->second;
}
