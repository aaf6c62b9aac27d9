#pragma once

#include "model/LaneModel.h"

#include <QList>
#include <QRectF>
#include <QUuid>

#include <chrono>

#include <optional>

// The geometry and the choices of a window's lanes grid view, apart from its widgets.
namespace LanesGridViewLayout {

inline constexpr double drawerInitialHeight = 220;
inline constexpr double drawerMinimumHeight = 120;
inline constexpr double drawerMaximumShare = 0.6;
inline constexpr double drawerHandleHeight = 8;
inline constexpr int drawerAnimationMs = 200;
inline constexpr auto followUpRescrollDelay = std::chrono::milliseconds(220);
inline constexpr double titlebarInsetThreshold = 0.5;
inline constexpr double addLaneTileMinimumWidth = 1;
inline constexpr double footerSidePadding = 12;
inline constexpr double footerSpacing = 8;
inline constexpr double adviceMaximumShare = 0.8;

// The heights the drawer may take in a view `viewHeight` high. The maximum is a share of the
// height, but never below the minimum: in a very short window the minimum wins.
struct DrawerBounds {
    double minimum = drawerMinimumHeight;
    double maximum = drawerMinimumHeight;
    bool operator==(const DrawerBounds &) const = default;
};
DrawerBounds drawerBounds(double viewHeight);

// The height the drawer is shown at, for the stored height.
double drawerEffectiveHeight(double viewHeight, double storedHeight);

// The stored height once the view is `viewHeight` high: it follows a falling maximum down and
// never grows back by itself.
double drawerStoredHeightAfterResize(double viewHeight, double storedHeight);

// The new titlebar inset for a reported height, or none when it moved too little to matter.
std::optional<double> acceptedTitlebarInset(double stored, double reported);

struct LaneWidthPreview {
    QUuid laneID;
    double width = 0;
};

// A lane's width as its column shows it: the live width while it is being resized.
double displayedLaneWidth(const LaneModel &lane, const std::optional<LaneWidthPreview> &preview);
// The sum of the displayed widths of the lanes.
double documentWidth(const QList<LaneModel> &lanes, const std::optional<LaneWidthPreview> &preview);

// Where the add-lane tile covers the empty area right of the last column, in the grid region's
// coordinates; none when at most a point is left or a column is being resized.
std::optional<QRectF> addLaneTileGeometry(double regionWidth, double regionHeight,
    double documentWidth, double scrollOffsetX, bool resizing);

// The widest the footer advice may be: what the side paddings, the leading part and the
// spacing leave, never negative and never more than a share of the window's width.
double footerAdviceWidth(double viewWidth, double leadingWidth);

enum class FooterTrailing { saveError, advice, nothing };
// The window's save error wins over the advice; tips show only while they are enabled, an
// update notice always.
FooterTrailing footerTrailing(bool hasSaveError, bool adviceIsUpdate, bool tipsEnabled);

} // namespace LanesGridViewLayout
