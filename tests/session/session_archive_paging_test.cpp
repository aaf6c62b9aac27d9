/*
 * These tests drive a window session over an archive through a fake reader that records each read
 * and answers it only when told to. Some call mergeArchivePage directly to check how a page
 * changes a lane's buffer, flags and pins. Others follow a whole request: the session issues a
 * read, the test answers it by its index in the order of issue, and ArchiveWindow::deliver lets
 * the session take the result. Buffer checks on an answered read therefore come after deliver. The
 * last test uses a live window to check how a saved search is undone.
 */
#include "support/ArchiveWindow.h"

#include "filter/PredicateCompiler.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One merge and its outcome. The pairs are half-open ranges of entry numbers, so {5, 6} is entry 5
// alone and {} is no entry.
struct MergeCase {
    const char *name;
    qint64 limit;
    std::pair<int, int> existing;
    std::pair<int, int> page;
    LaneArchiveLoadKind kind;
    LogArchiveAnchor::Kind anchor;
    // The number of entries the read asked for; a page shorter than this means the archive ran out
    // in the direction of the read.
    qint64 pageLimit;
    std::pair<int, int> expected;
    // No value means that the lane must have no flag recorded, which is different from a recorded
    // false.
    std::optional<bool> reachedStart;
    std::optional<bool> reachedEnd;
};

// GoogleTest finds this by argument lookup and prints the row's name in place of the raw bytes of
// the struct.
void PrintTo(const MergeCase &value, std::ostream *out)
{
    *out << value.name;
}

class MergePage : public ::testing::TestWithParam<MergeCase> { };

TEST_P(MergePage, CutsToTheCapAndSetsTheReachedFlags)
{
    const MergeCase c = GetParam();
    LaneModel lane = allLane();
    lane.retentionHistoryLimit = c.limit;
    ArchiveWindow w({lane});
    const QUuid id = w.lane().id;
    // Seeding with a before anchor leaves both reached flags unrecorded, so a flag found later
    // comes from the merge under test. An empty range is skipped, and the lane then starts without
    // a buffer.
    if (c.existing.second > c.existing.first)
        w.session->mergeArchivePage(id, range(c.existing.first, c.existing.second),
            LogArchiveAnchor::before({}), LaneArchiveLoadKind::Rescan, c.limit, c.limit);
    const WindowViewModel::Events page = range(c.page.first, c.page.second);
    // The before and after anchors carry an empty cursor, as these rows are about the page and not
    // the place it was read from. An around anchor needs a real time and takes that of the entry
    // ten places into the page.
    const LogArchiveAnchor anchor = c.anchor == LogArchiveAnchor::Kind::End
        ? LogArchiveAnchor::end()
        : c.anchor == LogArchiveAnchor::Kind::After ? LogArchiveAnchor::after({})
        : c.anchor == LogArchiveAnchor::Kind::Before
        ? LogArchiveAnchor::before({})
        : LogArchiveAnchor::around(stamped(c.page.first + 10)->timestamp);

    w.session->mergeArchivePage(id, page, anchor, c.kind, c.limit, c.pageLimit);

    EXPECT_EQ(w.bufferIDs(), idsOf(range(c.expected.first, c.expected.second)));
    // The key is looked up first because value() gives false for a missing lane and would hide the
    // difference between unknown and not reached.
    EXPECT_EQ(w.session->laneReachedArchiveStart().contains(id)
            ? std::optional(w.session->laneReachedArchiveStart().value(id))
            : std::nullopt,
        c.reachedStart);
    EXPECT_EQ(w.session->laneReachedArchiveEnd().contains(id)
            ? std::optional(w.session->laneReachedArchiveEnd().value(id))
            : std::nullopt,
        c.reachedEnd);
}

using K = LaneArchiveLoadKind;
using A = LogArchiveAnchor::Kind;

// In newerAllNew, 1000 held plus 500 new entries exceed the cap by 500, so the oldest 500 go and
// the start is no longer reached. In olderCutsNewest, 800 plus 500 lose the newest 300, and the
// end is no longer reached. An overlap is merged once: newerShort adds only 600 to 699, and its
// 200 of 500 entries prove the end. newerAllSeen returns a full page, yet the end counts as
// reached because nothing in it was new. A rescan over the cap keeps the front of its page, as
// aroundLong and capOfOne show.
INSTANTIATE_TEST_SUITE_P(Table, MergePage,
    ::testing::Values(MergeCase{"newerAllNew", 1000, {0, 1000}, {1000, 1500}, K::NewerEdge,
                          A::After, 500, {500, 1500}, false, false},
        MergeCase{"newerAllSeen", 1000, {0, 600}, {300, 600}, K::NewerEdge, A::After, 300, {0, 600},
            std::nullopt, true},
        MergeCase{"newerShort", 1000, {0, 600}, {500, 700}, K::NewerEdge, A::After, 500, {0, 700},
            std::nullopt, true},
        MergeCase{"olderShort", 1000, {500, 1000}, {300, 500}, K::OlderEdge, A::Before, 500,
            {300, 1000}, true, std::nullopt},
        MergeCase{"olderCutsNewest", 1000, {500, 1300}, {0, 500}, K::OlderEdge, A::Before, 500,
            {0, 1000}, false, false},
        MergeCase{"endShort", 1000, {}, {0, 300}, K::Rescan, A::End, 1000, {0, 300}, true, true},
        MergeCase{"endFull", 1000, {}, {0, 1000}, K::Rescan, A::End, 1000, {0, 1000}, false, true},
        MergeCase{"aroundLong", 1000, {0, 50}, {0, 1500}, K::Rescan, A::Around, 1000, {0, 1000},
            false, false},
        MergeCase{"capOfOne", 1, {}, {5, 9}, K::Rescan, A::End, 1, {5, 6}, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionArchivePaging, ARescanAtTheEndPinsTheTailAndAroundADatePinsTheEntryAtIt)
{
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    // A rescan at the end raises three signals: the lane is pinned to its tail, it waits for the
    // view to confirm that, and its scroll token goes from nothing to 1.
    w.session->mergeArchivePage(id, range(0, 300), LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    EXPECT_TRUE(w.session->lanePinnedToTail().value(id));
    EXPECT_TRUE(w.session->laneAwaitingTailPin().contains(id));
    EXPECT_EQ(w.session->laneScrollToLiveToken().value(id), 1);
    // Confirming ends only the wait.
    w.session->confirmTailPinned(id);
    EXPECT_FALSE(w.session->laneAwaitingTailPin().contains(id));

    // Reading around a date releases the tail and pins the entry at that time instead, so the view
    // can open on it although the page holds many others.
    w.session->mergeArchivePage(id, range(0, 1500),
        LogArchiveAnchor::around(stamped(20)->timestamp), K::Rescan, 1000, 1000);
    EXPECT_FALSE(w.session->lanePinnedToTail().value(id));
    EXPECT_EQ(w.session->laneScrollPins().value(id).eventID, stamped(20)->id);
    const qint64 token = w.session->laneScrollPins().value(id).token;
    // Pinning the same entry again must still raise the token, or the repeated request would look
    // identical to the one before.
    w.session->pinLaneScroll(id, stamped(20)->id);
    EXPECT_EQ(w.session->laneScrollPins().value(id).token, token + 1);
}

TEST(SessionArchivePaging, PinTokensStartAboveZeroAndKeepGrowingAcrossAReset)
{
    ArchiveWindow w({allLane(), allLane()});
    const QUuid first = w.lane(0).id;
    const QUuid second = w.lane(1).id;
    w.session->pinLaneScroll(first, stamped(1)->id);
    const qint64 firstToken = w.session->laneScrollPins().value(first).token;
    EXPECT_EQ(firstToken, 1);
    // The second lane's first token already exceeds the first lane's, so tokens grow across lanes
    // and not per lane.
    w.session->pinLaneScroll(second, stamped(2)->id);
    EXPECT_GT(w.session->laneScrollPins().value(second).token, firstToken);

    const qint64 beforeReset = w.session->laneScrollPins().value(second).token;
    // A reset drops the pins but not the count. If counting began again at 1, a new pin could
    // carry a token that was already used.
    w.session->resetSession();
    EXPECT_TRUE(w.session->laneScrollPins().isEmpty());
    w.session->pinLaneScroll(first, stamped(1)->id);
    EXPECT_GT(w.session->laneScrollPins().value(first).token, beforeReset);
}

TEST(SessionArchivePaging, TheReadingPositionAnchorsReloadsUnlessTheLaneIsAtItsTail)
{
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    // A lane that has never been read is anchored at the end.
    EXPECT_EQ(w.session->archiveAnchor(id), LogArchiveAnchor::end());
    w.session->mergeArchivePage(id, range(0, 100), LogArchiveAnchor::end(), K::Rescan, 1000, 1000);

    // An entry that the buffer lacks has no known time. The lane still leaves its tail, but no
    // visible entry is recorded, so the anchor stays at the end.
    w.session->recordArchiveScrollPosition(id, QStringLiteral("missing"), false);
    EXPECT_FALSE(w.session->lanePinnedToTail().value(id));
    EXPECT_FALSE(w.session->laneVisibleEventID().contains(id));
    EXPECT_EQ(w.session->archiveAnchor(id), LogArchiveAnchor::end());

    w.session->recordArchiveScrollPosition(id, stamped(40)->id, false);
    EXPECT_EQ(w.session->archiveAnchor(id), LogArchiveAnchor::around(stamped(40)->timestamp));
    // Reaching the tail overrides the position recorded just before, and reloads follow the end
    // again.
    w.session->recordArchiveScrollPosition(id, std::nullopt, true);
    EXPECT_EQ(w.session->archiveAnchor(id), LogArchiveAnchor::end());
}

TEST(SessionArchivePaging, OpeningLoadsTheNewestPageOfEachLaneWithItsQuery)
{
    LaneModel lane = allLane();
    // A limit of zero must still lead to a read of one entry, as the query's limit below checks.
    lane.retentionHistoryLimit = 0;
    ArchiveWindow w({lane, subsystemLane(QStringLiteral("b"), 1)});
    w.session->startStreaming();
    ASSERT_EQ(w.reader->reads.size(), 2);
    EXPECT_EQ(w.reader->reads[0].archivePath, w.folder.path());
    EXPECT_EQ(w.reader->reads[0].query.anchor, LogArchiveAnchor::end());
    EXPECT_EQ(w.reader->reads[0].query.limit, 1);
    // The expected predicate is built from the window's base predicate and the lane's own, so each
    // lane asks only for what it shows.
    EXPECT_EQ(w.reader->reads[1].query.predicate,
        LogArchiveQuery::combinedPredicate(
            w.session->document().basePredicate, false, w.lane(1).predicate, std::nullopt));
    EXPECT_EQ(w.session->laneArchiveLoading().value(w.lane(1).id), K::Rescan);

    // Only the second lane is answered. The first stays in its loading state, which the last check
    // of this test relies on.
    w.reader->answer(1, range(0, 10));
    ArchiveWindow::deliver();
    EXPECT_EQ(w.bufferIDs(1), idsOf(range(0, 10)));
    EXPECT_FALSE(w.session->laneArchiveLoading().contains(w.lane(1).id));

    // Resuming reloads only lanes that hold nothing and load nothing.
    w.session->startStreaming();
    // The first lane is still loading and the second holds ten entries, so neither is read again.
    EXPECT_EQ(w.reader->reads.size(), 2);
}

TEST(SessionArchivePaging, OnlyTheNewestRequestOfALaneIsMerged)
{
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    w.session->loadArchivePage(id, LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    w.session->loadArchivePage(id, LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    // The second request for the lane cancels the first, so an old page cannot land on top of a
    // newer one.
    EXPECT_TRUE(w.reader->reads[0].cancelled);
    w.reader->answer(1, range(5, 8));
    ArchiveWindow::deliver();
    EXPECT_EQ(w.bufferIDs(), idsOf(range(5, 8)));
}

TEST(SessionArchivePaging, APageThatCompletesAfterItsCancellationIsDropped)
{
    // A reader whose cancelled reads still deliver the page they had read.
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    w.session->loadArchivePage(id, LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    // Answer first, so the fake's cancellation finds the read already answered.
    w.reader->answer(0, range(0, 5));
    // The page is already on its way when the buffers are cleared. Merging it would refill a lane
    // that was just emptied, so it has to be dropped on delivery.
    w.session->clearBuffers();
    ArchiveWindow::deliver();
    EXPECT_TRUE(w.bufferIDs().isEmpty());
    EXPECT_TRUE(w.session->laneArchiveCleared().contains(id));

    // The same while the archive goes missing: the old page must not hide the message.
    w.session->loadArchivePage(id, LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    w.reader->answer(1, range(0, 5));
    // With the folder gone, the next request fails at once while the page answered above is still
    // undelivered. A merge clears the stream error, so letting that page through would wipe the
    // message.
    QDir(w.folder.path()).removeRecursively();
    w.session->loadArchivePage(id, LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    ArchiveWindow::deliver();
    EXPECT_TRUE(w.session->isArchiveMissing());
    EXPECT_EQ(w.session->streamError(), QStringLiteral("The log archive could not be found."));
    EXPECT_TRUE(w.bufferIDs().isEmpty());
}

TEST(SessionArchivePaging, AFailedReadIsShownAndTheLaneKeepsItsEntries)
{
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    w.session->mergeArchivePage(id, range(0, 3), LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    w.session->loadArchivePage(id, LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    const LogArchiveError failure = LogArchiveError::queryFailed(QStringLiteral("bad query"));
    // The failure ends the lane's loading state and sets the window's error, but leaves the three
    // entries merged earlier untouched.
    w.reader->answer(0, std::unexpected(LogArchiveReadError(failure)));
    ArchiveWindow::deliver();
    EXPECT_EQ(w.session->streamError(), failure.description());
    EXPECT_FALSE(w.session->laneArchiveLoading().contains(id));
    EXPECT_EQ(w.bufferIDs(), idsOf(range(0, 3)));

    // The next successful merge takes the error away again.
    w.session->mergeArchivePage(id, range(0, 1), LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    EXPECT_EQ(w.session->streamError(), std::nullopt);
}

TEST(SessionArchivePaging, AMissingArchiveIsReportedByEveryRequest)
{
    ArchiveWindow w;
    QDir(w.folder.path()).removeRecursively();
    // The missing folder is noticed before any read is issued. No lane may be marked as loading
    // either, since no answer would arrive to end that state.
    w.session->startStreaming();
    EXPECT_TRUE(w.session->isArchiveMissing());
    EXPECT_TRUE(w.reader->reads.isEmpty());
    w.session->goLive();
    EXPECT_TRUE(w.reader->reads.isEmpty());
    EXPECT_FALSE(w.session->laneArchiveLoading().contains(w.lane().id));
}

TEST(SessionArchivePaging, GoingLiveReloadsTheNewestPageOfEveryLaneWhereverItWasRead)
{
    ArchiveWindow w({allLane("one", 0), allLane("two", 1)});
    const QUuid one = w.lane(0).id;
    w.session->mergeArchivePage(one, range(0, 100), LogArchiveAnchor::end(), K::Rescan, 1000, 1000);
    // The lane is moved off its tail so that a reload following the reading position would anchor
    // around entry 40; going live has to ignore that position.
    w.session->recordArchiveScrollPosition(one, stamped(40)->id, false);
    ASSERT_NE(w.session->archiveAnchor(one), LogArchiveAnchor::end());
    // Clearing marks the lanes as cleared, which would hold back ordinary loading. Going live must
    // lift that mark and read both lanes.
    w.session->clearBuffers();

    w.session->goLive();
    EXPECT_TRUE(w.session->laneArchiveCleared().isEmpty());
    ASSERT_EQ(w.reader->reads.size(), 2);
    // std::as_const keeps the range loop from detaching the shared Qt list.
    for (const FakeArchiveReader::Read &read : std::as_const(w.reader->reads))
        EXPECT_EQ(read.query.anchor, LogArchiveAnchor::end());
    w.reader->answer(0, range(200, 210));
    ArchiveWindow::deliver();
    EXPECT_EQ(w.bufferIDs(0), idsOf(range(200, 210)));
    EXPECT_TRUE(w.session->lanePinnedToTail().value(one));
    // The lane's own pin brings it to the tail, so the token that is not kept per lane stays at
    // zero.
    EXPECT_EQ(w.session->scrollToLiveToken(), 0);
}

TEST(SessionArchivePaging, ResumingAPausedLaneLoadsTheLanesThatHoldNothing)
{
    LaneModel paused = allLane("one", 0);
    paused.isPaused = true;
    ArchiveWindow w({paused, allLane("two", 1)});
    w.session->mergeArchivePage(
        w.lane(1).id, range(0, 3), LogArchiveAnchor::end(), K::Rescan, 1000, 1000);

    // Resuming lane one starts a read because it is empty; lane two already holds three entries
    // and is left alone.
    w.session->togglePause(w.lane(0).id);
    EXPECT_FALSE(w.lane(0).isPaused);
    EXPECT_EQ(w.reader->reads.size(), 1);
    EXPECT_TRUE(w.session->laneArchiveLoading().contains(w.lane(0).id));
    EXPECT_FALSE(w.session->laneArchiveLoading().contains(w.lane(1).id));
}

// A scroll position above a viewport 400 high. No anchor means that no page may be asked for.
struct EdgeCase {
    const char *name;
    double offset;
    double contentHeight;
    std::optional<LogArchiveAnchor::Kind> anchor;
};

void PrintTo(const EdgeCase &value, std::ostream *out)
{
    *out << value.name;
}

class EdgePaging : public ::testing::TestWithParam<EdgeCase> { };

TEST_P(EdgePaging, AsksForHalfALimitAtTheEdgeNearTheViewport)
{
    const EdgeCase c = GetParam();
    ArchiveWindow w;
    const QUuid id = w.lane().id;
    // The before anchor leaves both reached flags unset, so neither edge is ruled out as the end
    // of the archive.
    w.session->mergeArchivePage(
        id, range(100, 200), LogArchiveAnchor::before({}), K::Rescan, 1000, 1000);
    w.session->loadArchivePageAtEdge(id, c.offset, c.contentHeight, 400);
    if (!c.anchor) {
        EXPECT_TRUE(w.reader->reads.isEmpty());
        return;
    }
    ASSERT_EQ(w.reader->reads.size(), 1);
    const LogArchiveQuery query = w.reader->reads[0].query;
    EXPECT_EQ(query.limit, 500);
    EXPECT_EQ(query.anchor.kind(), *c.anchor);
    // An older page continues from the oldest held entry, 100, and a newer page from the newest,
    // 199.
    EXPECT_EQ(
        query.anchor.cursor().eventID, (*c.anchor == A::Before ? stamped(100) : stamped(199))->id);
}

INSTANTIATE_TEST_SUITE_P(Table, EdgePaging,
    ::testing::Values(EdgeCase{"top", 10, 2000, A::Before},
        EdgeCase{"bottom", 1550, 2000, A::After}, EdgeCase{"middle", 700, 2000, std::nullopt},
        EdgeCase{"contentBarelyTaller", 0, 400.4, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionArchivePaging, ClearedLanesStayEmptyUntilSearchedAndRestoringDoesNotClear)
{
    ArchiveWindow w({allLane("one", 0), allLane("two", 1)});
    w.session->clearBuffers();
    // Both lanes are empty, but lanes the user cleared are skipped here, unlike lanes that were
    // never filled.
    w.session->startStreaming();
    EXPECT_TRUE(w.reader->reads.isEmpty());

    w.session->setLocalSearchText(w.lane(1).id, QStringLiteral("a"));
    w.h.clock.advance(100ms);
    w.session->setLocalSearchText(w.lane(1).id, QStringLiteral("ab"));
    w.h.clock.advance(100ms);
    w.session->setLocalSearchText(w.lane(1).id, QStringLiteral("abc"));
    // Each change of the text restarts a wait of 350 ms. The last change comes 200 ms after the
    // first, so the read is due at 550 ms; this step stops 1 ms short of it.
    w.h.clock.advance(349ms);
    EXPECT_TRUE(w.reader->reads.isEmpty());
    w.h.clock.advance(1ms);
    ASSERT_EQ(w.reader->reads.size(), 1);
    EXPECT_TRUE(w.reader->reads[0].query.predicate.contains(QStringLiteral("abc")));
    EXPECT_TRUE(w.session->laneArchiveCleared().contains(w.lane(0).id));
    EXPECT_FALSE(w.session->laneArchiveCleared().contains(w.lane(1).id));
    // The two earlier texts must leave no read behind.
    w.h.clock.advance(1s);
    EXPECT_EQ(w.reader->reads.size(), 1);

    // Clearing for a reload lifts the cleared mark and also ends the second lane's unanswered
    // load. Both lanes are then read again, which brings the total from one to three.
    w.session->clearBuffers(WindowViewModel::BufferClearing::forReload);
    EXPECT_TRUE(w.session->laneArchiveCleared().isEmpty());
    w.session->startStreaming();
    EXPECT_EQ(w.reader->reads.size(), 3);
}

TEST(SessionSearchText, ClearingASearchThatARelaunchCompiledLetsEveryEntryBack)
{
    SessionHarness h;
    LaneModel lane = allLane();
    lane.fieldConfig = FieldConfig::empty();
    lane.matchMode = MatchMode::Filtered;
    lane.fieldConfig.subsystem = QStringLiteral("com.example");
    // The lane starts with the predicate its fields produce, so the same call can give the
    // expected value once the search is gone.
    lane.predicate = fieldModePredicate(lane.fieldConfig, lane.matchMode);
    auto first = h.make(liveDocument({lane}));
    first->setLocalSearchText(lane.id, QStringLiteral("needle"));

    // The next run builds its window from the saved lane.
    auto second = h.make(liveDocument({first->document().lanes[0]}));
    second->startStreaming();
    // Only entry 1 matches both the subsystem and the search, while entry 2 fails the search alone
    // and entry 3 fails both.
    h.feed(*second,
        {entry("1", "com.example", "needle"), entry("2", "com.example", "hay"),
            entry("3", "other", "hay")});

    // Nothing is fed again after this, so entry 2 can return only if it was retained while the
    // search hid it. Entry 3 stays out because of the subsystem field.
    second->setLocalSearchText(lane.id, QString());
    const LaneModel shown = second->document().lanes[0];
    EXPECT_EQ(idsOf(second->laneBuffers().value(lane.id)), (QStringList{"1", "2"}));
    EXPECT_EQ(idsOf(second->visibleEvents(shown)), (QStringList{"1", "2"}));
    // The predicate must be back to what the fields alone give, with no trace of the search text
    // that came with the saved lane.
    EXPECT_EQ(shown.predicate, fieldModePredicate(lane.fieldConfig, lane.matchMode));
}

} // namespace
