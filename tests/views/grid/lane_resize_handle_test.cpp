/*
 * Checks the arithmetic of a column resize by itself, then the same arithmetic behind a real
 * widget. LaneResizeDrag holds the state of one drag, from press through any number of moves to a
 * release, and returns a width only when there is something to report. LaneResizeHandle is then
 * driven with hand-built mouse events, and its two callbacks collect the live widths and the final
 * one.
 */
#include "views/grid/LaneResizeHandle.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The move is x minus startX, added to the start width: 336 + (450 - 500) = 286. The limit holds
// from the first pixel, so 180 + (9 - 10) stays 180.
TEST(LaneResizeDrag, WidthIsTheStartPlusTheMoveButNeverBelow180)
{
    struct Case {
        double startWidth, startX, x, width;
    };
    const Case cases[] = {
        {336, 500, 450, 286},
        {336, 500, 300, 180}, // not 136
        {336, 500, 656, 492},
        {180, 10, 9, 180},
        {336, 500, 500, 336},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LaneResizeDrag::widthFor(c.startWidth, c.startX, c.x), c.width) << c.x;
}

TEST(LaneResizeDrag, ReportsOnlyForARealDrag)
{
    LaneResizeDrag drag;
    EXPECT_EQ(drag.drag(100), std::nullopt) << "no press";
    EXPECT_EQ(drag.release(100), std::nullopt) << "a release that follows no press";

    drag.press(500, 336);
    EXPECT_EQ(drag.release(500), std::nullopt) << "a plain click changes nothing";
    EXPECT_FALSE(drag.isActive());

    drag.press(500, 336);
    EXPECT_EQ(drag.drag(500), std::nullopt) << "not moved yet";
    EXPECT_EQ(drag.drag(450), 286);
    // Back at the press point the move is 0, yet 336 is reported because the drag has already
    // begun.
    EXPECT_EQ(drag.drag(500), 336);
    EXPECT_EQ(drag.release(500), 336) << "moved and back: the drag is still reported to its end";
    EXPECT_EQ(drag.release(400), std::nullopt) << "the drag is over";

    drag.press(500, 336);
    EXPECT_EQ(drag.release(300), 180) << "a release away from the press is a move";
}

TEST(LaneResizeHandle, ReportsWindowXWidthsThroughItsCallbacksAndShowsTheResizeCursor)
{
    QWidget window;
    window.resize(800, 400);
    // The window is the parent and deletes the handle, so no delete follows here.
    auto *handle = new LaneResizeHandle(&window);
    handle->setGeometry(332, 0, 8, 400);
    handle->setInitialColumnWidth(336);
    std::vector<double> live;
    std::vector<double> ended;
    handle->onResize = [&](double w) { live.push_back(w); };
    handle->onResizeEnded = [&](double w) { ended.push_back(w); };
    window.show();
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);

    // As the window delivers them: the handle sits at 332 in the window.
    const auto send = [&](QEvent::Type type, double localX) {
        const QPointF local(localX, 100);
        const QPointF scene = local + QPointF(332, 0);
        // Qt names no button for a move but lists the held one; a release names its button and
        // lists none as held.
        QMouseEvent event(type, local, scene, handle->mapToGlobal(local),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, 4);
    send(QEvent::MouseButtonRelease, 4);
    EXPECT_TRUE(live.empty());
    EXPECT_TRUE(ended.empty()) << "a click without a drag reports no width";

    send(QEvent::MouseButtonPress, 4);
    // The pointer goes from 336 to 286 in the window, a move of -50, hence 286 from a start of
    // 336.
    send(QEvent::MouseMove, -46);
    send(QEvent::MouseButtonRelease, -46);
    EXPECT_EQ(live, (std::vector<double>{286}));
    EXPECT_EQ(ended, (std::vector<double>{286}));
}

} // namespace
