#pragma once

#include <QColor>
#include <QPalette>

#include <array>

// The windows are always dark; the light values stay so that what depends on the appearance
// can be checked both ways.
enum class Appearance { dark, light };

// The colours the views draw with, by role. Label tiers and the separator are translucent, as
// the views lay them over the chrome grey or the text background and then fade them further.
enum class NamedColor {
    windowBackground, // the log window's chrome grey
    platformWindowBackground, // cards and panels that sit on the chrome
    textBackground, // lane columns, lists, text fields
    searchFieldFill, // a lane's search bar
    separator,
    primary, // labels: primary, secondary, tertiary, quaternary tiers
    secondary,
    tertiary,
    quaternary,
    text, // opaque text, as editable fields draw it
    placeholderText,
    accent,
    yellow,
    red,
    green,
    orange,
    sheetBackdrop, // dims a window's content under its sheets
};

inline constexpr std::array allNamedColors{NamedColor::windowBackground,
    NamedColor::platformWindowBackground, NamedColor::textBackground, NamedColor::searchFieldFill,
    NamedColor::separator, NamedColor::primary, NamedColor::secondary, NamedColor::tertiary,
    NamedColor::quaternary, NamedColor::text, NamedColor::placeholderText, NamedColor::accent,
    NamedColor::yellow, NamedColor::red, NamedColor::green, NamedColor::orange,
    NamedColor::sheetBackdrop};

namespace ViewColors {

QColor color(NamedColor name, Appearance appearance = Appearance::dark);

// `color` with its alpha multiplied by `opacity` (clamped to 0...1), as the views fade a colour.
QColor withOpacity(const QColor &color, double opacity);
QColor color(NamedColor name, double opacity, Appearance appearance = Appearance::dark);

// `color` mixed `level` (0...1) of the way towards black; alpha unchanged.
QColor shadowed(const QColor &color, double level);

// The fixed dark palette of the Fusion style, for every window whatever the desktop's theme.
QPalette darkPalette();

} // namespace ViewColors
