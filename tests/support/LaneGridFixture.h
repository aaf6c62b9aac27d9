#pragma once

// A lane grid in a window of its own, over a faked session, with live columns that hold a
// stand-in lane list: a scroll area of a fixed range that asks the wheel router first, as the
// real lists do.

#include "support/SessionHarness.h"
#include "views/grid/HorizontalLaneGridScrollView.h"
#include "views/grid/LaneGridListStyle.h"
#include "views/grid/LaneGridScrollWheelRouter.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QHash>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <memory>

class StandInLaneList final : public QAbstractScrollArea {
public:
    explicit StandInLaneList(int range, QWidget *parent = nullptr)
        : QAbstractScrollArea(parent)
    {
        LaneGridListStyle::apply(this);
        verticalScrollBar()->setRange(0, range);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        if (LaneGridScrollWheelRouter::shared().route(this, event))
            return;
        QAbstractScrollArea::wheelEvent(event);
    }
};

struct LaneGridFixture {
    static constexpr double viewportHeight = 400;

    SessionHarness harness;
    std::unique_ptr<WindowViewModel> session;
    QWidget window;
    HorizontalLaneGridScrollView *grid = nullptr;
    // Each live column's list, and the last inset each live column was given.
    QHash<QUuid, StandInLaneList *> lists;
    QHash<QUuid, double> insets;
    int listRange = 5000;

    explicit LaneGridFixture(int laneCount, double laneWidth = 300, int windowWidth = 600)
    {
        QList<LaneModel> lanes;
        for (int i = 0; i < laneCount; ++i) {
            LaneModel lane = allLane(QStringLiteral("Lane %1").arg(i), i);
            lane.width = laneWidth;
            lanes.append(lane);
        }
        session = harness.make(liveDocument(lanes));
        grid = new HorizontalLaneGridScrollView(
            *session,
            [this](const QUuid &laneID, QWidget *parent) {
                auto *column = new QWidget(parent);
                auto *layout = new QVBoxLayout(column);
                layout->setContentsMargins(0, 46, 0, 0);
                auto *list = new StandInLaneList(listRange, column);
                layout->addWidget(list);
                lists.insert(laneID, list);
                LaneGridLiveColumn live;
                live.widget = column;
                live.setLogBottomInset
                    = [this, laneID](double inset) { insets.insert(laneID, inset); };
                return live;
            },
            &window);
        window.resize(windowWidth, int(viewportHeight));
        grid->setGeometry(0, 0, windowWidth, int(viewportHeight));
        window.show();
        refresh();
    }

    QUuid laneID(int index) const { return session->document().lanes.at(index).id; }

    LaneGridRenderToken token(double inset = 0) const
    {
        return LaneGridRenderToken::forLanes(session->visibleLanes(), std::nullopt,
            session->editingLaneIDs(), viewportHeight, inset, false);
    }
    void refresh(double inset = 0) { grid->setRenderToken(token(inset)); }

    bool isLive(int index) const
    {
        const LaneGridColumnRoot *root = grid->documentView()->hostFor(laneID(index));
        return root && root->isLive();
    }
    StandInLaneList *list(int index) const
    {
        return isLive(index) ? lists.value(laneID(index)) : nullptr;
    }
};

// A wheel event as a device sends it, delivered to `target` like one from the window system
// (it goes on to the parents while nobody accepts it).
inline void sendWheel(QWidget *target, QPoint angleDelta, QPoint pixelDelta = {},
    Qt::ScrollPhase phase = Qt::NoScrollPhase, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(10, 10);
    QWheelEvent event(
        at, target->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, modifiers, phase, false);
    QCoreApplication::sendEvent(target, &event);
}
