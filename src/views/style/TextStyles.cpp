/*
 * Builds the views' fonts: a style gives a size and a weight, and systemFont() applies them to the
 * system's interface font. The log cells' typography supplies some of the sizes and also sets the
 * size on the font.
 */
#include "views/style/TextStyles.h"

#include "model/LogCellTypography.h"

#include <QFontDatabase>

TextStyleSpec TextStyles::spec(TextStyle style)
{
    // Body and the captions are the sizes the rows are set in, so the two never drift apart.
    switch (style) {
    case TextStyle::title:
        return {22, FontWeight::regular};
    case TextStyle::title2:
        return {17, FontWeight::regular};
    case TextStyle::title3:
        return {15, FontWeight::regular};
    case TextStyle::headline:
        // Headline differs from body only in its weight.
        return {LogCellTypography::preferredPointSize(LogTextStyle::Body), FontWeight::bold};
    case TextStyle::body:
        return {LogCellTypography::preferredPointSize(LogTextStyle::Body), FontWeight::regular};
    case TextStyle::subheadline:
        return {11, FontWeight::regular};
    case TextStyle::caption:
        return {LogCellTypography::preferredPointSize(LogTextStyle::Caption), FontWeight::regular};
    case TextStyle::caption2:
        return {LogCellTypography::preferredPointSize(LogTextStyle::Caption2), FontWeight::regular};
    }
    // Every style returns above, so this is reached only by a value outside the enum. With no
    // default case, a compiler can warn when a new style is left out.
    return {13, FontWeight::regular};
}

QFont::Weight TextStyles::qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    }
    return QFont::Normal;
}

QFont TextStyles::systemFont(double size, FontWeight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The size is in logical pixels, so it goes through this helper and not through QFont's point
    // size.
    LogCellTypography::setLogicalPixelSize(font, size);
    font.setWeight(qtWeight(weight));
    return font;
}

QFont TextStyles::font(TextStyle style, std::optional<FontWeight> weight)
{
    const TextStyleSpec s = spec(style);
    // The override replaces the weight alone: caption with semibold keeps caption's size.
    return systemFont(s.size, weight.value_or(s.weight));
}
