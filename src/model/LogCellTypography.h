#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

// The font families a lane row can be drawn with; the settings read the chosen one from the
// defaults key "logCellTypographyPreset".
enum class LogCellTypographyPreset {
    SystemMonospaced,
    JetBrainsMono,
    IbmPlexMono,
    GoogleSansCode,
    GoogleSansCodeTuned,
    DmSans,
    SourceSans3,
};

inline constexpr std::array<LogCellTypographyPreset, 7> allLogCellTypographyPresets{
    LogCellTypographyPreset::SystemMonospaced, LogCellTypographyPreset::JetBrainsMono,
    LogCellTypographyPreset::IbmPlexMono, LogCellTypographyPreset::GoogleSansCode,
    LogCellTypographyPreset::GoogleSansCodeTuned, LogCellTypographyPreset::DmSans,
    LogCellTypographyPreset::SourceSans3};

// "systemMonospaced", "jetBrainsMono", "ibmPlexMono", "googleSansCode", "googleSansCodeTuned",
// "dmSans", "sourceSans3".
QString rawValue(LogCellTypographyPreset preset);
std::optional<LogCellTypographyPreset> logCellTypographyPresetFromRawValue(QStringView text);

// Text styles of the rows and the detail drawer, with sizes in logical pixels.
enum class LogTextStyle { Body, Caption, Caption2 };
enum class LogFontWeight { Light, Regular, SemiBold };

// A font described without touching the font system, so the choice rules can be checked
// without a display. `faceName` is set for Face only; `weight` is the weight to apply (for a
// face it picks the static file of that weight when one is bundled).
struct LogCellFontSpec {
    enum class Family { SystemMonospaced, SystemDefault, Face };

    Family family = Family::SystemMonospaced;
    QString faceName;
    double size = 0;
    std::optional<LogFontWeight> weight;
    // The weight-axis value of the tuned preset (300 or 600); the static face of that weight
    // stands in for the variable axis.
    std::optional<int> weightAxis;
    double glyphScale = 1.0;

    bool operator==(const LogCellFontSpec &) const = default;
};

namespace LogCellTypography {

// The regular face's PostScript name; nothing for the system font.
std::optional<QString> postScriptName(LogCellTypographyPreset preset);
double glyphScale(LogCellTypographyPreset preset);
// Letter tracking in logical pixels: 0.01 of the style's size for the tuned preset (times the
// text-size factor when `scaled`, as the rows do; the detail drawer passes false), else 0.
double tracking(
    LogCellTypographyPreset preset, LogTextStyle style, bool scaled, double textSizeScale);

double preferredPointSize(LogTextStyle style);
// Sizes throughout are logical pixels, fractions kept.
void setLogicalPixelSize(QFont &font, double logicalPixels);

// Whether a bundled face (by PostScript name) can be loaded at a size.
using FaceAvailability = std::function<bool(QStringView faceName, double size)>;

// The choice rules: tuned preset, system font, semibold faces with their fallback, other faces.
LogCellFontSpec fontSpec(LogTextStyle style, std::optional<LogFontWeight> weight, bool scaled,
    LogCellTypographyPreset preset, const FaceAvailability &available, double textSizeScale);
LogCellFontSpec metaFontSpec(
    LogCellTypographyPreset preset, const FaceAvailability &available, double textSizeScale);
LogCellFontSpec bodyFontSpec(
    LogCellTypographyPreset preset, const FaceAvailability &available, double textSizeScale);
LogCellFontSpec labelFontSpec(
    LogCellTypographyPreset preset, const FaceAvailability &available, double textSizeScale);

// The fonts themselves, with the bundled faces as registered and the given text-size factor
// (0.9, 1.0 or 1.15, as the settings read it). The glyph scale is applied as the font's
// stretch; tracking is left to the caller (it differs between rows and the drawer).
QFont font(LogTextStyle style, std::optional<LogFontWeight> weight, bool scaled,
    LogCellTypographyPreset preset, double textSizeScale);
QFont tunedVariableFont(LogTextStyle style, bool scaled, int weightAxisValue, double textSizeScale);
QFont metaFont(LogCellTypographyPreset preset, double textSizeScale);
QFont bodyFont(LogCellTypographyPreset preset, double textSizeScale);
QFont labelFont(LogCellTypographyPreset preset, double textSizeScale);
QFont toQFont(const LogCellFontSpec &spec);

// Whether the bundled face of that PostScript name was registered.
bool isBundledFaceLoadable(QStringView faceName, double size = 0);

// Registers the bundled font files with the font system for this process. Runs once; later
// calls do nothing. Needs the Qt GUI application object.
void registerBundledFonts();

struct FontRegistration {
    QStringList loaded; // resource names, e.g. "GoogleSansCode-SemiBold"
    QStringList missing; // not bundled, or refused by the font system
};
// What the registration could load; empty before registerBundledFonts ran.
const FontRegistration &bundledFontRegistration();

} // namespace LogCellTypography

// The scroll position of a lane's list, for its scroll strip.
struct LaneScrollGeometry {
    double contentOffsetY = 0;
    double contentHeight = 0;
    double containerHeight = 0;

    bool operator==(const LaneScrollGeometry &) const = default;

    // Centre of the thumb along a track (the container when no track length is given), or
    // nothing when the content fits or the thumb does not.
    static std::optional<double> thumbCenter(const LaneScrollGeometry &geometry,
        std::optional<double> trackLength, double thumbLength, double endInset);
};
