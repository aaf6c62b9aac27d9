#include "views/grid/LaneLogListView.h"
#include "views/grid/LogRowStyleSource.h"

#include "support/ArchiveWindow.h"
#include "support/SessionHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using namespace LaneLogListMetrics;

LogRowStyleSource &rowStyles()
{
    static LogRowStyleSource *source
        = new LogRowStyleSource({[] { return qint64(0); }, [] { return LogTextSize::medium; },
            [] { return true; }, [] { return LogCellTypographyPreset::SystemMonospaced; }});
    return *source;
}

// The offscreen pointer may rest over a new window; the tests hover on purpose only.
void unhover(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    QApplication::processEvents();
}

// A list shown offscreen at a lane's size.
std::unique_ptr<LaneLogListView> showList(
    WindowViewModel &session, const QUuid &lane, QSize size = QSize(336, 400))
{
    auto list = std::make_unique<LaneLogListView>(session, lane, rowStyles());
    list->resize(size);
    list->show();
    QApplication::processEvents();
    unhover(list.get());
    return list;
}

// Lists side by side in one window, as a lane grid shows them.
struct ListsWindow {
    QWidget window;
    QList<LaneLogListView *> lists;
    ListsWindow(WindowViewModel &session, const QList<QUuid> &lanes)
    {
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        for (const QUuid &lane : lanes) {
            lists.append(new LaneLogListView(session, lane, rowStyles()));
            row->addWidget(lists.back());
        }
        window.resize(int(lanes.size()) * 336, 400);
        window.show();
        QApplication::processEvents();
        for (LaneLogListView *list : lists)
            unhover(list);
    }
};

QList<LogEventPtr> entries(int from, int count, const QString &subsystem = "com.example")
{
    QList<LogEventPtr> result;
    for (int n = from; n < from + count; ++n)
        result.append(
            entry(QStringLiteral("e%1").arg(n), subsystem, QStringLiteral("entry %1").arg(n)));
    return result;
}

double distanceFromBottom(const LaneLogListView &list)
{
    return LaneLogListRules::distanceFromBottom(*list.scrollGeometry());
}

void wheel(LaneLogListView &list, int pixels)
{
    QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(0, pixels), QPoint(0, pixels),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &event);
}

struct LiveLists {
    SessionHarness h;
    std::unique_ptr<WindowViewModel> session;
    explicit LiveLists(QList<LaneModel> lanes = {allLane()})
        : session(h.make(liveDocument(std::move(lanes))))
    {
    }
    QUuid lane(qsizetype i = 0) const { return session->document().lanes[i].id; }
};

TEST(LaneLogListView, RowsFollowTheSessionAndOtherLanesAreLeftAlone)
{
    LiveLists w({subsystemLane("a", 0), subsystemLane("b", 1)});
    w.session->stopFollowing(w.lane(0));
    ListsWindow window(*w.session, {w.lane(0), w.lane(1)});
    LaneLogListView *a = window.lists[0];
    LaneLogListView *b = window.lists[1];
    const int paintsOfB = b->paintCount();

    w.h.feed(*w.session, entries(0, 30, "a"));
    QApplication::processEvents();
    EXPECT_EQ(a->rowStore().size(), 30);
    EXPECT_EQ(b->rowStore().size(), 0);
    // The lane that took nothing is neither read again nor repainted.
    EXPECT_EQ(b->paintCount(), paintsOfB);
    EXPECT_GT(a->paintCount(), 0);

    // Rows below the view of a list scrolled to its top are not drawn until they show.
    const int paintsOfA = a->paintCount();
    w.h.feed(*w.session, entries(30, 10, "a"));
    QApplication::processEvents();
    EXPECT_EQ(a->rowStore().size(), 40);
    EXPECT_EQ(a->paintCount(), paintsOfA);
    EXPECT_EQ(a->scrollGeometry()->contentOffsetY, 0);
    EXPECT_DOUBLE_EQ(a->scrollGeometry()->contentHeight, a->rowStore().heights().total());
}

TEST(LaneLogListView, AFollowedLaneStaysAtItsTailAndTheUserScrollsOutOfIt)
{
    LiveLists w;
    const auto list = showList(*w.session, w.lane());
    w.session->startFollowing(w.lane());
    for (int batch = 0; batch < 10; ++batch) {
        w.h.feed(*w.session, entries(batch * 20, 20));
        EXPECT_LE(distanceFromBottom(*list), bottomZone) << "batch " << batch;
    }
    EXPECT_TRUE(w.session->followLiveLaneIDs().contains(w.lane()));
    EXPECT_GT(list->scrollGeometry()->contentOffsetY, 0);

    // Up by a notch: more than the hysteresis, out of the bottom zone. The wheel is the user's
    // even while a requested scroll is recent, as it always is under a firehose.
    EXPECT_TRUE(list->isProgrammaticScroll());
    wheel(*list, 120);
    EXPECT_FALSE(w.session->followLiveLaneIDs().contains(w.lane()));

    // New entries no longer pull it down; the follow button brings it back.
    const double offset = list->scrollGeometry()->contentOffsetY;
    w.h.feed(*w.session, entries(500, 20));
    EXPECT_EQ(list->scrollGeometry()->contentOffsetY, offset);
    w.session->toggleFollow(w.lane());
    w.h.clock.runDue();
    EXPECT_LE(distanceFromBottom(*list), bottomZone);

    // Scrolling back into the bottom zone follows again, when nothing arrived in that step.
    w.h.clock.advance(programmaticScrollWindow);
    w.session->stopFollowing(w.lane());
    list->scrollToOffsetByUser(list->scrollGeometry()->contentOffsetY - 200);
    EXPECT_FALSE(w.session->followLiveLaneIDs().contains(w.lane()));
    list->scrollToOffsetByUser(list->scrollGeometry()->contentOffsetY + 190);
    EXPECT_TRUE(w.session->followLiveLaneIDs().contains(w.lane()));
}

TEST(LaneLogListView, AWheelTurnStopsFollowingWhileTheRowsItBringsAreMeasured)
{
    LiveLists w;
    const auto list = showList(*w.session, w.lane());
    // Three-line messages: rows beyond the measured band keep the one-line estimate, so the
    // rows a wheel turn brings near the view grow as they are measured.
    QList<LogEventPtr> tall;
    for (int n = 0; n < 300; ++n)
        tall.append(entry(QStringLiteral("t%1").arg(n), QStringLiteral("com.example"),
            QStringLiteral("line one %1\nline two\nline three").arg(n)));
    w.h.feed(*w.session, tall);
    w.session->startFollowing(w.lane());
    w.h.clock.runDue();
    w.h.clock.advance(programmaticScrollWindow);
    ASSERT_LE(distanceFromBottom(*list), bottomZone);
    const double heightBefore = list->scrollGeometry()->contentHeight;

    wheel(*list, 360);
    EXPECT_GT(list->scrollGeometry()->contentHeight, heightBefore)
        << "the turn measured rows that had an estimate";
    EXPECT_FALSE(w.session->followLiveLaneIDs().contains(w.lane()));
}

TEST(LaneLogListView, EachRequestedScrollClearsTheFlagOnItsOwn)
{
    LiveLists w;
    const auto list = showList(*w.session, w.lane());
    w.h.feed(*w.session, entries(0, 100));
    w.session->startFollowing(w.lane());

    // A request every 40 ms, as a firehose makes: the flag still comes down a quarter second
    // after the first, between two requests.
    int cleared = 0;
    for (int step = 0; step < 20; ++step) {
        w.session->rescrollFollowedLanes();
        w.h.clock.advance(40ms);
        if (!list->isProgrammaticScroll())
            ++cleared;
    }
    EXPECT_GT(cleared, 0);
    w.h.clock.advance(programmaticScrollWindow);
    EXPECT_FALSE(list->isProgrammaticScroll());
}

TEST(LaneLogListView, TokensScrollToTheTailOrThePinnedEntry)
{
    LiveLists w;
    w.session->stopFollowing(w.lane());
    const auto list = showList(*w.session, w.lane());
    w.h.feed(*w.session, entries(0, 100));
    ASSERT_EQ(list->scrollGeometry()->contentOffsetY, 0);

    // The window's token scrolls every list, animated.
    w.session->goLive();
    w.h.clock.advance(100ms);
    const double midway = list->scrollGeometry()->contentOffsetY;
    EXPECT_GT(midway, 0);
    EXPECT_GT(distanceFromBottom(*list), bottomZone);
    w.h.clock.advance(animatedScrollDuration);
    EXPECT_LE(distanceFromBottom(*list), 0.5);

    // A pin puts its entry at the top.
    w.session->pinLaneScroll(w.lane(), QStringLiteral("e40"));
    w.h.clock.runDue();
    const qsizetype pinned = list->rowStore().indexOf(QStringLiteral("e40"));
    EXPECT_NEAR(list->rowRect(pinned).top(), 0, 1e-6);

    // A pin to an entry the list does not hold moves nothing; the flag still comes down.
    w.h.clock.advance(programmaticScrollWindow);
    const double before = list->scrollGeometry()->contentOffsetY;
    w.session->pinLaneScroll(w.lane(), QStringLiteral("missing"));
    w.h.clock.runDue();
    EXPECT_EQ(list->scrollGeometry()->contentOffsetY, before);
    EXPECT_TRUE(list->isProgrammaticScroll());
    w.h.clock.advance(programmaticScrollWindow);
    EXPECT_FALSE(list->isProgrammaticScroll());
}

TEST(LaneLogListView, AResizedFollowedListGoesBackToItsTail)
{
    LiveLists w;
    const auto list = showList(*w.session, w.lane());
    w.h.feed(*w.session, entries(0, 100));
    w.session->startFollowing(w.lane());
    w.session->rescrollFollowedLanes();
    w.h.clock.advance(programmaticScrollWindow);
    list->resize(336, 300);
    w.h.clock.runDue();
    EXPECT_LE(distanceFromBottom(*list), 0.5);

    // Not followed: the offset stays.
    w.h.clock.advance(programmaticScrollWindow);
    w.session->stopFollowing(w.lane());
    list->scrollToOffsetByUser(100);
    list->resize(336, 500);
    w.h.clock.runDue();
    EXPECT_EQ(list->scrollGeometry()->contentOffsetY, 100);
}

TEST(LaneLogListView, TheDrawerInsetLeavesTheScrollGeometryAlone)
{
    LiveLists w;
    const auto list = showList(*w.session, w.lane());
    w.h.feed(*w.session, entries(0, 100));
    w.session->startFollowing(w.lane());
    w.session->rescrollFollowedLanes();
    w.h.clock.advance(programmaticScrollWindow);
    const LaneScrollGeometry before = *list->scrollGeometry();
    const QSize viewport = list->viewport()->size();

    list->setBottomInset(180);
    QApplication::processEvents();
    EXPECT_EQ(*list->scrollGeometry(), before);
    EXPECT_EQ(list->viewport()->size(), viewport);
    // The list moved up: its newest row ends where the drawer begins.
    EXPECT_EQ(list->viewport()->geometry().top(), -180);
    EXPECT_FALSE(list->isProgrammaticScroll());
    list->setBottomInset(0);
    QApplication::processEvents();
    EXPECT_EQ(*list->scrollGeometry(), before);
}

TEST(LaneLogListView, SelectionByClicksAndArrows)
{
    LiveLists w;
    w.session->stopFollowing(w.lane());
    const auto list = showList(*w.session, w.lane());
    w.h.feed(*w.session, entries(0, 10));
    const auto centre = [&](qsizetype row) { return list->rowRect(row).center().toPoint(); };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre(1));
    ASSERT_TRUE(w.session->selectedLog());
    EXPECT_EQ(w.session->selectedLog()->eventID, QStringLiteral("e1"));
    EXPECT_EQ(w.session->focusedLogListLaneID(), w.lane());

    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_EQ(w.session->selectedLog()->eventID, QStringLiteral("e2"));
    QTest::keyClick(list.get(), Qt::Key_Up);
    QTest::keyClick(list.get(), Qt::Key_Up);
    EXPECT_EQ(w.session->selectedLog()->eventID, QStringLiteral("e0"));

    // Control-click on the selected row clears it, on another selects that one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(0));
    EXPECT_FALSE(w.session->selectedLog());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(1));
    EXPECT_EQ(w.session->selectedLog()->eventID, QStringLiteral("e1"));
}

TEST(LaneLogListView, ControlCCopiesOnlyTheSelectionOfItsOwnFocusedLane)
{
    LiveLists w({subsystemLane("a", 0), subsystemLane("b", 1)});
    const auto a = showList(*w.session, w.lane(0));
    const auto b = showList(*w.session, w.lane(1));
    w.h.feed(*w.session, entries(0, 3, "a") + entries(10, 3, "b"));

    const auto pressCopy = [](LaneLogListView &list) {
        // Under Control the key's text is a control character: the key code is what counts.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
        QApplication::sendEvent(&list, &press);
        return press.isAccepted();
    };

    w.session->setSelectedEventIDs({QStringLiteral("e1")}, w.lane(0));
    QApplication::setActiveWindow(a.get());
    a->setFocus();
    ASSERT_TRUE(a->hasFocus());
    EXPECT_TRUE(pressCopy(*a));
    EXPECT_EQ(w.h.clipboard.writes,
        QStringList{w.session->selectedDetail(w.lane(0))->event->copyLineText()});

    // The selection lies in another lane: ignored here and passed on.
    QApplication::setActiveWindow(b.get());
    b->setFocus();
    EXPECT_FALSE(pressCopy(*b));
    EXPECT_EQ(w.h.clipboard.writes.size(), 1);
    // Other keys under Control pass on too.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(a.get(), &other);
    EXPECT_FALSE(other.isAccepted());
    // Not focused: ignored.
    QApplication::setActiveWindow(b.get());
    ASSERT_FALSE(a->hasFocus());
    EXPECT_FALSE(pressCopy(*a));
    EXPECT_EQ(w.h.clipboard.writes.size(), 1);
}

TEST(LaneLogListView, EmptyStatesAndTheBaseFilterPrompt)
{
    SessionHarness h;
    const auto unset = h.make(makeDocument(SessionLogSource::host, BaseFilter::Empty));
    const QUuid lane = unset->document().lanes[0].id;
    const auto list = showList(*unset, lane);
    EXPECT_EQ(list->emptyState(), LaneLogListRules::EmptyState::clear);
    EXPECT_TRUE(list->showsBaseFilterPrompt());
    QSignalSpy opened(unset.get(), &WindowViewModel::openBaseFilterSheetRequested);
    QSignalSpy activated(list.get(), &LaneLogListView::baseFilterPromptActivated);
    list->setFocus();
    QTest::mouseClick(list->findChild<QAbstractButton *>(), Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_FALSE(list->hasFocus());

    // While the lane is edited the prompt steps aside.
    unset->beginEditing(lane);
    EXPECT_FALSE(list->showsBaseFilterPrompt());

    LiveLists live;
    const auto filtered = showList(*live.session, live.lane());
    EXPECT_EQ(filtered->emptyState(), LaneLogListRules::EmptyState::noLogs);
    EXPECT_FALSE(filtered->showsBaseFilterPrompt());
}

TEST(LaneLogListView, ArchiveLoadingIndicatorsAndEdgePages)
{
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    const auto list = showList(*w.session, id);
    w.session->loadArchiveForAllLanes();
    EXPECT_EQ(list->loadingKind(), LaneArchiveLoadKind::Rescan);
    EXPECT_EQ(list->emptyState(), LaneLogListRules::EmptyState::loading);

    // A full page: the archive holds more before it.
    w.session->mergeArchivePage(
        id, range(0, 1000), LogArchiveAnchor::end(), LaneArchiveLoadKind::Rescan, 1000, 1000);
    w.h.clock.runDue();
    EXPECT_FALSE(list->loadingKind());
    EXPECT_LE(distanceFromBottom(*list), 0.5);
    w.h.clock.advance(programmaticScrollWindow);
    const QSet<QUuid> following = w.session->followLiveLaneIDs();

    // Near the top an older page is asked for, and its indicator shows over the rows.
    list->scrollToOffsetByUser(0);
    EXPECT_EQ(list->loadingKind(), LaneArchiveLoadKind::OlderEdge);
    EXPECT_EQ(w.session->laneArchiveLoading().value(id), LaneArchiveLoadKind::OlderEdge);
    // Scrolling never changes following in an archive window.
    EXPECT_EQ(w.session->followLiveLaneIDs(), following);
}

TEST(LaneLogListView, RowsInViewAreRecordedWithTheGeometryThatShowsThem)
{
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    const auto list = showList(*w.session, id);
    // A first page at the archive's end: the session asks for the tail before the rows come.
    w.session->mergeArchivePage(
        id, range(0, 300), LogArchiveAnchor::end(), LaneArchiveLoadKind::Rescan, 1000, 1000);
    w.h.clock.runDue();

    EXPECT_LE(distanceFromBottom(*list), 0.5);
    EXPECT_FALSE(w.session->laneAwaitingTailPin().contains(id));
    // The rows the tail scroll brought into view are recorded as at the tail.
    EXPECT_TRUE(w.session->lanePinnedToTail().value(id));
    ASSERT_TRUE(list->visibleRowIDs());
    EXPECT_EQ(list->visibleRowIDs()->second, stamped(299)->id);

    // A pin scrolls its entry to the top: recorded with the geometry of that scroll, so the lane
    // is no longer taken as being at its tail.
    w.h.clock.advance(programmaticScrollWindow);
    w.session->pinLaneScroll(id, stamped(100)->id);
    w.h.clock.runDue();
    EXPECT_EQ(list->visibleRowIDs()->first, stamped(100)->id);
    EXPECT_FALSE(w.session->lanePinnedToTail().value(id));
    EXPECT_EQ(w.session->laneVisibleEventID().value(id), stamped(100)->id);

    // Back at the tail, then reading higher up is recorded with the first row in view.
    list->scrollToOffsetByUser(1e9);
    EXPECT_TRUE(w.session->lanePinnedToTail().value(id));
    w.h.clock.advance(programmaticScrollWindow);
    list->scrollToOffsetByUser(list->scrollGeometry()->contentOffsetY - 1000);
    EXPECT_FALSE(w.session->lanePinnedToTail().value(id));
    EXPECT_EQ(w.session->laneVisibleEventID().value(id), list->visibleRowIDs()->first);
}

TEST(LaneLogListView, TheStripScrollsByPointerAndLeavesTheHandleItsPixels)
{
    LiveLists w;
    w.session->stopFollowing(w.lane());
    const auto list = showList(*w.session, w.lane(), QSize(336, 400));
    w.h.feed(*w.session, entries(0, 200));
    const int stripX = list->viewport()->width() - 12;
    const auto largest = [&] {
        return list->scrollGeometry()->contentHeight - list->scrollGeometry()->containerHeight;
    };

    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(stripX + 4, 200));
    EXPECT_TRUE(list->isScrollChromeDragging());
    EXPECT_NEAR(list->scrollGeometry()->contentOffsetY, largest() / 2, largest() * 0.02);
    QMouseEvent drag(QEvent::MouseMove, QPointF(stripX + 4, 420), list->mapToGlobal(QPointF(0, 0)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drag);
    EXPECT_LE(distanceFromBottom(*list), 0.5);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(stripX + 4, 395));
    EXPECT_FALSE(list->isScrollChromeDragging());

    // The rightmost 4 pixels belong to the resize handle.
    const double before = list->scrollGeometry()->contentOffsetY;
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(stripX + 10, 10));
    EXPECT_FALSE(list->isScrollChromeDragging());
    EXPECT_EQ(list->scrollGeometry()->contentOffsetY, before);
}

TEST(LaneLogListView, TheScrollIndicatorShowsOnScrollingAndFadesASecondLater)
{
    LiveLists w;
    const auto list = showList(*w.session, w.lane());
    EXPECT_EQ(list->scrollChromeOpacity(), 0);
    // Following the newest entries is no scrolling of the user's.
    w.h.feed(*w.session, entries(0, 200));
    EXPECT_EQ(list->scrollChromeOpacity(), 0);

    w.h.clock.advance(programmaticScrollWindow);
    list->scrollToOffsetByUser(300);
    EXPECT_EQ(list->scrollChromeOpacity(), 1);
    w.h.clock.advance(fadeDelay);
    EXPECT_EQ(list->scrollChromeOpacity(), 1);
    w.h.clock.advance(fadeDuration / 2);
    EXPECT_GT(list->scrollChromeOpacity(), 0);
    EXPECT_LT(list->scrollChromeOpacity(), 0.5);
    w.h.clock.advance(fadeDuration);
    EXPECT_EQ(list->scrollChromeOpacity(), 0);

    // Over the lane it stays; leaving starts the fade again.
    list->setLaneHovered(true);
    EXPECT_EQ(list->scrollChromeOpacity(), 1);
    list->setLaneHovered(false);
    EXPECT_EQ(list->scrollChromeOpacity(), 0);
    list->scrollToOffsetByUser(100);
    list->setLaneHovered(true);
    w.h.clock.advance(fadeDelay + fadeDuration);
    EXPECT_EQ(list->scrollChromeOpacity(), 1);
    list->setLaneHovered(false);
    w.h.clock.advance(fadeDelay + fadeDuration);
    EXPECT_EQ(list->scrollChromeOpacity(), 0);
}

} // namespace
