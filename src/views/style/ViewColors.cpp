/*
 * Turns a colour role and an appearance into a QColor, and builds the application's dark palette.
 * The values() table holds a dark and a light colour for each role, and color() picks one of them.
 * The overload with an opacity passes that result through withOpacity(), while shadowed() darkens
 * a colour and also serves the table itself. darkPalette() takes several of its entries from the
 * same table, so changing a role there can also change standard widgets.
 */
#include "views/style/ViewColors.h"

#include <algorithm>

namespace {

// Level and alpha run from 0 to 1.
QColor grey(double level, double alpha = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

QColor white(double alpha)
{
    return grey(1.0, alpha);
}
QColor black(double alpha)
{
    return grey(0.0, alpha);
}

// The dark colour comes first. values() fills this by position, so swapping the members would
// silently swap the appearances.
struct Pair {
    QColor dark;
    QColor light;
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new role without colours.
Pair values(NamedColor name)
{
    switch (name) {
    case NamedColor::windowBackground:
        return {grey(0.18), grey(0.98)};
    case NamedColor::platformWindowBackground:
        return {QColor(0x32, 0x32, 0x32), QColor(0xec, 0xec, 0xec)};
    case NamedColor::textBackground:
        return {QColor(0x1e, 0x1e, 0x1e), QColor(0xff, 0xff, 0xff)};
    case NamedColor::searchFieldFill:
        // Darkened by 8 percent: the dark level becomes 0.118 * 0.92, about 0.109, and the light
        // one 0.92.
        return {ViewColors::shadowed(grey(0.118), 0.08), ViewColors::shadowed(grey(1.0), 0.08)};
    case NamedColor::separator:
        return {white(0.1), black(0.1)};
    case NamedColor::primary:
        // The label tiers fade white on dark and black on light, with alpha falling from this tier
        // to the quaternary one.
        return {white(0.85), black(0.85)};
    case NamedColor::secondary:
        return {white(0.55), black(0.5)};
    case NamedColor::tertiary:
        return {white(0.25), black(0.26)};
    case NamedColor::quaternary:
        return {white(0.1), black(0.1)};
    case NamedColor::text:
        return {QColor(0xe8, 0xe8, 0xe8), QColor(0x1d, 0x1d, 0x1f)};
    case NamedColor::placeholderText:
        return {QColor(0x8c, 0x8c, 0x8c), QColor(0x8e, 0x8e, 0x93)};
    case NamedColor::accent:
        return {QColor(0x0a, 0x84, 0xff), QColor(0x00, 0x7a, 0xff)};
    case NamedColor::yellow:
        return {QColor(0xff, 0xd6, 0x0a), QColor(0xff, 0xcc, 0x00)};
    case NamedColor::red:
        return {QColor(0xff, 0x45, 0x3a), QColor(0xff, 0x3b, 0x30)};
    case NamedColor::green:
        return {QColor(0x32, 0xd7, 0x4b), QColor(0x28, 0xcd, 0x41)};
    case NamedColor::orange:
        return {QColor(0xff, 0x9f, 0x0a), QColor(0xff, 0x95, 0x00)};
    case NamedColor::sheetBackdrop:
        return {black(0.35), black(0.2)};
    }
    // Reached only by a value outside the enumerators handled above; magenta makes that easy to
    // spot.
    return {QColor(Qt::magenta), QColor(Qt::magenta)};
}

} // namespace

QColor ViewColors::color(NamedColor name, Appearance appearance)
{
    const Pair pair = values(name);
    return appearance == Appearance::dark ? pair.dark : pair.light;
}

// Multiplies the existing alpha, so fades compound: primary at 0.85 faded by 0.5 becomes 0.425,
// and fading again gives about 0.21. An opacity above 1 is clamped and cannot make a translucent
// colour more opaque.
QColor ViewColors::withOpacity(const QColor &color, double opacity)
{
    QColor result = color;
    result.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return result;
}

// A scoped enum does not convert to a number, so a second argument of type Appearance cannot land
// here by accident.
QColor ViewColors::color(NamedColor name, double opacity, Appearance appearance)
{
    return withOpacity(color(name, appearance), opacity);
}

// Scales each channel by what is left after the level: 0.08 keeps 0.92 of it, 0 changes nothing
// and 1 gives black. The result is an RGB colour whatever the input's colour model.
QColor ViewColors::shadowed(const QColor &color, double level)
{
    const double keep = 1.0 - std::clamp(level, 0.0, 1.0);
    const QColor rgb = color.toRgb();
    return QColor::fromRgbF(float(rgb.redF() * keep), float(rgb.greenF() * keep),
        float(rgb.blueF() * keep), rgb.alphaF());
}

QPalette ViewColors::darkPalette()
{
    const QColor window = color(NamedColor::windowBackground);
    const QColor text = color(NamedColor::text);
    const QColor dimmedText(0x80, 0x80, 0x80);
    // Selections keep a deeper blue than the accent, so that white text stays readable on them.
    const QColor selection(0x1a, 0x62, 0xd0);

    // This constructor derives a full set of roles from one colour, so roles not set below still
    // get a related value.
    QPalette palette(window);
    // Without a group argument setColor() writes the active, inactive and disabled groups alike.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, color(NamedColor::textBackground));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, color(NamedColor::placeholderText));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, color(NamedColor::red));
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x44));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
    palette.setColor(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    palette.setColor(QPalette::Highlight, selection);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x4d, 0xa3, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xbf, 0x5a, 0xf2));
    // Must come after the general settings above, which would otherwise overwrite the disabled
    // group with the normal text colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmedText);
    // Replaces the blue selection with grey in disabled widgets, matching their dimmed text.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x4a, 0x4a));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, dimmedText);
    return palette;
}
