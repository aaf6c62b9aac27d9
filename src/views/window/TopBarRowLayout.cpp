#include "views/window/TopBarRowLayout.h"

#include "views/style/LaneChrome.h"

#include <QFontMetricsF>

#include <array>
#include <cmath>
#include <numeric>

namespace TopBarRowLayout {

namespace {

// Icon 11 and spacing 5 between paddings of 10 in the title section of a sectioned pill.
constexpr double titleSectionExtra = 36;
constexpr double sliceDivider = 1;
// Paddings of 10 and 2 more on the trailing side around the detail text.
constexpr double detailSectionExtra = 22;
// The detail section of the Base Filter pill is at least 56 wide.
constexpr double baseFilterDetailMinimum = 56;
// Pause and Play (31 each, spacing 6, then 6 before Clear all), or Follow (22 square and 6).
constexpr double liveActionsLeading = 74;
constexpr double archiveActionsLeading = 28;
// Clear all: padding 10, icon 12, spacing 5 and the text, padding 10; or the icon alone.
constexpr double clearAllExtra = 37;
constexpr double clearAllIconOnly = 32;

} // namespace

double pillTextWidth(const QString &text, FontWeight weight)
{
    const QFontMetricsF metrics(TextStyles::systemFont(measuringFontSize, weight));
    return std::ceil(metrics.horizontalAdvance(text));
}

double pillRowWidth(std::span<const double> widths)
{
    if (widths.empty())
        return 0;
    return std::accumulate(widths.begin(), widths.end(), 0.0) + spacing * double(widths.size() - 1);
}

double sourcePillTitleSectionWidth()
{
    return pillTextWidth(QStringLiteral("Source"), FontWeight::semibold) + titleSectionExtra;
}

double clearAllWidth(bool full)
{
    return full ? pillTextWidth(QStringLiteral("Clear all"), FontWeight::semibold) + clearAllExtra
                : clearAllIconOnly;
}

ItemWidths measure(const QString &sourceLabel, const QString &nameDraft, bool archive)
{
    const double leading = archive ? archiveActionsLeading : liveActionsLeading;
    ItemWidths widths;
    widths.name = LaneChrome::sessionTitleSize(nameDraft).width();
    widths.sourcePill = sourcePillTitleSectionWidth() + sliceDivider
        + (pillTextWidth(sourceLabel, FontWeight::medium) + detailSectionExtra);
    widths.baseFilterPill = pillTextWidth(QStringLiteral("Base Filter"), FontWeight::semibold)
        + titleSectionExtra + baseFilterDetailMinimum;
    widths.actions = leading + clearAllWidth(true);
    widths.compactActions = leading + clearAllWidth(false);
    return widths;
}

Flags flags(const ItemWidths &w, double available)
{
    const std::array all{w.setupButton, w.name, w.sourcePill, w.baseFilterPill, w.actions};
    if (pillRowWidth(all) <= available)
        return {true, true, true};
    const std::array withoutName{w.setupButton, w.sourcePill, w.baseFilterPill, w.actions};
    if (pillRowWidth(withoutName) <= available)
        return {true, false, true};
    const std::array pills{w.sourcePill, w.baseFilterPill, w.actions};
    return {false, false, pillRowWidth(pills) <= available};
}

Frames layout(const ItemWidths &widths, double available)
{
    Frames frames;
    frames.flags = flags(widths, available);
    double x = 0;
    const auto place = [&x](double width) {
        const Span span{x, width};
        x += width + spacing;
        return span;
    };
    if (frames.flags.showSetupButton)
        frames.setupButton = place(widths.setupButton);
    if (frames.flags.showName)
        frames.name = place(widths.name);
    frames.sourcePill = place(widths.sourcePill);
    // The spacer between the pill and the actions has no gaps of its own: one gap of `spacing`
    // separates the two, as the check above counts it.
    const double actions = frames.flags.fullActions ? widths.actions : widths.compactActions;
    const double pill = std::max(widths.baseFilterPill, available - x - spacing - actions);
    frames.baseFilterPill = place(pill);
    frames.actions = {x, actions};
    return frames;
}

} // namespace TopBarRowLayout
