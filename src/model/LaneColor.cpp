/*
 * Holds the lane colour presets and the colour arithmetic built on them. Hex text is parsed
 * leniently into bytes, and the other forms (fractions, HSB, linear light) are computed from those
 * bytes and usually written back as hex. An arbitrary colour is snapped to the nearest preset by
 * comparing it with the colour each preset stores, which is an override where there is one and
 * otherwise step 9 of the scale. The tables are constant, so the functions share no changing
 * state.
 */
#include "model/LaneColor.h"

#include "base/HexDigit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Must list the presets in enumeration order: the search for the nearest preset walks this array,
// and its order decides ties.
constexpr std::array<LaneColorPreset, 16> presetOrder = {
    LaneColorPreset::Blue,
    LaneColorPreset::Indigo,
    LaneColorPreset::Violet,
    LaneColorPreset::Purple,
    LaneColorPreset::Cyan,
    LaneColorPreset::Teal,
    LaneColorPreset::Grass,
    LaneColorPreset::Green,
    LaneColorPreset::Amber,
    LaneColorPreset::Orange,
    LaneColorPreset::Tomato,
    LaneColorPreset::Red,
    LaneColorPreset::Ruby,
    LaneColorPreset::Pink,
    LaneColorPreset::Plum,
    LaneColorPreset::Slate,
};

// Indexed by the numeric value of the enumerator, as the scales are. A preset added or moved in
// the enumeration needs the same change in each table, or names and colours shift to the wrong
// preset.
constexpr std::array<const char *, 16> presetNames = {
    "blue",
    "indigo",
    "violet",
    "purple",
    "cyan",
    "teal",
    "grass",
    "green",
    "amber",
    "orange",
    "tomato",
    "red",
    "ruby",
    "pink",
    "plum",
    "slate",
};

// The light scales of Radix Colors 3.0.0, in preset order.
constexpr std::array<LaneColorScale, 16> scales = {{
    {"#fbfdff", "#f4faff", "#e6f4fe", "#d5efff", "#c2e5ff", "#acd8fc", "#8ec8f6", "#5eb1ef",
        "#0090ff", "#0588f0", "#0d74ce", "#113264"},
    {"#fdfdfe", "#f7f9ff", "#edf2fe", "#e1e9ff", "#d2deff", "#c1d0ff", "#abbdf9", "#8da4ef",
        "#3e63dd", "#3358d4", "#3a5bc7", "#1f2d5c"},
    {"#fdfcfe", "#faf8ff", "#f4f0fe", "#ebe4ff", "#e1d9ff", "#d4cafe", "#c2b5f5", "#aa99ec",
        "#6e56cf", "#654dc4", "#6550b9", "#2f265f"},
    {"#fefcfe", "#fbf7fe", "#f7edfe", "#f2e2fc", "#ead5f9", "#e0c4f4", "#d1afec", "#be93e4",
        "#8e4ec6", "#8347b9", "#8145b5", "#402060"},
    {"#fafdfe", "#f2fafb", "#def7f9", "#caf1f6", "#b5e9f0", "#9ddde7", "#7dcedc", "#3db9cf",
        "#00a2c7", "#0797b9", "#107d98", "#0d3c48"},
    {"#fafefd", "#f3fbf9", "#e0f8f3", "#ccf3ea", "#b8eae0", "#a1ded2", "#83cdc1", "#53b9ab",
        "#12a594", "#0d9b8a", "#008573", "#0d3d38"},
    {"#fbfefb", "#f5fbf5", "#e9f6e9", "#daf1db", "#c9e8ca", "#b2ddb5", "#94ce9a", "#65ba74",
        "#46a758", "#3e9b4f", "#2a7e3b", "#203c25"},
    {"#fbfefc", "#f4fbf6", "#e6f6eb", "#d6f1df", "#c4e8d1", "#adddc0", "#8eceaa", "#5bb98b",
        "#30a46c", "#2b9a66", "#218358", "#193b2d"},
    {"#fefdfb", "#fefbe9", "#fff7c2", "#ffee9c", "#fbe577", "#f3d673", "#e9c162", "#e2a336",
        "#ffc53d", "#ffba18", "#ab6400", "#4f3422"},
    {"#fefcfb", "#fff7ed", "#ffefd6", "#ffdfb5", "#ffd19a", "#ffc182", "#f5ae73", "#ec9455",
        "#f76b15", "#ef5f00", "#cc4e00", "#582d1d"},
    {"#fffcfc", "#fff8f7", "#feebe7", "#ffdcd3", "#ffcdc2", "#fdbdaf", "#f5a898", "#ec8e7b",
        "#e54d2e", "#dd4425", "#d13415", "#5c271f"},
    {"#fffcfc", "#fff7f7", "#feebec", "#ffdbdc", "#ffcdce", "#fdbdbe", "#f4a9aa", "#eb8e90",
        "#e5484d", "#dc3e42", "#ce2c31", "#641723"},
    {"#fffcfd", "#fff7f8", "#feeaed", "#ffdce1", "#ffced6", "#f8bfc8", "#efacb8", "#e592a3",
        "#e54666", "#dc3b5d", "#ca244d", "#64172b"},
    {"#fffcfe", "#fef7fb", "#fee9f5", "#fbdcef", "#f6cee7", "#efbfdd", "#e7acd0", "#dd93c2",
        "#d6409f", "#cf3897", "#c2298a", "#651249"},
    {"#fefcff", "#fdf7fd", "#fbebfb", "#f7def8", "#f2d1f3", "#e9c2ec", "#deade3", "#cf91d8",
        "#ab4aba", "#a144af", "#953ea3", "#53195d"},
    {"#fcfcfd", "#f9f9fb", "#f0f0f3", "#e8e8ec", "#e0e1e6", "#d9d9e0", "#cdced6", "#b9bbc6",
        "#8b8d98", "#80838d", "#60646c", "#1c2024"},
}};

// Green's entry equals step 9 of its scale, so laneColorHex departs from the scale only for Grass
// and Red. Null tells the caller to keep its own colour.
const char *laneColorOverride(LaneColorPreset preset)
{
    switch (preset) {
    case LaneColorPreset::Grass:
        return "#5CB85C";
    case LaneColorPreset::Green:
        return "#30a46c";
    case LaneColorPreset::Red:
        return "#EE2411";
    default:
        return nullptr;
    }
}

bool isAlphanumeric(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// The text between the first and the last alphanumeric code point.
QStringView trimmedToAlphanumerics(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = codePoints.size();
    while (first < last && !isAlphanumeric(codePoints[first]))
        ++first;
    while (last > first && !isAlphanumeric(codePoints[last - 1]))
        --last;
    // Text without a letter, digit or mark, such as "#", gives an empty view, which scanHex reads
    // as 0 and therefore as black.
    if (first == last)
        return {};
    // Map code-point positions back to UTF-16 offsets.
    qsizetype begin = 0;
    // Code points above 0xFFFF take two UTF-16 units, so counting code points alone would cut at
    // the wrong place.
    for (qsizetype i = 0; i < first; ++i)
        begin += codePoints[i] > 0xFFFF ? 2 : 1;
    qsizetype end = begin;
    for (qsizetype i = first; i < last; ++i)
        end += codePoints[i] > 0xFFFF ? 2 : 1;
    return QStringView(text).mid(begin, end - begin);
}

// Reads the leading hexadecimal digits and stops at the first other character: "12g4" gives 0x12,
// and text that starts with no digit gives 0. A number too large for 64 bits gives the maximum
// value, whose low 24 bits read as white.
std::uint64_t scanHex(QStringView text)
{
    qsizetype i = 0;
    // The prefix is skipped only when a digit follows it. A bare "0x" is read as the digit 0, and
    // the scan then stops at the x.
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')
        && hexDigitValue(text[2]) >= 0)
        i = 2;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0)
            break;
        // The check must come before the shift: once any of the top four bits is set, another
        // digit would push it out.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            overflow = true;
        value = (value << 4) | std::uint64_t(digit);
    }
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

double linearise(int byte)
{
    // The sRGB transfer curve has a straight part near black: byte 10 is about 0.039 and is
    // divided by 12.92, while byte 11 is about 0.043 and takes the power branch.
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int delinearise(double m)
{
    const double s = m <= 0.0031308 ? 12.92 * m : 1.055 * std::pow(m, 1.0 / 2.4) - 0.055;
    // Clamps before rounding, so a mix slightly outside 0 to 1 still gives a valid byte.
    return int(std::round(std::clamp(s * 255.0, 0.0, 255.0)));
}

// The square root is left out because callers only compare distances, and it would not change
// their order.
double squaredDistance(const RgbFractions &a, const RgbFractions &b)
{
    const double dr = a.red - b.red;
    const double dg = a.green - b.green;
    const double db = a.blue - b.blue;
    return (dr * dr + dg * dg) + db * db;
}

} // namespace

QString rawValue(LaneColorPreset preset)
{
    return QString::fromLatin1(presetNames[std::size_t(preset)]);
}

std::optional<LaneColorPreset> laneColorPresetFromRawValue(QStringView raw)
{
    for (LaneColorPreset preset : presetOrder) {
        if (raw == QLatin1StringView(presetNames[std::size_t(preset)]))
            return preset;
    }
    return std::nullopt;
}

std::span<const LaneColorPreset> allLaneColorPresets()
{
    return presetOrder;
}

const LaneColorScale &laneColorScale(LaneColorPreset preset)
{
    return scales[std::size_t(preset)];
}

std::optional<QString> laneColorScaleStep(LaneColorPreset preset, const QString &step)
{
    for (int i = 1; i <= 12; ++i) {
        // Compares text rather than parsing a number, so "09" or " 9" matches no step.
        if (step == QString::number(i))
            return QString::fromLatin1(laneColorScale(preset)[std::size_t(i - 1)]);
    }
    return std::nullopt;
}

QString laneHex(LaneColorPreset preset, const QString &hex)
{
    if (const char *override = laneColorOverride(preset))
        return QString::fromLatin1(override);
    return hex;
}

QString laneColorHex(LaneColorPreset preset)
{
    // Index 8 is step "9", as the array counts from zero.
    return laneHex(preset, QString::fromLatin1(laneColorScale(preset)[8]));
}

LaneColorPreset nearestLaneColorPreset(const QString &hex)
{
    const RgbFractions target = rgbFractions(hex);
    LaneColorPreset best = LaneColorPreset::Blue;
    // Blue seeds the search and is therefore skipped in the loop. With the strict comparison
    // there, an equally distant later preset never replaces an earlier one.
    double bestDistance = squaredDistance(target, rgbFractions(laneColorHex(best)));
    for (LaneColorPreset preset : presetOrder) {
        if (preset == LaneColorPreset::Blue)
            continue;
        const double distance = squaredDistance(target, rgbFractions(laneColorHex(preset)));
        if (distance < bestDistance) {
            best = preset;
            bestDistance = distance;
        }
    }
    return best;
}

QString snappedLaneColorHex(const QString &hex)
{
    // Snapping twice is harmless: the stored preset colours all differ, so each is at distance 0
    // from its own preset only and comes back unchanged.
    return laneColorHex(nearestLaneColorPreset(hex));
}

RgbBytes rgbBytes(const QString &hex)
{
    const std::uint64_t value = scanHex(trimmedToAlphanumerics(hex));
    // "#0090ff" gives 0, 144 and 255. Short forms are not expanded: "#fff" is the number 0x000fff,
    // so it gives 0, 15 and 255. With eight digits the first two are masked away.
    return {int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)};
}

RgbFractions rgbFractions(const QString &hex)
{
    const RgbBytes bytes = rgbBytes(hex);
    return {bytes.red / 255.0, bytes.green / 255.0, bytes.blue / 255.0};
}

HsbComponents hsbComponents(RgbBytes bytes)
{
    const double r = bytes.red / 255.0;
    const double g = bytes.green / 255.0;
    const double b = bytes.blue / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double d = max - min;
    HsbComponents hsb;
    hsb.brightness = max;
    // Black has no saturation; the test avoids dividing by zero.
    hsb.saturation = max == 0 ? 0 : d / max;
    // Greys must be handled first, since every branch below divides by d. Each of those places the
    // hue in sixths of a turn around its strongest channel. For red, adding 6 when green is below
    // blue keeps the result from going negative: (255, 0, 128) gives about 5.5 / 6, or 0.92.
    if (d == 0)
        hsb.hue = 0;
    else if (max == r)
        hsb.hue = ((g - b) / d + (g < b ? 6 : 0)) / 6;
    else if (max == g)
        hsb.hue = ((b - r) / d + 2) / 6;
    else
        hsb.hue = ((r - g) / d + 4) / 6;
    return hsb;
}

RgbBytes rgbBytesFromHSB(HsbComponents hsb)
{
    const double h = hsb.hue;
    const double s = hsb.saturation;
    const double v = hsb.brightness;
    const double x = 6 * h;
    const double i = std::floor(x);
    const double f = x - i;
    const double p = v * (1 - s);
    const double q = v * (1 - f * s);
    const double t = v * (1 - (1 - f) * s);
    double r = 0;
    double g = 0;
    double b = 0;
    // Wraps the sector into 0 to 5 for any hue. A hue of 1 gives sector 6, which becomes 0 and so
    // equals hue 0; a hue of -0.1 gives sector -1, which becomes 5.
    switch (((long long)(i) % 6 + 6) % 6) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
    return {int(std::round(r * 255)), int(std::round(g * 255)), int(std::round(b * 255))};
}

QString hexString(RgbBytes bytes)
{
    // The width pads but does not cut, so the components must be within 0 to 255 for the text to
    // have six digits.
    return QString::asprintf("#%02X%02X%02X", bytes.red, bytes.green, bytes.blue);
}

double relativeLuminance(RgbBytes bytes)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linearise(bytes.red) + 0.7152 * linearise(bytes.green)
        + 0.0722 * linearise(bytes.blue);
}

QString mixHex(const QString &a, const QString &b, double amount)
{
    const RgbBytes x = rgbBytes(a);
    const RgbBytes y = rgbBytes(b);
    // Here the amount is the share of the second colour, the reverse of the weight in mixLinear.
    // Mixing 30 with 144 at 0.28 gives 61.92, which rounds to 62.
    auto mix = [amount](int p, int q) { return int(std::round(p + (q - p) * amount)); };
    return hexString({mix(x.red, y.red), mix(x.green, y.green), mix(x.blue, y.blue)});
}

QString mixLinear(const QString &a, const QString &b, double weight)
{
    const RgbBytes x = rgbBytes(a);
    const RgbBytes y = rgbBytes(b);
    auto mix = [weight](int p, int q) {
        return delinearise(weight * linearise(p) + (1 - weight) * linearise(q));
    };
    return hexString({mix(x.red, y.red), mix(x.green, y.green), mix(x.blue, y.blue)});
}

QString adjustHSB(const QString &hex, const std::function<void(double &, double &)> &rule)
{
    HsbComponents hsb = hsbComponents(rgbBytes(hex));
    // The rule edits both values in place and must leave them within 0 to 1, because the
    // conversion back to bytes does not clamp.
    rule(hsb.saturation, hsb.brightness);
    return hexString(rgbBytesFromHSB(hsb));
}

// Makes a colour light enough for text on a dark ground. It first raises saturation and brightness
// by fixed amounts and returns that if its luminance reaches 0.35. Otherwise it tries a grid of
// saturations and brightnesses at the same hue and returns the candidate that scores best, which
// is the one nearest to 0.42 among those that reach 0.35.
QString readableDarkForegroundHex(const QString &hex)
{
    const HsbComponents hsb = hsbComponents(rgbBytes(hex));
    const double s1 = std::min(hsb.saturation + 0.22, 1.0);
    const double b1 = std::min(hsb.brightness + 0.132, 1.0);
    const RgbBytes start = rgbBytesFromHSB({hsb.hue, s1, b1});
    const double startLuminance = relativeLuminance(start);
    if (startLuminance >= 0.35)
        return hexString(start);

    RgbBytes best = start;
    // The penalty of 10 outweighs any luminance difference, as those stay below 1, so a candidate
    // at 0.35 or above always beats a darker one. The start colour carries it because it has just
    // failed that limit.
    double bestScore = std::abs(startLuminance - 0.42) + 10;
    // s1 is at least 0.22, so the limit is at least 0.27 and the saturation loop, which begins at
    // 0.25, runs at least once.
    const double saturationLimit = std::min(s1 + 0.05, 1.0);
    // Repeated addition, not multiplication: the grid must land on the same doubles.
    for (double c = b1; c <= 1.001; c += 0.01) {
        for (double g = 0.25; g <= saturationLimit; g += 0.025) {
            // The brightness may pass 1 by up to 0.001 through accumulated steps; 1.001 * 255 is
            // 255.255 and still rounds to 255.
            const RgbBytes candidate = rgbBytesFromHSB({hsb.hue, g, c});
            const double luminance = relativeLuminance(candidate);
            const double score = std::abs(luminance - 0.42) + (luminance < 0.35 ? 10 : 0);
            if (score < bestScore) {
                best = candidate;
                bestScore = score;
            }
        }
    }
    return hexString(best);
}

QColor colorFromHex(const QString &hex)
{
    const RgbBytes bytes = rgbBytes(hex);
    return QColor::fromRgb(bytes.red, bytes.green, bytes.blue);
}
