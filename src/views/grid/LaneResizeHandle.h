#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// One drag of a column's resize handle, in window x coordinates (the handle moves with the
// column's edge, so its own coordinates would drift under the pointer).
class LaneResizeDrag {
public:
    static constexpr double minColumnWidth = 180;

    // max(180, start width + how far the pointer moved).
    static double widthFor(double startWidth, double startX, double x);

    void press(double x, double columnWidth);
    // The live width; nothing without a press or before the pointer first moves, so that a
    // width is always followed by a final one at the release.
    std::optional<double> drag(double x);
    // The final width, and the drag is over. Nothing without a press, and nothing when the
    // pointer never moved: a plain click on the handle leaves the column as it was.
    std::optional<double> release(double x);
    bool isActive() const { return startX.has_value(); }

private:
    std::optional<double> startX;
    double startWidth = 0;
    bool moved = false;
};

// The grip that straddles a column's right edge: the left-right resize cursor, the live width on
// each drag and the final width on release. It keeps every mouse event it gets.
class LaneResizeHandle final : public QWidget {
    Q_OBJECT
public:
    static constexpr int handleWidth = 8;

    explicit LaneResizeHandle(QWidget *parent = nullptr);

    // Follows the column's width, the live one too; a drag starts from the width at the press.
    void setInitialColumnWidth(double width) { initialColumnWidth = width; }
    double columnWidth() const { return initialColumnWidth; }
    std::function<void(double)> onResize;
    std::function<void(double)> onResizeEnded;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    double initialColumnWidth = 336;
    LaneResizeDrag drag;
};
