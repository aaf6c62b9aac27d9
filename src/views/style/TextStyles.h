#pragma once

#include <QFont>

#include <array>
#include <optional>

// The text styles the views set their texts in. Sizes are logical pixels, like the rows' fonts.
enum class TextStyle { title, title2, title3, headline, body, subheadline, caption, caption2 };

inline constexpr std::array allTextStyles{TextStyle::title, TextStyle::title2, TextStyle::title3,
    TextStyle::headline, TextStyle::body, TextStyle::subheadline, TextStyle::caption,
    TextStyle::caption2};

enum class FontWeight { regular, medium, semibold, bold };

struct TextStyleSpec {
    double size = 0;
    FontWeight weight = FontWeight::regular;

    bool operator==(const TextStyleSpec &) const = default;
};

namespace TextStyles {

TextStyleSpec spec(TextStyle style);

QFont::Weight qtWeight(FontWeight weight);

// The system's user-interface font in `style`; `weight` replaces the style's own weight.
QFont font(TextStyle style, std::optional<FontWeight> weight = std::nullopt);
// The system's user-interface font at `size` logical pixels.
QFont systemFont(double size, FontWeight weight = FontWeight::regular);

} // namespace TextStyles
