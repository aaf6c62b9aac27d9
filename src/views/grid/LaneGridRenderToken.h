#pragma once

#include "model/LaneModel.h"
#include "model/TimestampFormat.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Everything the lane grid draws, as one value: a pass whose token equals the last one's has
// nothing to do, and a column whose entry is unchanged costs one comparison.
struct LaneGridRenderToken {
    struct Column {
        QUuid id;
        // The live width while the lane is being resized.
        double width = 0;
        QString title;
        QString colorHex;
        // The live lane column (true) or its placeholder (false).
        bool isMaterialized = false;
        QString localSearchText;
        TimestampFormat timestampFormat = TimestampFormat::Time;

        bool operator==(const Column &) const = default;
    };

    double viewportHeight = 0;
    // The sum of the column widths.
    double documentWidth = 0;
    // The visible lanes, left to right.
    QList<Column> columns;
    // What each lane's list leaves free at its bottom for the detail drawer.
    double logBottomInset = 0;
    bool detailDrawerOpen = false;

    bool operator==(const LaneGridRenderToken &) const = default;

    // A copy whose columns are live exactly when they reach into [clipX - overscan,
    // clipX + clipWidth + overscan] (the edges themselves excluded) or are being edited; every
    // column is live while the grid has no width yet. The incoming marks are ignored.
    LaneGridRenderToken materializingColumns(
        const QSet<QUuid> &editingLaneIDs, double clipX, double clipWidth, double overscan) const;

    // The lane whose column is being resized, and its live width.
    struct ResizePreview {
        QUuid laneID;
        double width = 0;
        bool operator==(const ResizePreview &) const = default;
    };

    // The token of the visible lanes (left to right): each column at its lane's width, or the
    // preview's while that lane is resized, marked live only while its lane is being edited.
    static LaneGridRenderToken forLanes(const QList<LaneModel> &visibleLanes,
        const std::optional<ResizePreview> &preview, const QSet<QUuid> &editingLaneIDs,
        double viewportHeight, double logBottomInset, bool detailDrawerOpen);
};

// How far outside the visible part of the grid columns stay live.
inline constexpr double laneGridOverscan = 48;

// Whether a column spanning [left, left + width] reaches into the open interval
// (windowLeft, windowRight).
bool laneGridColumnIsInWindow(double left, double width, double windowLeft, double windowRight);
