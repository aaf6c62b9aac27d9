/*
 * Turns a stored colour hex, a list of log levels or a state flag into the names, swatches, grid
 * shapes and outlines that the controls show. The functions keep no state, so a caller has to ask
 * again after its value changes. The swatch list and the accessible name both use
 * nearestLaneColorPreset, so for one hex they agree on the preset.
 */
#include "views/editing/LaneEditChromeModel.h"

#include "views/style/ViewColors.h"

namespace LaneEditChrome {

QString presetDisplayName(LaneColorPreset preset)
{
    QString name = rawValue(preset);
    bool wordStart = true;
    // The flag is updated after each character, so a letter is raised only at the start or right
    // after a space: "ab cd" becomes "Ab Cd".
    for (QChar &c : name) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return name;
}

QString levelMessageType(LogLevel level)
{
    // The entries' message types are the display names.
    return logLevelDisplayName(level);
}

QString timestampFormatDisplayName(TimestampFormat format)
{
    switch (format) {
    case TimestampFormat::None:
        return QStringLiteral("None");
    case TimestampFormat::Time:
        return QStringLiteral("Time");
    case TimestampFormat::DateTime:
        return QStringLiteral("Date & Time");
    }
    // Reached only by a value that matches no case above.
    return {};
}

QList<PresetSwatch> presetSwatches(const QString &colorHex)
{
    const LaneColorPreset current = nearestLaneColorPreset(colorHex);
    QList<PresetSwatch> swatches;
    for (const LaneColorPreset preset : allLaneColorPresets())
        swatches.append(
            {preset, presetDisplayName(preset), laneColorHex(preset), preset == current});
    return swatches;
}

QColor colorSwatchFill(const QString &colorHex)
{
    return colorFromHex(colorHex);
}

QString colorFieldAccessibleName(const QString &colorHex)
{
    return QStringLiteral("Lane color, ") + presetDisplayName(nearestLaneColorPreset(colorHex));
}

QList<LogLevel> toggledLogLevels(const QList<LogLevel> &levels, LogLevel level)
{
    QList<LogLevel> result = levels;
    // With duplicates, pressing A on [A, B, A] gives [B]; pressing it again gives [B, A].
    if (result.contains(level))
        result.removeAll(level);
    else
        result.append(level);
    return result;
}

LevelGridShape levelGridShape(bool compact)
{
    // The values are columns, spacing and icon size, in that order.
    return compact ? LevelGridShape{6, 4, 11} : LevelGridShape{3, 6, 12};
}

SelectableCellLook selectableCellLook(bool selected)
{
    if (selected)
        return {QColor::fromRgbF(1, 1, 1, 0.18f), QColor::fromRgbF(1, 1, 1, 0.55f), 1.5};
    return {ViewColors::color(NamedColor::primary, 0.05),
        ViewColors::color(NamedColor::separator, 0.55), 1};
}

InsetOutline insetFieldOutline(bool active)
{
    // Strokes and widths match those in selectableCellLook; changing one alone makes fields and
    // cells differ.
    if (active)
        return {QColor::fromRgbF(1, 1, 1, 0.55f), 1.5};
    return {ViewColors::color(NamedColor::separator, 0.55), 1};
}

} // namespace LaneEditChrome
