#pragma once

#include "model/LogCellTypography.h"

#include <QFont>

// The tracking and horizontal glyph scale a typography preset gives a text: the rows and the
// detail drawer set their texts through it, so both widen the tuned face alike.
struct LogCellTypographyAppearanceModifier {
    // Extra space after each glyph, in logical pixels.
    double tracking = 0;
    // Horizontal scale of the drawn glyphs; 1 draws them unscaled.
    double horizontalScale = 1;

    bool operator==(const LogCellTypographyAppearanceModifier &) const = default;

    // The modifier of `style` under `preset`: 1 % of the style's scaled size as tracking and
    // the preset's glyph scale, both only for the tuned preset.
    static LogCellTypographyAppearanceModifier forStyle(
        LogCellTypographyPreset preset, LogTextStyle style, double textSizeScale);

    // `font` with the tracking as absolute letter spacing and the scale as its stretch.
    QFont applied(QFont font) const;
};
