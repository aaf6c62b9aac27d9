#pragma once

#include "model/LogCellTypography.h"

#include <QRectF>

#include <optional>

// The lane list's own scroll indicator: a strip 12 wide along the list's trailing edge with a
// capsule thumb 7 wide. The drawing and the pointer mapping share the thumb height and the
// 4-pixel end insets, so the thumb stays under the pointer while it is dragged.
namespace LaneScrollStrip {

inline constexpr double width = 12;
inline constexpr double thumbWidth = 7;
inline constexpr double endInset = 4;
inline constexpr double thumbOpacity = 0.28;
// The rightmost pixels of the strip belong to the column's resize handle.
inline constexpr double resizeHandleReserve = 4;

// h = min(max(0.15 × H, 28), H − 8) for a strip H high.
double thumbHeight(double stripHeight);

// The thumb's rectangle in a strip of `stripHeight`, x centred in the strip's width; none while
// the content fits or the thumb does not.
std::optional<QRectF> thumbRect(const LaneScrollGeometry &geometry, double stripHeight);

// Whether a press at `point` (strip coordinates, y down from the top) is the strip's: inside it,
// with a scrollable list, and left of the resize handle's last 4 pixels.
bool hits(QPointF point, double stripHeight, const std::optional<LaneScrollGeometry> &geometry);

// The list offset that puts the thumb's centre under the pointer at `y`, clamped to the thumb's
// travel; none while the list cannot scroll or the strip is too short for the thumb to move.
std::optional<double> offsetForPointer(
    double y, double stripHeight, const std::optional<LaneScrollGeometry> &geometry);

// The offset to move to for `target`, clamped to what the content allows; none when it is
// within 0.01 of the current offset.
std::optional<double> scrollTarget(
    double current, double target, double contentHeight, double viewportHeight);

} // namespace LaneScrollStrip
