/*
 * Turns a typography preset, a text style and a text scale into a QFont in two steps. fontSpec and
 * its meta, body and label variants first choose a font description, asking a callback whether a
 * face is available; toQFont then maps that description to a registered font file or a system
 * font. Both steps of the real font path depend on the table registerBundledFonts fills: until it
 * has run, no bundled face counts as loadable and the presets fall back to system fonts. The last
 * function is separate and places a lane's scroll thumb.
 */
#include "model/LogCellTypography.h"

#include <QFontDatabase>
#include <QHash>

#include <algorithm>
#include <mutex>

namespace {

// Indexed by the enum's numeric value, so the order must follow the enum. The same texts are what
// the reverse lookup accepts.
constexpr std::array<const char *, 7> presetNames = {
    "systemMonospaced",
    "jetBrainsMono",
    "ibmPlexMono",
    "googleSansCode",
    "googleSansCodeTuned",
    "dmSans",
    "sourceSans3",
};

// One bundled file: its resource name (":/fonts/<name>.ttf") and nominal weight.
struct BundledFile {
    const char *resource;
    int weight;
};

// A face by PostScript name, with the static files of each weight that stand in for it.
struct BundledFace {
    const char *postScriptName;
    // The first slot is the face's own file and must stay filled: its weight is the face's
    // default, and registration finds the face by its resource name.
    std::array<BundledFile, 3> files; // unused slots have a null resource
};

// JetBrains Mono and IBM Plex Mono carry semi-bold as a face of its own, so their regular face has
// no 600 file. The last three faces hold 400, 300 and 600 together.
constexpr std::array<BundledFace, 7> bundledFaces = {{
    {"JetBrainsMono-Regular", {{{"JetBrainsMono-Regular", 400}, {nullptr, 0}, {nullptr, 0}}}},
    {"JetBrainsMono-SemiBold", {{{"JetBrainsMono-SemiBold", 600}, {nullptr, 0}, {nullptr, 0}}}},
    {"IBMPlexMono-Regular", {{{"IBMPlexMono-Regular", 400}, {nullptr, 0}, {nullptr, 0}}}},
    {"IBMPlexMono-SemiBold", {{{"IBMPlexMono-SemiBold", 600}, {nullptr, 0}, {nullptr, 0}}}},
    {"GoogleSansCode-Regular",
        {{{"GoogleSansCode", 400}, {"GoogleSansCode-Light", 300},
            {"GoogleSansCode-SemiBold", 600}}}},
    {"DMSans-9ptRegular", {{{"DMSans", 400}, {"DMSans-Light", 300}, {"DMSans-SemiBold", 600}}}},
    {"SourceSans3-Roman",
        {{{"SourceSans3", 400}, {"SourceSans3-Light", 300}, {"SourceSans3-SemiBold", 600}}}},
}};

// The font-file names the presets list; each stands for its file and its weight companions.
constexpr std::array<const char *, 7> presetFontFiles = {
    "JetBrainsMono-Regular",
    "JetBrainsMono-SemiBold",
    "IBMPlexMono-Regular",
    "IBMPlexMono-SemiBold",
    "GoogleSansCode",
    "DMSans",
    "SourceSans3",
};

struct Registered {
    // The family name Qt reports for the loaded file, which need not match the resource name.
    QString family;
    int weight = 400;
};

// Written by registerBundledFonts alone and read by the lookups below.
struct RegistrationState {
    // Keyed by resource name without path or extension.
    QHash<QString, Registered> byResource;
    LogCellTypography::FontRegistration report;
};

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals.
RegistrationState &registrationState()
{
    static RegistrationState state;
    return state;
}

const BundledFace *bundledFace(QStringView postScriptName)
{
    for (const BundledFace &face : bundledFaces) {
        if (postScriptName == QLatin1StringView(face.postScriptName))
            return &face;
    }
    return nullptr;
}

int weightValue(LogFontWeight weight)
{
    switch (weight) {
    case LogFontWeight::Light:
        return 300;
    case LogFontWeight::Regular:
        return 400;
    case LogFontWeight::SemiBold:
        return 600;
    }
    return 400;
}

// Matches the weight exactly and does not look for a near one. Null means either that the face has
// no file of that weight or that the file did not load. The pointer leads into the hash, so it
// must not be kept across an insert.
const Registered *registeredFile(const BundledFace &face, int weight)
{
    const auto &byResource = registrationState().byResource;
    for (const BundledFile &file : face.files) {
        if (file.resource && file.weight == weight) {
            auto it = byResource.constFind(QLatin1StringView(file.resource));
            return it == byResource.constEnd() ? nullptr : &*it;
        }
    }
    return nullptr;
}

// "Regular" here means the first slot, which for the semi-bold faces is weight 600.
const Registered *registeredRegular(const BundledFace &face)
{
    return registeredFile(face, face.files[0].weight);
}

// Decides which system font stands in when a preset's face is unavailable: fixed-width or
// proportional.
bool usesMonospacedDesign(LogCellTypographyPreset preset)
{
    return preset != LogCellTypographyPreset::DmSans
        && preset != LogCellTypographyPreset::SourceSans3;
}

LogCellFontSpec systemSpec(
    LogCellFontSpec::Family family, double size, std::optional<LogFontWeight> weight)
{
    LogCellFontSpec spec;
    spec.family = family;
    spec.size = size;
    spec.weight = weight.value_or(LogFontWeight::Regular);
    return spec;
}

} // namespace

QString rawValue(LogCellTypographyPreset preset)
{
    return QString::fromLatin1(presetNames[std::size_t(preset)]);
}

std::optional<LogCellTypographyPreset> logCellTypographyPresetFromRawValue(QStringView text)
{
    for (LogCellTypographyPreset preset : allLogCellTypographyPresets) {
        if (text == rawValue(preset))
            return preset;
    }
    return std::nullopt;
}

namespace LogCellTypography {

// Both Google Sans Code presets share one face; they differ in weight, glyph scale and tracking.
// fontSpec dereferences this result, so a new preset that reaches its common path needs a name
// here.
std::optional<QString> postScriptName(LogCellTypographyPreset preset)
{
    switch (preset) {
    case LogCellTypographyPreset::SystemMonospaced:
        return std::nullopt;
    case LogCellTypographyPreset::JetBrainsMono:
        return QStringLiteral("JetBrainsMono-Regular");
    case LogCellTypographyPreset::IbmPlexMono:
        return QStringLiteral("IBMPlexMono-Regular");
    case LogCellTypographyPreset::GoogleSansCode:
    case LogCellTypographyPreset::GoogleSansCodeTuned:
        return QStringLiteral("GoogleSansCode-Regular");
    case LogCellTypographyPreset::DmSans:
        return QStringLiteral("DMSans-9ptRegular");
    case LogCellTypographyPreset::SourceSans3:
        return QStringLiteral("SourceSans3-Roman");
    }
    return std::nullopt;
}

double glyphScale(LogCellTypographyPreset preset)
{
    return preset == LogCellTypographyPreset::GoogleSansCodeTuned ? 1.01 : 1.0;
}

double tracking(
    LogCellTypographyPreset preset, LogTextStyle style, bool scaled, double textSizeScale)
{
    if (preset != LogCellTypographyPreset::GoogleSansCodeTuned)
        return 0;
    // One hundredth of the font size: a caption at scale 1.5 gets 0.01 * 10 * 1.5 = 0.15. Pass the
    // same `scaled` value as for the font, or the spacing will not follow its size.
    return 0.01 * preferredPointSize(style) * (scaled ? textSizeScale : 1.0);
}

// 13 pixels become 9.75 points and 10 become 7.5. The size must be above zero, as Qt rejects other
// point sizes.
void setLogicalPixelSize(QFont &font, double logicalPixels)
{
    // Qt's point sizes assume 96 logical dots per inch; setPixelSize would round to whole pixels.
    font.setPointSizeF(logicalPixels * 72.0 / 96.0);
}

double preferredPointSize(LogTextStyle style)
{
    // The platform's preferred sizes of its text styles, in logical pixels.
    switch (style) {
    case LogTextStyle::Caption:
    case LogTextStyle::Caption2:
        return 10;
    case LogTextStyle::Body:
        return 13;
    }
    return 13;
}

LogCellFontSpec fontSpec(LogTextStyle style, std::optional<LogFontWeight> weight, bool scaled,
    LogCellTypographyPreset preset, const FaceAvailability &available, double textSizeScale)
{
    // A caption at scale 1.2 is 12 when scaled and stays 10 when not.
    const double size = preferredPointSize(style) * (scaled ? textSizeScale : 1.0);
    using Family = LogCellFontSpec::Family;

    switch (preset) {
    case LogCellTypographyPreset::GoogleSansCodeTuned: {
        const QString face = QStringLiteral("GoogleSansCode-Regular");
        // The fallback drops the requested weight and uses Regular, even for semi-bold.
        if (!available(face, size))
            return systemSpec(Family::SystemMonospaced, size, LogFontWeight::Regular);
        LogCellFontSpec spec;
        spec.family = Family::Face;
        spec.faceName = face;
        spec.size = size;
        // This preset sets the axis instead of the weight. Anything but SemiBold, an explicit
        // Regular included, gives 300.
        spec.weightAxis = weight == LogFontWeight::SemiBold ? 600 : 300;
        spec.glyphScale = glyphScale(preset);
        return spec;
    }
    case LogCellTypographyPreset::SystemMonospaced:
        return systemSpec(Family::SystemMonospaced, size, weight);
    case LogCellTypographyPreset::JetBrainsMono:
    case LogCellTypographyPreset::IbmPlexMono:
        // Semi-bold switches to the separate face, which is already 600, so no weight is set on
        // the spec. Other weights leave the switch and take the common path with the regular face.
        if (weight == LogFontWeight::SemiBold) {
            const QString face = preset == LogCellTypographyPreset::JetBrainsMono
                ? QStringLiteral("JetBrainsMono-SemiBold")
                : QStringLiteral("IBMPlexMono-SemiBold");
            if (!available(face, size))
                return systemSpec(Family::SystemMonospaced, size, LogFontWeight::Regular);
            LogCellFontSpec spec;
            spec.family = Family::Face;
            spec.faceName = face;
            spec.size = size;
            return spec;
        }
        break;
    default:
        break;
    }

    // The dereference holds because SystemMonospaced, the one preset without a face name, has
    // already returned.
    const QString face = *postScriptName(preset);
    if (!available(face, size)) {
        // Unlike the two fallbacks above, this one passes the requested weight on to the system
        // font.
        return systemSpec(
            usesMonospacedDesign(preset) ? Family::SystemMonospaced : Family::SystemDefault, size,
            weight);
    }
    LogCellFontSpec spec;
    spec.family = Family::Face;
    spec.faceName = face;
    spec.size = size;
    spec.weight = weight;
    return spec;
}

LogCellFontSpec metaFontSpec(
    LogCellTypographyPreset preset, const FaceAvailability &available, double textSizeScale)
{
    std::optional<LogFontWeight> weight;
    // JetBrains Mono and IBM Plex Mono have no 300 file, and the tuned preset picks 300 when no
    // weight is given, so neither needs Light here.
    if (preset == LogCellTypographyPreset::SystemMonospaced
        || preset == LogCellTypographyPreset::DmSans
        || preset == LogCellTypographyPreset::SourceSans3)
        weight = LogFontWeight::Light;
    return fontSpec(LogTextStyle::Caption2, weight, true, preset, available, textSizeScale);
}

LogCellFontSpec bodyFontSpec(
    LogCellTypographyPreset preset, const FaceAvailability &available, double textSizeScale)
{
    return fontSpec(LogTextStyle::Caption, std::nullopt, true, preset, available, textSizeScale);
}

LogCellFontSpec labelFontSpec(
    LogCellTypographyPreset preset, const FaceAvailability &available, double textSizeScale)
{
    // Passing false for `scaled` keeps labels at 10 logical pixels whatever textSizeScale is.
    return fontSpec(
        LogTextStyle::Caption, LogFontWeight::SemiBold, false, preset, available, textSizeScale);
}

// The size is ignored; the parameter is there so the function can serve as the availability
// callback. Only the face's first file is checked, so a missing companion weight is left for
// toQFont to handle.
bool isBundledFaceLoadable(QStringView faceName, double)
{
    const BundledFace *face = bundledFace(faceName);
    if (!face)
        return false;
    const Registered *file = registeredRegular(*face);
    return file && QFontDatabase::hasFamily(file->family);
}

QFont toQFont(const LogCellFontSpec &spec)
{
    QFont font;
    switch (spec.family) {
    case LogCellFontSpec::Family::SystemMonospaced:
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
        break;
    case LogCellFontSpec::Family::SystemDefault:
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        break;
    case LogCellFontSpec::Family::Face: {
        const BundledFace *face = bundledFace(spec.faceName);
        const Registered *regular = face ? registeredRegular(*face) : nullptr;
        // The axis value goes first, then the requested weight, then the face's own. The tuned
        // preset with SemiBold wants 600 and so finds the GoogleSansCode-SemiBold file.
        const int wanted = spec.weightAxis ? *spec.weightAxis
            : spec.weight                  ? weightValue(*spec.weight)
                                           : (face ? face->files[0].weight : 400);
        const Registered *file = face ? registeredFile(*face, wanted) : nullptr;
        if (file) {
            font = QFont(file->family);
            font.setWeight(QFont::Weight(file->weight));
        } else if (regular) {
            // No static file of that weight: the regular face, with the weight applied when
            // one was asked for (the tuned preset keeps the plain face).
            font = QFont(regular->family);
            // JetBrains Mono asked for Light gets the regular family with weight 300 set. An axis
            // value without a file, such as 450, gives plain 400.
            font.setWeight(QFont::Weight(
                spec.weight && !spec.weightAxis ? weightValue(*spec.weight) : regular->weight));
        } else {
            // Covers an unknown face name as well as a face whose files did not load.
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        }
        break;
    }
    }
    // Skipped for faces, whose branches set their own weight; setting it here would undo the
    // choice of file.
    if (spec.family != LogCellFontSpec::Family::Face)
        font.setWeight(QFont::Weight(weightValue(spec.weight.value_or(LogFontWeight::Regular))));
    // Size and stretch come last because the branches above replace the whole font object.
    setLogicalPixelSize(font, spec.size);
    // Qt takes the stretch as a whole percentage, so 1.01 becomes 101.
    if (spec.glyphScale != 1.0)
        font.setStretch(qRound(spec.glyphScale * 100));
    return font;
}

QFont font(LogTextStyle style, std::optional<LogFontWeight> weight, bool scaled,
    LogCellTypographyPreset preset, double textSizeScale)
{
    return toQFont(fontSpec(style, weight, scaled, preset, isBundledFaceLoadable, textSizeScale));
}

QFont tunedVariableFont(LogTextStyle style, bool scaled, int weightAxisValue, double textSizeScale)
{
    LogCellFontSpec spec = fontSpec(style, std::nullopt, scaled,
        LogCellTypographyPreset::GoogleSansCodeTuned, isBundledFaceLoadable, textSizeScale);
    // The axis is replaced only when the bundled face was chosen; a system fallback keeps its
    // regular weight. Just 300, 400 and 600 have files, so 500 looks the same as 400.
    if (spec.family == LogCellFontSpec::Family::Face)
        spec.weightAxis = weightAxisValue;
    return toQFont(spec);
}

QFont metaFont(LogCellTypographyPreset preset, double textSizeScale)
{
    return toQFont(metaFontSpec(preset, isBundledFaceLoadable, textSizeScale));
}

QFont bodyFont(LogCellTypographyPreset preset, double textSizeScale)
{
    return toQFont(bodyFontSpec(preset, isBundledFaceLoadable, textSizeScale));
}

QFont labelFont(LogCellTypographyPreset preset, double textSizeScale)
{
    return toQFont(labelFontSpec(preset, isBundledFaceLoadable, textSizeScale));
}

// Call it once the QGuiApplication exists, which Qt's font database needs, and before the first
// font is requested, or that font will be a system fallback.
void registerBundledFonts()
{
    static std::once_flag once;
    // Further calls do nothing, and a concurrent one waits until the first has finished.
    std::call_once(once, [] {
        RegistrationState &state = registrationState();
        // Each listed file finds its face by the first slot and brings that face's companions
        // along: "DMSans" adds DMSans, DMSans-Light and DMSans-SemiBold. Names already in the list
        // are not added twice.
        QStringList resources;
        for (const char *fileName : presetFontFiles) {
            for (const BundledFace &face : bundledFaces) {
                if (qstrcmp(face.files[0].resource, fileName) != 0)
                    continue;
                for (const BundledFile &file : face.files) {
                    if (file.resource && !resources.contains(QLatin1StringView(file.resource)))
                        resources << QString::fromLatin1(file.resource);
                }
            }
        }
        for (const QString &resource : resources) {
            const int id
                = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(resource));
            const QStringList families
                = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            // A file that cannot be loaded, or yields no family, is reported and skipped while the
            // rest still load.
            if (families.isEmpty()) {
                state.report.missing << resource;
                continue;
            }
            // The list carries names only, so the nominal weight is looked up in the face table
            // again.
            int weight = 400;
            for (const BundledFace &face : bundledFaces) {
                for (const BundledFile &file : face.files) {
                    if (file.resource && resource == QLatin1StringView(file.resource))
                        weight = file.weight;
                }
            }
            state.byResource.insert(resource, {families.first(), weight});
            state.report.loaded << resource;
        }
    });
}

// Refers to the live report, which is empty until registration has run.
const FontRegistration &bundledFontRegistration()
{
    return registrationState().report;
}

} // namespace LogCellTypography

// Gives the thumb's centre along the track, or nothing when no thumb should show. With content
// 1000, container 200, thumb 40, inset 2 and offset 400, the centre may run from 22 to 178; the
// fraction is 400 / 800 = 0.5, so the result is 100.
std::optional<double> LaneScrollGeometry::thumbCenter(const LaneScrollGeometry &geometry,
    std::optional<double> trackLength, double thumbLength, double endInset)
{
    // The half-pixel margin keeps rounding differences in layout from showing a thumb for content
    // that fits.
    if (geometry.contentHeight <= geometry.containerHeight + 0.5)
        return std::nullopt;
    const double scrollable = geometry.contentHeight - geometry.containerHeight;
    if (scrollable <= 0)
        return std::nullopt;
    const double track = trackLength.value_or(geometry.containerHeight);
    // The thumb and both insets must fit. At exactly equal lengths `lo` equals `hi`, and the thumb
    // has a single position.
    if (2 * endInset + thumbLength > track)
        return std::nullopt;
    const double lo = thumbLength / 2 + endInset;
    const double hi = track - endInset - thumbLength / 2;
    // Clamping holds the thumb at the end of its run when the offset overshoots the content, as
    // with a negative offset.
    const double fraction = std::clamp(geometry.contentOffsetY / scrollable, 0.0, 1.0);
    return lo + (hi - lo) * fraction;
}
