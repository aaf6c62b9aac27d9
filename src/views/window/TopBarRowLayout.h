#pragma once

#include "views/style/TextStyles.h"

#include <QString>

#include <optional>
#include <span>

// The geometry of the top bar's row: what each item needs, which items the available width
// keeps, and where they go. The check that decides what is shown and the placement use the same
// gaps, so an item the check keeps always fits.
namespace TopBarRowLayout {

inline constexpr double rowHeight = 22;
inline constexpr double spacing = 12;
inline constexpr double setupButtonWidth = 34;
inline constexpr double measuringFontSize = 10;

// The ceiling of `text`'s width in the system font of size 10 and `weight`.
double pillTextWidth(const QString &text, FontWeight weight);
// 0 for no widths; else their sum and one gap of `spacing` between each two.
double pillRowWidth(std::span<const double> widths);

// What the items need; the actions once with Clear all's text and once with its icon only.
struct ItemWidths {
    double setupButton = setupButtonWidth;
    double name = 0;
    double sourcePill = 0;
    double baseFilterPill = 0;
    double actions = 0;
    double compactActions = 0;
    bool operator==(const ItemWidths &) const = default;
};

// Widths measured from the texts the row shows; `archive` windows show Follow in place of Pause
// and Play.
ItemWidths measure(const QString &sourceLabel, const QString &nameDraft, bool archive);

// Parts of the measured widths, for the widgets that draw them.
double sourcePillTitleSectionWidth();
double clearAllWidth(bool full);

struct Flags {
    bool showSetupButton = true;
    bool showName = true;
    bool fullActions = true;
    bool operator==(const Flags &) const = default;
};

// Hides the session name first, then the setup button, and only then shortens Clear all.
Flags flags(const ItemWidths &widths, double available);

// Horizontal extents in the row, from its leading edge.
struct Span {
    double x = 0;
    double width = 0;
    double end() const { return x + width; }
    bool operator==(const Span &) const = default;
};

struct Frames {
    Flags flags;
    std::optional<Span> setupButton;
    std::optional<Span> name;
    Span sourcePill;
    // Takes the room the others leave (at least its measured width): the spacer before the
    // actions is then empty, and the actions end at the row's trailing edge when it fits.
    Span baseFilterPill;
    Span actions;
    bool operator==(const Frames &) const = default;
};

Frames layout(const ItemWidths &widths, double available);

} // namespace TopBarRowLayout
