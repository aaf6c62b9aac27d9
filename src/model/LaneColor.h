#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// The sixteen named lane colours. The enumeration order is also the tie-break order of the
// nearest-preset rule.
enum class LaneColorPreset {
    Blue,
    Indigo,
    Violet,
    Purple,
    Cyan,
    Teal,
    Grass,
    Green,
    Amber,
    Orange,
    Tomato,
    Red,
    Ruby,
    Pink,
    Plum,
    Slate,
};

QString rawValue(LaneColorPreset preset);
std::optional<LaneColorPreset> laneColorPresetFromRawValue(QStringView raw);
std::span<const LaneColorPreset> allLaneColorPresets();

// Steps "1" to "12" of the preset's scale, each "#" and six lower-case hex digits.
using LaneColorScale = std::array<const char *, 12>;
const LaneColorScale &laneColorScale(LaneColorPreset preset);
// One step of the scale by its text ("1" to "12"); nothing for any other text.
std::optional<QString> laneColorScaleStep(LaneColorPreset preset, const QString &step);

// The preset's lane-colour override when it has one, else `hex`.
QString laneHex(LaneColorPreset preset, const QString &hex);
// The colour a lane of this preset stores: laneHex of its step "9".
QString laneColorHex(LaneColorPreset preset);
LaneColorPreset nearestLaneColorPreset(const QString &hex);
// The colour every lane colour entering the system is replaced by.
QString snappedLaneColorHex(const QString &hex);

// Colour forms shared by the presets, the tokens and the lane views.
struct RgbBytes {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const RgbBytes &) const = default;
};
struct RgbFractions {
    double red = 0;
    double green = 0;
    double blue = 0;
};
struct HsbComponents {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
};

// Lenient parse: non-alphanumeric characters at both ends are dropped, then a hexadecimal
// number (optional 0x) is read from the start; red is bits 16-23 of it.
RgbBytes rgbBytes(const QString &hex);
RgbFractions rgbFractions(const QString &hex);
HsbComponents hsbComponents(RgbBytes bytes);
// Rounds half away from zero and does not clamp.
RgbBytes rgbBytesFromHSB(HsbComponents hsb);
QString hexString(RgbBytes bytes);
double relativeLuminance(RgbBytes bytes);
QString mixHex(const QString &a, const QString &b, double amount);
// Mix in linear light; `weight` is the share of `a`.
QString mixLinear(const QString &a, const QString &b, double weight);
// Applies `rule` to saturation and brightness; the hue is kept.
QString adjustHSB(
    const QString &hex, const std::function<void(double &saturation, double &brightness)> &rule);
QString readableDarkForegroundHex(const QString &hex);
// The display colour of a hex text: sRGB, opaque.
QColor colorFromHex(const QString &hex);
