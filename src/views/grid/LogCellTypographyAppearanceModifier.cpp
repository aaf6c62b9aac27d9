#include "views/grid/LogCellTypographyAppearanceModifier.h"

#include <QtMath>

LogCellTypographyAppearanceModifier LogCellTypographyAppearanceModifier::forStyle(
    LogCellTypographyPreset preset, LogTextStyle style, double textSizeScale)
{
    return {LogCellTypography::tracking(preset, style, true, textSizeScale),
        LogCellTypography::glyphScale(preset)};
}

QFont LogCellTypographyAppearanceModifier::applied(QFont font) const
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    // Qt scales glyphs horizontally in whole percent, which is what the presets use.
    if (horizontalScale != 1.0)
        font.setStretch(qRound(horizontalScale * 100));
    return font;
}
