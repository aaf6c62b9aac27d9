/*
 * Checks the path from a typography preset to a drawable font in two stages, and then the placing
 * of a scroll thumb. The first stage is pure: a preset, a face availability function and a text
 * scale give a font spec, so fallbacks can be tested without touching installed fonts. The second
 * stage needs the bundled fonts registered first, because it asks Qt which family, weight and
 * glyphs it really resolved. Labels keep their size at each scale, while body and meta text grow
 * with it.
 */
#include "model/LogCellTypography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using Preset = LogCellTypographyPreset;
using Family = LogCellFontSpec::Family;
using namespace LogCellTypography;

// Stands in for the real availability check, so that the chosen specs do not depend on the
// machine's fonts.
bool everyFace(QStringView, double)
{
    return true;
}

FaceAvailability allBut(QSet<QString> missing)
{
    // The set is captured by value because the returned function outlives the parameter.
    return [missing](QStringView face, double) { return !missing.contains(face.toString()); };
}

// Leaving out the weight means that the face name alone carries it, as in JetBrainsMono-SemiBold;
// the spec then has to hold no weight at all, not Regular.
LogCellFontSpec face(
    const char *name, double size, std::optional<LogFontWeight> weight = std::nullopt)
{
    LogCellFontSpec spec;
    spec.family = Family::Face;
    spec.faceName = QString::fromLatin1(name);
    spec.size = size;
    spec.weight = weight;
    return spec;
}

LogCellFontSpec system(Family family, double size, LogFontWeight weight)
{
    LogCellFontSpec spec;
    spec.family = family;
    spec.size = size;
    spec.weight = weight;
    return spec;
}

// The tuned preset sets its weight through the variable font's axis, so the ordinary weight stays
// empty and only the axis number differs between label and text.
LogCellFontSpec tuned(double size, int axis)
{
    LogCellFontSpec spec = face("GoogleSansCode-Regular", size);
    spec.weightAxis = axis;
    spec.glyphScale = 1.01;
    return spec;
}

} // namespace

TEST(LogCellTypography, FaceChoice)
{
    const double caption = preferredPointSize(LogTextStyle::Caption);
    const double caption2 = preferredPointSize(LogTextStyle::Caption2);
    const double large = 1.15;
    struct Case {
        const char *name;
        LogCellFontSpec actual;
        LogCellFontSpec expected;
    };
    // Expected sizes are built from the preferred sizes and not from fixed numbers. A scale of
    // 1.15 passed to a label must leave no trace in the result. When a face is missing, the
    // monospaced presets fall back to the system's monospaced design and DM Sans and Source Sans
    // to the default design. The fallback takes over the weight of the spec: Light stays Light for
    // DM Sans, but a JetBrains label, whose weight was only in its face name, becomes Regular.
    const Case cases[] = {
        {"system meta is light", metaFontSpec(Preset::SystemMonospaced, everyFace, 1.0),
            system(Family::SystemMonospaced, caption2, LogFontWeight::Light)},
        {"system body", bodyFontSpec(Preset::SystemMonospaced, everyFace, large),
            system(Family::SystemMonospaced, caption * large, LogFontWeight::Regular)},
        {"system label unscaled", labelFontSpec(Preset::SystemMonospaced, everyFace, large),
            system(Family::SystemMonospaced, caption, LogFontWeight::SemiBold)},
        {"jetbrains label uses its semibold face",
            labelFontSpec(Preset::JetBrainsMono, everyFace, large),
            face("JetBrainsMono-SemiBold", caption)},
        {"jetbrains meta has no weight", metaFontSpec(Preset::JetBrainsMono, everyFace, large),
            face("JetBrainsMono-Regular", caption2 * large)},
        {"plex label", labelFontSpec(Preset::IbmPlexMono, everyFace, 1.0),
            face("IBMPlexMono-SemiBold", caption)},
        {"jetbrains without semibold file: system regular",
            labelFontSpec(
                Preset::JetBrainsMono, allBut({QStringLiteral("JetBrainsMono-SemiBold")}), 1.0),
            system(Family::SystemMonospaced, caption, LogFontWeight::Regular)},
        {"google sans code label: regular face, semibold",
            labelFontSpec(Preset::GoogleSansCode, everyFace, 1.0),
            face("GoogleSansCode-Regular", caption, LogFontWeight::SemiBold)},
        {"tuned label axis 600", labelFontSpec(Preset::GoogleSansCodeTuned, everyFace, large),
            tuned(caption, 600)},
        {"tuned meta axis 300", metaFontSpec(Preset::GoogleSansCodeTuned, everyFace, large),
            tuned(caption2 * large, 300)},
        {"tuned body axis 300", bodyFontSpec(Preset::GoogleSansCodeTuned, everyFace, 1.0),
            tuned(caption, 300)},
        {"tuned without its face",
            labelFontSpec(Preset::GoogleSansCodeTuned,
                allBut({QStringLiteral("GoogleSansCode-Regular")}), 1.0),
            system(Family::SystemMonospaced, caption, LogFontWeight::Regular)},
        {"dm sans meta is light", metaFontSpec(Preset::DmSans, everyFace, 1.0),
            face("DMSans-9ptRegular", caption2, LogFontWeight::Light)},
        {"dm sans missing: default design keeps the weight",
            metaFontSpec(Preset::DmSans, allBut({QStringLiteral("DMSans-9ptRegular")}), 1.0),
            system(Family::SystemDefault, caption2, LogFontWeight::Light)},
        {"source sans missing label",
            labelFontSpec(Preset::SourceSans3, allBut({QStringLiteral("SourceSans3-Roman")}), 1.0),
            system(Family::SystemDefault, caption, LogFontWeight::SemiBold)},
        {"google sans code missing: monospaced design",
            bodyFontSpec(
                Preset::GoogleSansCode, allBut({QStringLiteral("GoogleSansCode-Regular")}), 1.0),
            system(Family::SystemMonospaced, caption, LogFontWeight::Regular)},
        {"source sans body", bodyFontSpec(Preset::SourceSans3, everyFace, 0.9),
            face("SourceSans3-Roman", caption * 0.9)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.actual.family, c.expected.family) << c.name;
        EXPECT_EQ(c.actual.faceName, c.expected.faceName) << c.name;
        // Sizes are products of doubles, so they are compared with a tolerance of a few last
        // digits instead of exactly.
        EXPECT_DOUBLE_EQ(c.actual.size, c.expected.size) << c.name;
        EXPECT_EQ(c.actual.weight, c.expected.weight) << c.name;
        EXPECT_EQ(c.actual.weightAxis, c.expected.weightAxis) << c.name;
        EXPECT_EQ(c.actual.glyphScale, c.expected.glyphScale) << c.name;
    }
    // Goes through the full preset list, so a preset added later must keep a glyph scale of 1 or
    // be named here.
    for (Preset preset : allLogCellTypographyPresets)
        EXPECT_EQ(glyphScale(preset), preset == Preset::GoogleSansCodeTuned ? 1.01 : 1.0);
}

TEST(LogCellTypography, TrackingOfTheTunedPreset)
{
    const double large = 1.15;
    // Tracking is a hundredth of the caption size of 10, times the text scale when the third
    // argument is true: 0.01 * 10 * 1.15 = 0.115. With false the scale is ignored and 0.1 remains,
    // which matches labels that do not grow.
    EXPECT_DOUBLE_EQ(tracking(Preset::GoogleSansCodeTuned, LogTextStyle::Caption, true, large),
        0.01 * 10 * 1.15);
    EXPECT_DOUBLE_EQ(
        tracking(Preset::GoogleSansCodeTuned, LogTextStyle::Caption, false, large), 0.1);
    EXPECT_DOUBLE_EQ(tracking(Preset::GoogleSansCode, LogTextStyle::Caption, true, large), 0);
}

TEST(LogCellTypography, BundledFacesResolve)
{
    // Registering twice must be harmless: the second call may neither add entries to the loaded
    // list nor report faces as missing.
    registerBundledFonts();
    registerBundledFonts();
    const FontRegistration &registration = bundledFontRegistration();
    EXPECT_TRUE(registration.missing.isEmpty()) << registration.missing.join(u',').toStdString();
    EXPECT_EQ(registration.loaded.size(), 13);
    // Putting the names into a set removes duplicates, so 13 here as well proves that no face was
    // counted twice.
    EXPECT_EQ(QSet<QString>(registration.loaded.begin(), registration.loaded.end()).size(), 13);

    const double large = 1.15;
    struct Case {
        const char *name;
        QFont font;
        const char *family; // as the font files name themselves
        int weight;
    };
    // Family and weight come from the font files, which do not agree on how to name a heavier cut:
    // Plex puts SemiBold into the family name, while JetBrains Mono keeps one family and differs
    // only in weight.
    const Case cases[] = {
        {"jetbrains label", labelFont(Preset::JetBrainsMono, large), "JetBrains Mono", 600},
        {"jetbrains body", bodyFont(Preset::JetBrainsMono, large), "JetBrains Mono", 400},
        {"plex label", labelFont(Preset::IbmPlexMono, large), "IBM Plex Mono SemiBold", 600},
        {"plex meta", metaFont(Preset::IbmPlexMono, large), "IBM Plex Mono", 400},
        {"google sans code label", labelFont(Preset::GoogleSansCode, large),
            "Google Sans Code Monospace", 600},
        {"google sans code body", bodyFont(Preset::GoogleSansCode, large),
            "Google Sans Code Monospace", 400},
        {"tuned meta", metaFont(Preset::GoogleSansCodeTuned, large), "Google Sans Code Monospace",
            300},
        {"tuned label", labelFont(Preset::GoogleSansCodeTuned, large), "Google Sans Code Monospace",
            600},
        {"dm sans meta", metaFont(Preset::DmSans, large), "DM Sans 9pt", 300},
        {"dm sans body", bodyFont(Preset::DmSans, large), "DM Sans 9pt", 400},
        {"source sans label", labelFont(Preset::SourceSans3, large), "Source Sans 3", 600},
        {"source sans meta", metaFont(Preset::SourceSans3, large), "Source Sans 3", 300},
    };
    for (const Case &c : cases) {
        // QFontInfo describes the font that Qt actually matched, whereas the QFont would just
        // repeat what was asked for and hide a silent substitution.
        const QFontInfo info(c.font);
        // A prefix is enough, since the resolved family may carry a suffix. "IBM Plex Mono" would
        // therefore also accept the SemiBold family, and the weight check below tells the two
        // apart.
        EXPECT_TRUE(info.family().startsWith(QLatin1StringView(c.family)))
            << c.name << ": " << info.family().toStdString();
        EXPECT_EQ(info.weight(), c.weight) << c.name;
        // Both subsets of each face are there: a basic and an extended latin letter.
        const QRawFont raw = QRawFont::fromFont(c.font);
        EXPECT_TRUE(raw.supportsCharacter(QChar(u'a'))) << c.name;
        EXPECT_TRUE(raw.supportsCharacter(QChar(0x0142))) << c.name;
    }
    // Sizes are logical pixels: the scaled caption is 1.15 times 10, the label stays at 10.
    EXPECT_DOUBLE_EQ(bodyFont(Preset::JetBrainsMono, large).pointSizeF() * 96 / 72, 11.5);
    // Qt stores the size in points at 96 pixels and 72 points to the inch, so 10 pixels are 7.5
    // points, and 7.5 * 96 / 72 gives 10 again.
    EXPECT_DOUBLE_EQ(labelFont(Preset::JetBrainsMono, large).pointSizeF() * 96 / 72, 10);
    // Stretch is a whole percentage, so the glyph scale of 1.01 arrives as 101.
    EXPECT_EQ(metaFont(Preset::GoogleSansCodeTuned, large).stretch(), 101);
    // The axis value 600 must also show as the matching QFont weight, so that code reading only
    // the weight sees a semibold font.
    EXPECT_EQ(tunedVariableFont(LogTextStyle::Body, false, 600, large).weight(), QFont::DemiBold);
    // The system preset asks for the platform's fixed-pitch family as monospace, and whatever
    // face the machine gives for it draws every character with one advance. Whether the font
    // files call themselves fixed-pitch is the machine's business (some monospaced ones do not).
    const QFont systemMono = metaFont(Preset::SystemMonospaced, large);
    EXPECT_EQ(systemMono.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(systemMono.styleHint(), QFont::Monospace);
    // The narrow "i" is the reference; in a proportional font "W" would be wider than it and "."
    // or "|" would usually differ too.
    const QFontMetricsF advances(systemMono);
    for (const QChar c : QStringLiteral("W.m|0_"))
        EXPECT_DOUBLE_EQ(advances.horizontalAdvance(c), advances.horizontalAdvance(u'i'))
            << int(c.unicode());
    // A face outside the bundled set must be refused by name, even on a machine that has it
    // installed.
    EXPECT_FALSE(isBundledFaceLoadable(u"Helvetica"));
}

// The thumb's centre moves from inset + thumb / 2 to track - inset - thumb / 2 in proportion to
// the offset. With a track of 200, a thumb of 40 and an inset of 4 it starts at 24 and can travel
// 152, so an offset of 400 out of 800 gives 24 + 76 = 100.
TEST(LaneScrollGeometry, ThumbCenter)
{
    struct Case {
        LaneScrollGeometry geometry;
        // Without a track length the container height takes its place, which is why the case with
        // no track gives 176, the same as a track of 200.
        std::optional<double> track;
        double thumb;
        double inset;
        std::optional<double> expected;
    };
    // Geometry is offset, content height, container height. Content that fits, or overflows by
    // just half a pixel, has no thumb. Offsets of -50 and 900 are clamped to the ends, 24 and 176.
    // A thumb of 200 does not fit into the 192 between the insets and gives nothing, while one of
    // exactly 192 cannot move and stays centred at 100.
    const Case cases[] = {
        {{0, 100, 100.4}, 100.0, 10, 0, std::nullopt},
        {{0, 100.5, 100}, 100.0, 10, 0, std::nullopt},
        {{0, 1000, 200}, 200.0, 40, 4, 24.0},
        {{800, 1000, 200}, 200.0, 40, 4, 176.0},
        {{900, 1000, 200}, 200.0, 40, 4, 176.0},
        {{-50, 1000, 200}, 200.0, 40, 4, 24.0},
        {{400, 1000, 200}, 200.0, 40, 4, 100.0},
        {{0, 1000, 200}, 200.0, 200, 4, std::nullopt},
        {{0, 1000, 200}, 200.0, 192, 4, 100.0},
        {{800, 1000, 200}, std::nullopt, 40, 4, 176.0},
        {{800, 1000, 200}, 300.0, 40, 4, 276.0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            LaneScrollGeometry::thumbCenter(c.geometry, c.track, c.thumb, c.inset), c.expected)
            << c.geometry.contentOffsetY << "/" << c.geometry.contentHeight << "/"
            << c.geometry.containerHeight;
    }
}
