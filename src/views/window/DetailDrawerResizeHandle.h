#pragma once

#include <QWidget>

#include <optional>

// The drawer's height as a drag of its top edge makes it, from the height and the pointer's
// screen y at the press. Qt's y grows downwards, so the drawer grows as the pointer moves up:
// the top edge follows the pointer. The result stays within the bounds; when the bounds cross
// (a window so low that its upper bound is under the lower one) the lower bound wins.
namespace DetailDrawerResize {

double boundedHeight(double height, double minHeight, double maxHeight);
double dragHeight(double startHeight, double startY, double y, double minHeight, double maxHeight);

} // namespace DetailDrawerResize

// A thin strip over the drawer's top edge: dragging it asks for a new drawer height at every
// move and once more at the release. It draws nothing, shows the up-down resize cursor and keeps
// its mouse events. It never changes its own current height: the owner stores the height it is
// asked for and hands it back through setCurrentHeight.
class DetailDrawerResizeHandle final : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 8;

    explicit DetailDrawerResizeHandle(QWidget *parent = nullptr);

    void setCurrentHeight(double height) { current = height; }
    void setBounds(double minHeight, double maxHeight);
    double currentHeight() const { return current; }
    double minHeight() const { return lower; }
    double maxHeight() const { return upper; }
    bool isDragging() const { return dragStartY.has_value() && dragStartHeight.has_value(); }

signals:
    void heightRequested(double height);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void requestAt(double y);

    double current = 220;
    double lower = 120;
    double upper = 400;
    std::optional<double> dragStartY;
    std::optional<double> dragStartHeight;
};
