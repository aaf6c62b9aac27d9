#pragma once

#include "model/LaneModel.h"
#include "views/window/LanePillsDrag.h"

#include <QHash>
#include <QScrollArea>
#include <QUuid>

#include <functional>

class AppCoordinator;
class CoalescedRefresh;
class LaneVisibilityPillChrome;
class QVariantAnimation;
class TopBarUtilityPillButton;
class WindowViewModel;

// What the strip asks of its window.
struct LanePillsActions {
    std::function<void(const QUuid &lane)> toggleVisibility;
    std::function<void(const QUuid &lane, const std::optional<QUuid> &before)> moveLane;
    std::function<void()> addLane;
};

// The row inside the strip: one pill per lane in order, hidden lanes included, then "Add lane".
// It lays the pills out itself, so their layout frames are known exactly; a pill is shown at its
// frame moved by its offset (the drag for the dragged pill, the spring-animated shift for the
// others).
class LanePillsRow final : public QWidget {
    Q_OBJECT
public:
    LanePillsRow(LanePillsActions actions, QWidget *parent = nullptr);

    void setActions(LanePillsActions actions);
    // The lanes in any order; they are shown by ascending `order`.
    void setLanes(const QList<LaneModel> &lanes);

    const LanePillLayout &layoutFrames() const { return layout; }
    LaneVisibilityPillChrome *pill(const QUuid &lane) const;
    TopBarUtilityPillButton *addButton() const { return add; }
    const LanePillGesture &gesture() const { return drag; }
    // Where a pill is heading (its shift once the spring settles, or the drag offset).
    qreal targetOffset(const QUuid &lane) const;
    // Ends every slide at once, as if the springs had settled.
    void finishAnimations();

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Slide {
        QVariantAnimation *animation = nullptr;
        qreal offset = 0;
        qreal target = 0;
    };

    void relayout();
    void applyOffsets();
    void placePill(const QUuid &lane);
    std::optional<QUuid> laneAt(QPointF position) const;

    LanePillsActions actions;
    QList<QUuid> order;
    QHash<QUuid, LaneVisibilityPillChrome *> pills;
    QHash<QUuid, Slide> slides;
    LanePillLayout layout;
    LanePillGesture drag;
    TopBarUtilityPillButton *add;
    int contentWidth = 0;
};

// The lane pills strip: the row in a horizontal scroll area without scroll bars.
class LanePillsStrip final : public QScrollArea {
    Q_OBJECT
public:
    LanePillsStrip(LanePillsActions actions, QWidget *parent = nullptr);
    // A strip bound to a window: it follows the window's lanes and sends its actions to the
    // window's session and the coordinator.
    LanePillsStrip(WindowViewModel &model, AppCoordinator &coordinator, QWidget *parent = nullptr);

    LanePillsRow *row() const { return pillsRow; }
    void setLanes(const QList<LaneModel> &lanes);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A mouse has only a vertical wheel, and the strip has no bars to drag: the wheel scrolls the
    // strip sideways.
    void wheelEvent(QWheelEvent *event) override;

private:
    LanePillsRow *pillsRow;
    CoalescedRefresh *refresh = nullptr;
};
