#include "model/LaneColor.h"
#include "model/LaneColorTokens.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString npmPackageDir(const QString &package)
{
    return QStringLiteral(QUILLMERE_NPM_DIR "/node_modules/") + package;
}

RgbBytes bytes(int r, int g, int b)
{
    return {r, g, b};
}

} // namespace

TEST(LaneColorScale, MatchesTheInstalledPackage)
{
    const QRegularExpression line(QStringLiteral("^  --([a-z]+)-(\\d+): (#[0-9a-f]{6});$"),
        QRegularExpression::MultilineOption);
    for (LaneColorPreset preset : allLaneColorPresets()) {
        const QString name = rawValue(preset);
        QFile css(npmPackageDir(QStringLiteral("@radix-ui/colors/%1.css").arg(name)));
        ASSERT_TRUE(css.open(QIODevice::ReadOnly))
            << "run scripts/setup.sh: missing " << css.fileName().toStdString();
        const QString text = QString::fromUtf8(css.readAll());
        // The light scale is the first block of the file; the P3 block repeats the names.
        int seen = 0;
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            ASSERT_EQ(m.captured(1), name);
            const int step = m.captured(2).toInt();
            ASSERT_GE(step, 1);
            ASSERT_LE(step, 12);
            EXPECT_EQ(laneColorScaleStep(preset, QString::number(step)), m.captured(3))
                << name.toStdString() << " step " << step;
            ++seen;
        }
        EXPECT_EQ(seen, 12) << name.toStdString();
    }
}

TEST(LaneColorPreset, RawValuesRoundTrip)
{
    for (LaneColorPreset preset : allLaneColorPresets())
        EXPECT_EQ(laneColorPresetFromRawValue(rawValue(preset)), preset);
    EXPECT_EQ(laneColorPresetFromRawValue(QStringLiteral("Blue")), std::nullopt);
    EXPECT_EQ(laneColorScaleStep(LaneColorPreset::Blue, QStringLiteral("13")), std::nullopt);
    EXPECT_EQ(rawValue(allLaneColorPresets().front()), "blue");
    EXPECT_EQ(rawValue(allLaneColorPresets().back()), "slate");
}

TEST(LaneColorPreset, LaneColourUsesOverrides)
{
    EXPECT_EQ(laneColorHex(LaneColorPreset::Grass), "#5CB85C");
    EXPECT_EQ(laneColorHex(LaneColorPreset::Red), "#EE2411");
    EXPECT_EQ(laneColorHex(LaneColorPreset::Green), "#30a46c");
    EXPECT_EQ(laneColorHex(LaneColorPreset::Blue), "#0090ff");
    EXPECT_EQ(laneHex(LaneColorPreset::Teal, QStringLiteral("#123456")), "#123456");
}

TEST(LaneColorPreset, Nearest)
{
    struct Case {
        const char *hex;
        LaneColorPreset expected;
    };
    const Case cases[] = {
        {"#0090ff", LaneColorPreset::Blue},
        {"#5CB85C", LaneColorPreset::Grass},
        {"#46a758", LaneColorPreset::Grass},
        {"#EE2411", LaneColorPreset::Red},
        // Red's own step 9 is nearer to ruby than to red's override.
        {"#e5484d", LaneColorPreset::Ruby},
        {"#000000", LaneColorPreset::Green},
        {"not a colour", LaneColorPreset::Green},
        {"#ffffff", LaneColorPreset::Slate},
        {"#ffc53d", LaneColorPreset::Amber},
        {"#8b8d98", LaneColorPreset::Slate},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nearestLaneColorPreset(QString::fromLatin1(c.hex)), c.expected) << c.hex;
    EXPECT_EQ(snappedLaneColorHex(QStringLiteral("#47a759")), "#5CB85C");
    // Every lane colour snaps to itself.
    for (LaneColorPreset preset : allLaneColorPresets())
        EXPECT_EQ(nearestLaneColorPreset(laneColorHex(preset)), preset)
            << rawValue(preset).toStdString();
}

TEST(LaneColorPreset, EqualDistanceKeepsTheEarlierPreset)
{
    // A colour exactly as far from two presets' lane colours as from each other, with no preset
    // nearer (found once by an exhaustive byte search).
    EXPECT_EQ(
        nearestLaneColorPreset(QStringLiteral("#010663")), LaneColorPreset::Indigo); // or green
}

TEST(LaneColorHex, LenientParsing)
{
    struct Case {
        QString text;
        RgbBytes expected;
    };
    const Case cases[] = {
        {QStringLiteral("#0090FF"), bytes(0x00, 0x90, 0xff)},
        {QStringLiteral("0090ff"), bytes(0x00, 0x90, 0xff)},
        {QStringLiteral("  #0090ff \n"), bytes(0x00, 0x90, 0xff)},
        {QStringLiteral("0x0090ff"), bytes(0x00, 0x90, 0xff)},
        {QStringLiteral("#0090ff80"), bytes(0x90, 0xff, 0x80)},
        {QStringLiteral("#abc"), bytes(0x00, 0x0a, 0xbc)},
        {QStringLiteral("zz"), bytes(0, 0, 0)},
        {QStringLiteral(""), bytes(0, 0, 0)},
        {QStringLiteral("#12g456"), bytes(0, 0, 0x12)},
        // Too large for 64 bits: all bits set.
        {QStringLiteral("#ffffffffffffffffff00"), bytes(0xff, 0xff, 0xff)},
        // A combining mark at the end is alphanumeric and stays, so it stops the digits.
        {QStringLiteral("#00ff00") + QChar(0x0301), bytes(0x00, 0xff, 0x00)},
        {QStringLiteral("(ff0000)"), bytes(0xff, 0x00, 0x00)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rgbBytes(c.text), c.expected) << c.text.toStdString();
    EXPECT_EQ(hexString(bytes(0x0a, 0xbc, 0xde)), "#0ABCDE");
    EXPECT_EQ(rgbBytes(QStringLiteral("#0ABCDE")), rgbBytes(QStringLiteral("#0abcde")));
    EXPECT_EQ(colorFromHex(QStringLiteral("#0090ff")), QColor::fromRgb(0, 0x90, 0xff));
}

TEST(LaneColorHsb, RoundTripsAndRounding)
{
    for (LaneColorPreset preset : allLaneColorPresets()) {
        for (const char *step : laneColorScale(preset)) {
            const RgbBytes b = rgbBytes(QString::fromLatin1(step));
            EXPECT_EQ(rgbBytesFromHSB(hsbComponents(b)), b) << step;
        }
    }
    const HsbComponents red = hsbComponents(bytes(255, 0, 0));
    EXPECT_DOUBLE_EQ(red.hue, 0);
    EXPECT_DOUBLE_EQ(red.saturation, 1);
    // Magenta has G < B with max = R: the hue wraps into the last sixth.
    EXPECT_DOUBLE_EQ(hsbComponents(bytes(255, 0, 255)).hue, 5.0 / 6);
    EXPECT_DOUBLE_EQ(hsbComponents(bytes(0, 0, 0)).saturation, 0);
    // A brightness just above 1 still gives 255, unclamped.
    EXPECT_EQ(rgbBytesFromHSB({0, 0, 1.001}), bytes(255, 255, 255));
    // Halves round away from zero: 0.5/255 * 255 = 0.5.
    EXPECT_EQ(rgbBytesFromHSB({0, 0, 0.5 / 255}).red, 1);
}

TEST(LaneColorMix, LinearAndByteMixes)
{
    EXPECT_EQ(mixHex(QStringLiteral("#000000"), QStringLiteral("#ffffff"), 0.5), "#808080");
    EXPECT_EQ(mixHex(QStringLiteral("#1e1e1e"), QStringLiteral("#0090ff"), 0.28), "#163E5D");
    EXPECT_EQ(mixLinear(QStringLiteral("#ffffff"), QStringLiteral("#000000"), 1.0), "#FFFFFF");
    // Half of white in linear light is brighter than the byte midpoint.
    EXPECT_EQ(mixLinear(QStringLiteral("#ffffff"), QStringLiteral("#000000"), 0.5), "#BCBCBC");
    EXPECT_NEAR(relativeLuminance(bytes(255, 255, 255)), 1.0, 1e-12);
    EXPECT_NEAR(relativeLuminance(bytes(0, 0, 0)), 0.0, 1e-12);
}

TEST(LaneColorForeground, ReadableOnDark)
{
    // Boosted forms that are already bright enough come back unchanged.
    const QString amber = laneColorHex(LaneColorPreset::Amber);
    const HsbComponents hsb = hsbComponents(rgbBytes(amber));
    const RgbBytes boosted = rgbBytesFromHSB(
        {hsb.hue, std::min(hsb.saturation + 0.22, 1.0), std::min(hsb.brightness + 0.132, 1.0)});
    ASSERT_GE(relativeLuminance(boosted), 0.35);
    EXPECT_EQ(readableDarkForegroundHex(amber), hexString(boosted));

    // Every lane colour and some dark ones end at or above the readability floor.
    QStringList inputs
        = {QStringLiteral("#000080"), QStringLiteral("#200000"), QStringLiteral("#111111")};
    for (LaneColorPreset preset : allLaneColorPresets())
        inputs << laneColorHex(preset);
    for (const QString &hex : inputs) {
        const QString out = readableDarkForegroundHex(hex);
        EXPECT_GE(relativeLuminance(rgbBytes(out)), 0.35) << hex.toStdString();
    }
    // A very dark blue is searched towards luminance 0.42.
    const QString navy = readableDarkForegroundHex(QStringLiteral("#000080"));
    EXPECT_LT(std::abs(relativeLuminance(rgbBytes(navy)) - 0.42), 0.05) << navy.toStdString();

    EXPECT_EQ(LaneColorTokens::darkForegroundHex(LaneColorPreset::Red, QStringLiteral("#123456")),
        "#EE2411");
    EXPECT_EQ(LaneColorTokens::darkForegroundHex(LaneColorPreset::Blue, QStringLiteral("#0090ff")),
        readableDarkForegroundHex(QStringLiteral("#0090ff")));
}

TEST(LaneColorTokens, SchemesShareAccentGlowAndMutedOpacity)
{
    for (LaneColorPreset preset : allLaneColorPresets()) {
        const QString hex = laneColorHex(preset);
        const LaneColorTokens dark(preset, hex, LaneColorScheme::Dark);
        const LaneColorTokens light(preset, hex, LaneColorScheme::Light);
        EXPECT_EQ(dark.accent, light.accent);
        EXPECT_EQ(dark.glow, light.glow);
        EXPECT_EQ(dark.accent, colorFromHex(hex));
        EXPECT_NEAR(dark.glow.alphaF(), 0.4, 1e-4);
        EXPECT_NEAR(dark.foregroundMuted.alphaF(), 0.42, 1e-4);
        EXPECT_NEAR(light.foregroundMuted.alphaF(), 0.42, 1e-4);
        EXPECT_EQ(dark.foregroundMuted.rgb(), dark.foreground.rgb());
        EXPECT_FLOAT_EQ(dark.foreground.alphaF(), 1.0f);
    }
}

TEST(LaneColorTokens, KnownValues)
{
    // Worked by hand from the formulas for the red preset (#EE2411, dark foreground override).
    const LaneColorTokens dark(
        LaneColorPreset::Red, QStringLiteral("#EE2411"), LaneColorScheme::Dark);
    EXPECT_EQ(dark.foreground, colorFromHex(QStringLiteral("#EE2411")));
    EXPECT_EQ(dark.border,
        colorFromHex(mixHex(QStringLiteral("#1e1e1e"), QStringLiteral("#EE2411"), 0.28)));
    EXPECT_EQ(dark.border, colorFromHex(QStringLiteral("#58201A")));
    const LaneColorTokens light(
        LaneColorPreset::Red, QStringLiteral("#EE2411"), LaneColorScheme::Light);
    EXPECT_EQ(light.border, colorFromHex(QStringLiteral("#FAC2BC")));
    // Light foreground is the dark one at 80% brightness: #EE2411 has brightness 238/255.
    EXPECT_EQ(light.foreground, colorFromHex(QStringLiteral("#BE1D0E")));
    // The dark backgrounds stay dark; the light ones stay light.
    EXPECT_LT(dark.background.lightness(), 60);
    EXPECT_GT(light.background.lightness(), 200);
    EXPECT_NE(dark.background, dark.backgroundStrong);

    const LaneColorTokens &cached
        = LaneColorTokens::forLaneColor(QStringLiteral("#ee2412"), LaneColorScheme::Dark);
    EXPECT_EQ(cached, dark);
}
