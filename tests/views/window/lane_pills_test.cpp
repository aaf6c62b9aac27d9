/*
 * Tests the row of lane pills from its arithmetic up to the window that holds it. Plain functions
 * turn a layout and a sideways travel into a drop place, and a gesture object turns press, moves
 * and release into a toggle or a move. The strip tests click and drag on the row rather than on
 * the pills, and read the outcome from recorded callbacks or from the lanes themselves. Layout
 * frames keep their resting places during a drag; an unbound strip takes the new order when its
 * owner applies the move and calls setLanes again.
 */
#include "views/style/LaneVisibilityPillChrome.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/window/LanePillsStrip.h"
#include "views/window/LanesGridView.h"
#include "views/window/WindowView.h"

#include "support/CoordinatorHarness.h"
#include "support/SessionHarness.h"

#include <QApplication>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// New on each run, so no expectation may depend on how the ids compare with each other.
const QUuid A = QUuid::createUuid();
const QUuid B = QUuid::createUuid();
const QUuid C = QUuid::createUuid();
const QUuid D = QUuid::createUuid();

// A B C D, 8 apart: A 0...40, B 48...98 (mid 73), C 106...166 (mid 136), D 174...219 (mid 196.5).
LanePillLayout abcd()
{
    // The order and the frames are separate, so a lane can be listed without a frame, a state the
    // tests below create by removing one.
    LanePillLayout layout;
    layout.order = {A, B, C, D};
    layout.frames = {{A, QRectF(0, 0, 40, 22)}, {B, QRectF(48, 0, 50, 22)},
        {C, QRectF(106, 0, 60, 22)}, {D, QRectF(174, 0, 45, 22)}};
    return layout;
}

const char *nameOf(const QUuid &id)
{
    return id == A ? "A" : id == B ? "B" : id == C ? "C" : id == D ? "D" : "?";
}

// The dragged pill's mid-point plus the translation is compared with the other mid-points, and the
// drop goes before the first one further right, or to the end. B moved by 80 lies at 73 + 80 =
// 153, past C at 136 and short of D at 196.5, so it drops before D.
TEST(LanePillDrag, DropTargetIndexAndNeighbourShifts)
{
    struct Case {
        const char *what;
        QUuid dragged;
        qreal translation;
        std::optional<LanePillDrop> drop;
        // The place in the list once the dragged lane is taken out: B dropped before D goes into
        // A, C, D at 2.
        std::optional<int> index;
        // Shifts of A, B, C, D.
        std::array<qreal, 4> shifts;
    };
    // Lanes between the old and the new place move by the dragged pill's width plus the gap: 50 +
    // 8 = 58 for B, 45 + 8 = 53 for D. A move of 62 puts B at 135, one short of C's mid-point, and
    // nothing shifts.
    const Case cases[] = {
        {"B past C's mid-point", B, 80, LanePillDrop::before(D), 2, {0, 0, -58, 0}},
        {"B just short of C's mid-point", B, 62, LanePillDrop::before(C), 1, {0, 0, 0, 0}},
        {"B past the last mid-point", B, 150, LanePillDrop::end(), 3, {0, 0, -58, -58}},
        {"B left past A's mid-point", B, -60, LanePillDrop::before(A), 0, {58, 0, 0, 0}},
        {"D to the front", D, -190, LanePillDrop::before(A), 0, {53, 53, 53, 0}},
        {"A not moved", A, 0, LanePillDrop::before(B), 0, {0, 0, 0, 0}},
        {"D not moved", D, 0, LanePillDrop::end(), 3, {0, 0, 0, 0}},
    };
    const LanePillLayout layout = abcd();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto drop = LanePillDrag::dropTarget(layout, c.dragged, c.translation);
        EXPECT_EQ(drop, c.drop);
        // The drop is dereferenced next, so a missing one has to end the test here.
        ASSERT_TRUE(drop);
        EXPECT_EQ(LanePillDrag::dropIndex(layout, c.dragged, *drop), c.index);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(
                LanePillDrag::neighborShift(layout, c.dragged, c.translation, layout.order[i]),
                c.shifts[std::size_t(i)])
                << nameOf(layout.order[i]);
        }
    }
}

TEST(LanePillDrag, UnknownFramesAndLanesResolveToNothing)
{
    LanePillLayout missing = abcd();
    missing.frames.remove(C);
    // C is still in the order but has no frame; the answer is no drop at all, not one worked out
    // from the remaining lanes.
    EXPECT_EQ(LanePillDrag::dropTarget(missing, B, 80), std::nullopt);
    EXPECT_EQ(LanePillDrag::neighborShift(missing, B, 80, D), 0);
    missing = abcd();
    missing.frames.remove(B);
    // Here the dragged pill's own frame is missing, which leaves no mid-point and no width to go
    // by.
    EXPECT_EQ(LanePillDrag::dropTarget(missing, B, 80), std::nullopt);
    EXPECT_EQ(LanePillDrag::neighborShift(missing, B, 80, C), 0);

    const LanePillLayout layout = abcd();
    const QUuid gone = QUuid::createUuid();
    // A lane that is not in the order has no index even for a drop at the end, and a known lane
    // has none before an unknown one.
    EXPECT_EQ(LanePillDrag::dropIndex(layout, gone, LanePillDrop::end()), std::nullopt);
    EXPECT_EQ(LanePillDrag::dropIndex(layout, B, LanePillDrop::before(gone)), std::nullopt);
    EXPECT_EQ(LanePillDrag::neighborShift(layout, std::nullopt, 80, C), 0);
}

TEST(LanePillGesture, TheFinalTravelDecidesBetweenClickAndDrag)
{
    using Toggle = LanePillGesture::Toggle;
    using Move = LanePillGesture::Move;
    struct Case {
        const char *what;
        QList<QPointF> path; // pointer positions after the press at (73, 11)
        std::optional<std::variant<Toggle, Move>> outcome;
    };
    const QPointF start(73, 11);
    // The threshold of 8 applies to the straight-line distance from the press: (3, 2) is about 3.6
    // and stays a click, (6, 6) is about 8.49 and is a drag. The place depends on the sideways
    // part alone, so 20 straight down is a move to before C, where B already is.
    const Case cases[] = {
        {"no movement", {}, Toggle{B}},
        {"under the threshold", {start + QPointF(5, 0), start + QPointF(7.9, 0)}, Toggle{B}},
        {"dragged, then back within 8", {start + QPointF(30, 0), start + QPointF(3, 2)}, Toggle{B}},
        {"diagonal 8.5", {start + QPointF(6, 6)}, Move{B, C}},
        {"vertical only", {start + QPointF(0, 20)}, Move{B, C}},
        {"past C", {start + QPointF(40, 0), start + QPointF(80, 3)}, Move{B, D}},
        {"past the end", {start + QPointF(150, 0)}, Move{B, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LanePillGesture gesture;
        gesture.press(B, start);
        EXPECT_EQ(gesture.pressedLane(), B);
        for (const QPointF &p : c.path)
            gesture.moveTo(p);
        // The release happens at the last point of the path, or at the press when there was no
        // movement.
        const QPointF end = c.path.isEmpty() ? start : c.path.last();
        const auto outcome = gesture.release(end, abcd());
        // Release clears the press, the drag and the translation together, so nothing carries over
        // into a next press.
        EXPECT_EQ(gesture.pressedLane(), std::nullopt);
        EXPECT_EQ(gesture.draggingLane(), std::nullopt);
        EXPECT_EQ(gesture.translation(), 0);
        ASSERT_EQ(outcome.has_value(), c.outcome.has_value());
        // std::get throws when the variant holds the other kind, so the kinds are compared before
        // the contents.
        ASSERT_EQ(outcome->index(), c.outcome->index());
        if (const auto *toggle = std::get_if<Toggle>(&*outcome)) {
            EXPECT_EQ(toggle->lane, std::get<Toggle>(*c.outcome).lane);
        } else {
            const auto &move = std::get<Move>(*outcome);
            EXPECT_EQ(move.lane, B);
            // No lane here means a drop at the end.
            EXPECT_EQ(move.before, std::get<Move>(*c.outcome).before);
        }
    }

    // Falling back under the threshold keeps the drag's last place until release.
    LanePillGesture gesture;
    gesture.press(B, start);
    // The result is true for the move that carries the drag to 12, and false for the ones under
    // the threshold, before the drag as well as after it.
    EXPECT_FALSE(gesture.moveTo(start + QPointF(4, 0)));
    EXPECT_EQ(gesture.draggingLane(), std::nullopt);
    EXPECT_TRUE(gesture.moveTo(start + QPointF(12, 0)));
    EXPECT_FALSE(gesture.moveTo(start + QPointF(2, 0)));
    EXPECT_EQ(gesture.draggingLane(), B);
    EXPECT_EQ(gesture.translation(), 12);
}

TEST(LanePillSpring, SettlesOnItsTargetWithALittleOvershoot)
{
    EXPECT_NEAR(LanePillSpring::value(0), 0, 1e-12);
    const QEasingCurve curve = LanePillSpring::easingCurve();
    EXPECT_EQ(curve.valueForProgress(0), 0);
    // Exact, although the spring itself is only within 0.002 of its target when the duration ends.
    // The curve has to close that rest, or a pill would stop slightly beside its place.
    EXPECT_EQ(curve.valueForProgress(1), 1);
    // Samples a hundredth apart can miss the true peak, so the limits are loose. The overshoot for
    // this damping is exp(-pi * 0.82 / sqrt(1 - 0.82 * 0.82)), about 0.011, which puts the peak
    // near 1.011.
    double peak = 0;
    for (int i = 0; i <= 100; ++i)
        peak = std::max(peak, curve.valueForProgress(i / 100.0));
    // Damping 0.82 overshoots by about 1 %.
    EXPECT_GT(peak, 1.005);
    EXPECT_LT(peak, 1.02);
    // value() takes seconds, the duration is in milliseconds.
    EXPECT_NEAR(LanePillSpring::value(LanePillSpring::durationMs() / 1000.0), 1, 2e-3);
    EXPECT_GT(LanePillSpring::durationMs(), 200);
    EXPECT_LT(LanePillSpring::durationMs(), 400);
}

// Takes the owner's part but changes no lane, so a test can look at the strip before a move has
// been applied.
struct Recorded {
    QList<QUuid> toggled;
    QList<std::pair<QUuid, std::optional<QUuid>>> moved;
    int added = 0;

    // The callbacks point back at this object, so it is declared before the strip that holds them
    // and outlives it.
    LanePillsActions actions()
    {
        return {[this](const QUuid &lane) { toggled.append(lane); },
            [this](const QUuid &lane, const std::optional<QUuid> &before) {
                moved.append({lane, before});
            },
            [this] { ++added; }};
    }
};

QList<LaneModel> lanes(const QList<std::pair<QUuid, QString>> &named)
{
    QList<LaneModel> result;
    for (const auto &[id, title] : named) {
        // The growing size numbers the lanes 0, 1, 2 in the order given; the id is then replaced
        // by the test's own.
        LaneModel lane = allLane(title, result.size());
        lane.id = id;
        result.append(lane);
    }
    return result;
}

// The order field decides the display order, not the position in the document's list. Lanes with
// equal values keep their list order.
QList<LaneModel> inOrder(const WindowViewModel &session)
{
    QList<LaneModel> sorted = session.document().lanes;
    std::ranges::stable_sort(sorted, {}, &LaneModel::order);
    return sorted;
}

// A pill's geometry is in the row's coordinates, which is what a click sent to the row needs. The
// lane must have a pill.
QPoint centreOf(LanePillsRow &row, const QUuid &lane)
{
    return row.pill(lane)->geometry().center();
}

TEST(LanePillsStrip, PillsInLaneOrderHiddenIncludedThenAddLane)
{
    Recorded recorded;
    LanePillsStrip strip(recorded.actions());
    QList<LaneModel> four = lanes({{A, "errors"}, {B, "Net"}, {C, "ui"}, {D, "All"}});
    four[2].isVisible = false;
    // Swaps the order values and not the list entries, so the strip has to sort to arrive at D, B,
    // C, A.
    std::swap(four[0].order, four[3].order);
    strip.setLanes(four);
    strip.resize(600, 22);
    strip.show();
    LanePillsRow &row = *strip.row();

    EXPECT_EQ(row.layoutFrames().order, (QList<QUuid>{D, B, C, A}));
    EXPECT_EQ(row.pill(A)->text(), QStringLiteral("ERRORS"));
    EXPECT_FALSE(row.pill(C)->isLaneVisible());
    // Each pill is followed by a gap of 8, the last one too, so after the loop x is where the add
    // button starts.
    qreal x = 0;
    for (const QUuid &lane : row.layoutFrames().order) {
        EXPECT_EQ(row.pill(lane)->geometry().left(), x);
        x += row.pill(lane)->width() + 8;
    }
    EXPECT_EQ(row.addButton()->geometry().left(), x);
    EXPECT_EQ(row.addButton()->toolTip(), QStringLiteral("Add lane"));
    QTest::mouseClick(row.addButton(), Qt::LeftButton);
    EXPECT_EQ(recorded.added, 1);

    // A click toggles, and the pill stays.
    QTest::mouseClick(&row, Qt::LeftButton, {}, centreOf(row, C));
    EXPECT_EQ(recorded.toggled, QList<QUuid>{C});
    EXPECT_TRUE(recorded.moved.isEmpty());

    // A removed lane loses its pill.
    four.removeAt(1);
    // Index 1 is still B, as the list itself was never reordered. The order values left are 0, 2
    // and 3, and the gap does no harm to the sequence D, C, A.
    strip.setLanes(four);
    EXPECT_EQ(row.pill(B), nullptr);
    EXPECT_EQ(row.layoutFrames().order, (QList<QUuid>{D, C, A}));
}

TEST(LanePillsStrip, BoundToAWindowItFollowsItsLanes)
{
    CoordinatorHarness harness;
    const QUuid id = harness.editedWindow();
    WindowViewModel &model = *harness.model(id);
    ASSERT_FALSE(model.document().lanes.isEmpty());
    // Bound to the model, the strip takes its lanes from there: this test does not call setLanes.
    LanePillsStrip strip(model, *harness.coordinator);
    strip.resize(900, 22);
    strip.show();
    LanePillsRow &row = *strip.row();
    const QList<LaneModel> before = inOrder(model);
    ASSERT_EQ(row.layoutFrames().order.size(), before.size());

    // A click hides the lane's column, and the pill shows it at once, not a turn later.
    const QUuid first = before.first().id;
    QTest::mouseClick(&row, Qt::LeftButton, {}, centreOf(row, first));
    EXPECT_FALSE(inOrder(model).first().isVisible);
    EXPECT_FALSE(row.pill(first)->isLaneVisible());
    QTest::mouseClick(&row, Qt::LeftButton, {}, centreOf(row, first));
    EXPECT_TRUE(row.pill(first)->isLaneVisible());

    QTest::mouseClick(row.addButton(), Qt::LeftButton);
    // Unlike the toggle above, the added lane is looked at after the pending events have run.
    QCoreApplication::processEvents();
    const QList<LaneModel> after = inOrder(model);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(row.layoutFrames().order.last(), after.last().id);
    EXPECT_EQ(row.pill(after.last().id)->text(), after.last().title.toUpper());
}

TEST(LanePillsStrip, TheWindowsTopBarHoldsIt)
{
    CoordinatorHarness harness;
    const QUuid id = harness.editedWindow();
    QMainWindow window;
    auto *root = new WindowView(id, *harness.coordinator, harness.settings);
    window.setCentralWidget(root);
    window.resize(1000, 700);
    window.show();
    root->refreshNow();
    auto *strip = root->lanesGrid()->findChild<LanePillsStrip *>();
    ASSERT_NE(strip, nullptr);
    WindowViewModel &model = *harness.model(id);
    const QList<LaneModel> lanes = inOrder(model);
    EXPECT_EQ(strip->row()->layoutFrames().order.size(), lanes.size());

    const QUuid first = lanes.first().id;
    QTest::mouseClick(strip->row(), Qt::LeftButton, {}, centreOf(*strip->row(), first));
    // Read from the model and not from the pill, which shows that the click reached the window's
    // own lanes.
    const auto visible = model.visibleLanes();
    EXPECT_TRUE(std::ranges::none_of(visible, [&](const LaneModel &l) { return l.id == first; }));
}

TEST(LanePillsStrip, AVerticalWheelScrollsTheStripSideways)
{
    Recorded recorded;
    LanePillsStrip strip(recorded.actions());
    strip.setLanes(lanes({{A, "First lane"}, {B, "Second lane"}, {C, "Third lane"}}));
    strip.resize(120, 22);
    strip.show();
    QScrollBar *bar = strip.horizontalScrollBar();
    // Three pills do not fit in a width of 120. Without a scroll range the steps below could not
    // be measured.
    ASSERT_GT(bar->maximum(), 0);
    const auto wheel = [&strip](QPoint angle) {
        // An angle of 120 is one notch of an ordinary wheel, and a negative y scrolls down. The
        // event goes to the viewport, where a scroll area receives its wheel events.
        QWheelEvent event(QPointF(10, 10), strip.mapToGlobal(QPointF(10, 10)), QPoint(), angle,
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip.viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(QPoint(0, -120)));
    // One notch is three single steps. The range has to be at least that long, or the bar would
    // stop earlier.
    EXPECT_EQ(bar->value(), 3 * bar->singleStep());
    EXPECT_TRUE(wheel(QPoint(0, 120)));
    EXPECT_EQ(bar->value(), 0);
    // At the start there is nowhere to go: the wheel is left to the window.
    EXPECT_FALSE(wheel(QPoint(0, 120)));
}

TEST(LanePillsStrip, DraggedPastTheMidPointTheTargetHoldsWhileNeighboursSlide)
{
    SessionHarness harness;
    WindowState document;
    document.id = QUuid::createUuid();
    document.lanes = lanes({{A, "A"}, {B, "B"}, {C, "C"}, {D, "D"}});
    auto session = harness.make(document);
    Recorded recorded;
    LanePillsStrip strip(recorded.actions());
    strip.setLanes(session->document().lanes);
    strip.resize(600, 22);
    strip.show();
    LanePillsRow &row = *strip.row();
    // Taken before the press, as the resting places that later positions are measured against.
    const LanePillLayout layout = row.layoutFrames();
    const qreal widthB = layout.frames.value(B).width();
    const QPoint start = centreOf(row, B);
    // Far enough that B's mid-point passes C's but not D's.
    const int past = int(layout.frames.value(C).center().x() - start.x()) + 4;

    QTest::mousePress(&row, Qt::LeftButton, {}, start);
    EXPECT_TRUE(row.pill(B)->isPressed());
    QTest::mouseMove(&row, start + QPoint(past, 0));
    EXPECT_EQ(row.gesture().draggingLane(), B);
    // The target is where the slide ends: C goes left by B's width and the gap, into the room B
    // leaves behind.
    EXPECT_EQ(row.targetOffset(C), -(widthB + 8));
    EXPECT_EQ(row.targetOffset(A), 0);
    EXPECT_EQ(row.targetOffset(D), 0);
    // The geometry trails the target while the slide runs, so the animations are brought to their
    // end before positions are compared.
    row.finishAnimations();
    EXPECT_EQ(row.pill(C)->geometry().left(), layout.frames.value(C).left() - (widthB + 8));
    // The dragged pill follows the pointer by its full travel instead of snapping to the open
    // slot.
    EXPECT_EQ(row.pill(B)->geometry().left(), layout.frames.value(B).left() + past);
    // The layout frames do not move with the drag, so a little further changes nothing: counted
    // from the shifted places, B would already lie past D.
    EXPECT_EQ(row.layoutFrames().frames, layout.frames);
    QTest::mouseMove(&row, start + QPoint(past + 2, 0));
    EXPECT_EQ(row.targetOffset(D), 0);
    EXPECT_EQ(row.targetOffset(C), -(widthB + 8));

    QTest::mouseRelease(&row, Qt::LeftButton, {}, start + QPoint(past + 2, 0));
    ASSERT_EQ(recorded.moved.size(), 1);
    EXPECT_EQ(recorded.moved[0].first, B);
    EXPECT_EQ(recorded.moved[0].second, D);
    EXPECT_FALSE(row.pill(B)->isPressed());
    // After the release the pills stand in their old places, because the recorder applied nothing.
    // The new order arrives with setLanes below.
    for (const QUuid &lane : {A, B, C, D})
        EXPECT_EQ(row.pill(lane)->geometry().left(), layout.frames.value(lane).left());

    // The recorded move is applied by hand: B before D turns A, B, C, D into A, C, B, D.
    session->moveLane(recorded.moved[0].first, recorded.moved[0].second);
    QStringList titles;
    for (const LaneModel &lane : inOrder(*session))
        titles.append(lane.title);
    EXPECT_EQ(titles, (QStringList{"A", "C", "B", "D"}));
    strip.setLanes(session->document().lanes);
    EXPECT_EQ(row.layoutFrames().order, (QList<QUuid>{A, C, B, D}));
}

TEST(LanePillsStrip, AVerticalDragMovesNothingAndANearReturnIsAClick)
{
    SessionHarness harness;
    WindowState document;
    document.id = QUuid::createUuid();
    document.lanes = lanes({{A, "A"}, {B, "B"}, {C, "C"}, {D, "D"}});
    auto session = harness.make(document);
    // Here the callbacks act on the session directly. The one for adding a lane stays empty, since
    // this test does not press that button.
    LanePillsStrip strip(
        LanePillsActions{[&](const QUuid &lane) { session->toggleLaneVisibility(lane); },
            [&](const QUuid &lane, const std::optional<QUuid> &before) {
                session->moveLane(lane, before);
            },
            {}});
    strip.setLanes(session->document().lanes);
    strip.resize(600, 22);
    strip.show();
    LanePillsRow &row = *strip.row();
    const auto orderOf = [&] {
        QList<QUuid> ids;
        for (const LaneModel &lane : inOrder(*session))
            ids.append(lane.id);
        return ids;
    };

    const QPoint start = centreOf(row, B);
    QTest::mousePress(&row, Qt::LeftButton, {}, start);
    // Fifteen down is past the threshold and therefore no click. With no sideways travel B lands
    // before C, its own place, so neither the order nor the visibility changes.
    QTest::mouseMove(&row, start + QPoint(0, 15));
    QTest::mouseRelease(&row, Qt::LeftButton, {}, start + QPoint(0, 15));
    EXPECT_EQ(orderOf(), (QList<QUuid>{A, B, C, D}));
    EXPECT_TRUE(session->document().lanes[1].isVisible);

    QTest::mousePress(&row, Qt::LeftButton, {}, start);
    QTest::mouseMove(&row, start + QPoint(40, 0));
    // The 40 starts a drag, but the final travel of 5 is under the threshold, so the release
    // counts as a click and hides B.
    QTest::mouseMove(&row, start + QPoint(5, 0));
    QTest::mouseRelease(&row, Qt::LeftButton, {}, start + QPoint(5, 0));
    EXPECT_EQ(orderOf(), (QList<QUuid>{A, B, C, D}));
    EXPECT_FALSE(session->document().lanes[1].isVisible);
}

} // namespace
