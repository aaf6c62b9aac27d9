/*
 * Follows log entries from the queue into the session buffer, the lane buffers and the cached rows
 * a lane shows. Entries normally wait in a pending batch until 40 ms have passed on the harness's
 * clock; the flush then routes them by lane predicate, trims the buffers to their limits and
 * signals what changed. Rows that have been read before are cached and updated by deltas, while a
 * lane without them is told to read afresh. Time moves when a test advances the clock, so the
 * buffers are read after that.
 */
#include "model/TimestampText.h"
#include "support/SessionHarness.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionIngestion, AnEntryIsAppliedNoEarlierThanTheFlushDelayAndLaterOnesJoinTheBatch)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    QSignalSpy written(session.get(), &WindowViewModel::laneChanged);

    session->enqueue(entry(QStringLiteral("a")));
    h.clock.advance(10ms);
    session->enqueue(entry(QStringLiteral("b")));
    // a came at 0 ms and b at 10 ms. This reaches 39 ms, when both still wait; one more
    // millisecond releases them together. The delay counts from the first entry of a batch, and b
    // does not push it back.
    h.clock.advance(29ms);
    EXPECT_TRUE(session->laneBuffers().value(lane.id).isEmpty());
    EXPECT_EQ(session->pendingEvents().size(), 2);
    h.clock.advance(1ms);
    EXPECT_EQ(idsOf(session->laneBuffers().value(lane.id)), QStringList({"a", "b"}));
    EXPECT_EQ(laneChanges(written, WindowViewModel::LaneChange::Entries), 1);
    EXPECT_TRUE(session->pendingEvents().isEmpty());
    EXPECT_FALSE(session->isFlushPending());

    // After an idle period the next entry waits for a full delay again.
    h.clock.advance(100ms);
    session->enqueue(entry(QStringLiteral("c")));
    h.clock.advance(39ms);
    EXPECT_EQ(session->laneBuffers().value(lane.id).size(), 2);
    h.clock.advance(1ms);
    EXPECT_EQ(session->laneBuffers().value(lane.id).size(), 3);
}

TEST(SessionIngestion, EntriesAreRoutedByLanePredicateAndPausedLanesReceiveNothing)
{
    SessionHarness h;
    const LaneModel all = allLane();
    const LaneModel a = subsystemLane(QStringLiteral("a"), 1);
    LaneModel paused = subsystemLane(QStringLiteral("b"), 2);
    paused.isPaused = true;
    const LaneModel broken = rawLane(QStringLiteral("broken"), QStringLiteral(""), 3);
    auto session = h.make(liveDocument({all, a, paused, broken}));
    QSignalSpy tokens(session.get(), &WindowViewModel::laneChanged);

    h.feed(*session,
        {entry(QStringLiteral("1"), QStringLiteral("a")),
            entry(QStringLiteral("2"), QStringLiteral("b")),
            entry(QStringLiteral("3"), QStringLiteral("c"))});

    EXPECT_EQ(idsOf(session->laneBuffers().value(all.id)), QStringList({"1", "2", "3"}));
    EXPECT_EQ(idsOf(session->laneBuffers().value(a.id)), QStringList({"1"}));
    EXPECT_TRUE(session->laneBuffers().value(paused.id).isEmpty());
    EXPECT_TRUE(session->laneBuffers().value(broken.id).isEmpty());
    // The session buffer takes entries whether or not a lane wants them: 2 and 3 reach just the
    // first lane, yet the total is 3.
    EXPECT_EQ(session->sessionEventBuffer().size(), 3);
    // Followed lanes that received entries scroll to them; the others do not.
    EXPECT_EQ(session->laneScrollToLiveToken().value(all.id), 1);
    EXPECT_EQ(session->laneScrollToLiveToken().value(a.id), 1);
    // Asks for the key, because value() would give 0 both for a missing token and for one at 0.
    EXPECT_FALSE(session->laneScrollToLiveToken().contains(paused.id));
    EXPECT_EQ(laneChanges(tokens, WindowViewModel::LaneChange::ScrollToLive), 2);
}

TEST(SessionIngestion, ALaneAtItsLimitKeepsItsCountButIsWrittenAndScrolled)
{
    SessionHarness h;
    LaneModel lane = allLane();
    lane.retentionHistoryLimit = 10;
    auto session = h.make(liveDocument({lane}));
    for (int i = 0; i < 15; ++i)
        session->enqueue(entry(QString::number(i)));
    h.clock.advance(40ms);
    const auto buffer = session->laneBuffers().value(lane.id);
    ASSERT_EQ(buffer.size(), 10);
    // Ids 0 to 14 arrive in one batch; the limit of 10 drops 0 to 4 and leaves 5 in front. The 15
    // entries bump the token once, not once per entry.
    EXPECT_EQ(buffer.constFirst()->id, QStringLiteral("5"));
    EXPECT_EQ(session->laneScrollToLiveToken().value(lane.id), 1);

    // From here the lane stays at 10 entries, so comparing sizes cannot show that something
    // arrived. The signal and the token must still report it. The spy starts now so that it leaves
    // out the first batch.
    QSignalSpy written(session.get(), &WindowViewModel::laneChanged);
    h.feed(*session, {entry(QStringLiteral("15"))});
    EXPECT_EQ(session->laneBuffers().value(lane.id).size(), 10);
    EXPECT_EQ(session->laneBuffers().value(lane.id).constLast()->id, QStringLiteral("15"));
    EXPECT_EQ(laneChanges(written, WindowViewModel::LaneChange::Entries), 1);
    EXPECT_EQ(session->laneScrollToLiveToken().value(lane.id), 2);
}

TEST(SessionIngestion, ARepeatedIDAtTheLimitStillReachesTheLane)
{
    SessionHarness h;
    LaneModel lane = allLane();
    lane.retentionHistoryLimit = 10;
    auto session = h.make(liveDocument({lane}));
    // These entries share one id and differ in their message. When another one comes at the limit,
    // neither the size nor the id of the last entry changes, so neither can be used to decide that
    // nothing happened.
    for (int i = 0; i < 10; ++i)
        session->enqueue(
            entry(QStringLiteral("same"), QStringLiteral("com.example"), QString::number(i)));
    h.clock.advance(40ms);
    h.feed(*session,
        {entry(QStringLiteral("same"), QStringLiteral("com.example"), QStringLiteral("newest"))});
    EXPECT_EQ(
        session->laneBuffers().value(lane.id).constLast()->eventMessage, QStringLiteral("newest"));
    EXPECT_EQ(session->visibleRows(lane).constLast().eventMessage, QStringLiteral("newest"));
}

TEST(SessionIngestion, APausedLaneKeepsItsBufferWhileTheSessionBufferGrows)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    h.feed(*session, {entry(QStringLiteral("1"))});
    session->pauseAll(false);
    // Starts after the pause, so signals caused by pausing itself are left out.
    QSignalSpy written(session.get(), &WindowViewModel::laneChanged);
    h.feed(*session, {entry(QStringLiteral("2"))});
    EXPECT_EQ(idsOf(session->laneBuffers().value(lane.id)), QStringList({"1"}));
    // Still 1 from the first entry: what arrives during the pause does not scroll the lane.
    EXPECT_EQ(session->laneScrollToLiveToken().value(lane.id), 1);
    EXPECT_EQ(laneChanges(written, WindowViewModel::LaneChange::Entries), 0);
    EXPECT_EQ(session->sessionEventBuffer().size(), 2);
}

TEST(SessionIngestion, TheSessionBufferKeepsTheNewestEntriesUpToItsLimit)
{
    SessionHarness h;
    auto session = h.make(liveDocument({subsystemLane(QStringLiteral("none"))}));
    // Five over the limit: ids 0 to 4 are dropped, 5 becomes the first and total - 1 the last. The
    // lane's predicate matches none of them, so hasAnyEvents must be looking at the session
    // buffer.
    const int total = WindowViewModel::sessionLimit + 5;
    for (int i = 0; i < total; ++i)
        session->enqueue(entry(QString::number(i)));
    h.clock.advance(40ms);
    ASSERT_EQ(session->sessionEventBuffer().size(), WindowViewModel::sessionLimit);
    EXPECT_EQ(session->sessionEventBuffer().constFirst()->id, QStringLiteral("5"));
    EXPECT_EQ(session->sessionEventBuffer().constLast()->id, QString::number(total - 1));
    EXPECT_TRUE(session->hasAnyEvents());
}

TEST(SessionIngestion, StoppingStillDrainsWhatIsQueuedWithoutWaitingForTheDelay)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    session->startStreaming();
    session->enqueue(entry(QStringLiteral("1")));
    h.clock.advance(5ms);
    session->stopStreaming();
    EXPECT_FALSE(session->isFlushPending());
    // The clock still stands at 5 ms, well short of the delay; running what is due must be enough
    // to bring entry 1 to the lane.
    h.clock.runDue();
    EXPECT_EQ(idsOf(session->laneBuffers().value(lane.id)), QStringList({"1"}));

    // A restart queues into a new loop; the two never drain the same entries.
    session->startStreaming();
    session->enqueue(entry(QStringLiteral("2")));
    // Entry 2 is still queued at this stop, and the restart must neither lose it nor let 3
    // overtake it.
    session->stopStreaming();
    session->startStreaming();
    session->enqueue(entry(QStringLiteral("3")));
    h.clock.advance(1s);
    EXPECT_EQ(idsOf(session->laneBuffers().value(lane.id)), QStringList({"1", "2", "3"}));
    EXPECT_FALSE(session->isFlushPending());
    EXPECT_TRUE(session->pendingEvents().isEmpty());
}

TEST(SessionIngestion, StreamedLinesAreParsedAndBatchedAndBadLinesSkipped)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    session->startStreaming();
    h.streamer->emitLines(
        {R"({"messageType":"Error","timestamp":"2026-12-18 10:00:00.000000+0000","eventMessage":"one","traceID":7,"machTimestamp":1})",
            "not json", "",
            R"({"messageType":"Info","timestamp":"2026-12-18 10:00:01.000000+0000","eventMessage":"two","traceID":7,"machTimestamp":2})"});
    // Hands over the emitted lines before the pending list is read. Two of the four lines are
    // usable; the text that is not JSON and the empty line are skipped without ending the batch.
    SessionHarness::deliverQueued();
    EXPECT_EQ(session->pendingEvents().size(), 2);
    h.clock.advance(40ms);
    // The id joins traceID and machTimestamp: 7 and 1 give 7-1.
    EXPECT_EQ(idsOf(session->laneBuffers().value(lane.id)), QStringList({"7-1", "7-2"}));
}

TEST(SessionRows, RowsFollowTheBufferIncrementallyThroughAppendsAndTrims)
{
    SessionHarness h;
    LaneModel lane = allLane();
    lane.retentionHistoryLimit = 10;
    LaneModel searching = allLane(QStringLiteral("Search"), 1);
    searching.localSearchText = QStringLiteral("ODD");
    searching.retentionHistoryLimit = 10;
    auto session = h.make(liveDocument({lane, searching}));
    // Reading the rows once fills the cache of both lanes. Without a cache a lane is told to read
    // again and gets no delta, and the counts below would fail.
    EXPECT_TRUE(session->visibleRows(lane).isEmpty());
    EXPECT_TRUE(session->visibleRows(searching).isEmpty());
    QSignalSpy appended(session.get(), &WindowViewModel::laneRowsChanged);

    int next = 0;
    // next runs on through all batches, so ids stay unique and the odd ones, which the searching
    // lane shows, keep alternating with the even.
    auto batch = [&](int count) {
        for (int i = 0; i < count; ++i, ++next)
            session->enqueue(entry(QString::number(next), QStringLiteral("com.example"),
                next % 2 ? QStringLiteral("odd") : QStringLiteral("even")));
        h.clock.advance(40ms);
    };
    struct Step {
        int count;
        qsizetype removed, added;
        qsizetype searchRemoved, searchAdded;
    };
    // With a limit of 10, ids 0 to 5 add six; 6 to 11 push out 0 and 1, of which the search showed
    // 1; 12 to 14 push out 2, 3 and 4, of which it showed 3. The last batch of 25 replaces the
    // whole buffer, so the delta reports the 10 that stay, not 25, and 5 odd ones for the search.
    const Step steps[] = {{6, 0, 6, 0, 3}, {6, 2, 6, 1, 3}, {3, 3, 3, 1, 1}, {25, 10, 10, 5, 5}};
    for (const Step &step : steps) {
        appended.clear();
        batch(step.count);
        const auto deltas = rowsChanges(appended, false);
        // Two signals in total, both with a delta, so neither lane was told to read everything
        // again.
        ASSERT_EQ(appended.count(), 2);
        ASSERT_EQ(deltas.size(), 2);
        for (const auto &[id, delta] : deltas) {
            EXPECT_EQ(delta.prepended, 0);
            EXPECT_EQ(delta.removedFromBack, 0);
            if (id == lane.id) {
                EXPECT_EQ(delta.removedFromFront, step.removed);
                EXPECT_EQ(delta.appended, step.added);
            } else {
                EXPECT_EQ(delta.removedFromFront, step.searchRemoved);
                EXPECT_EQ(delta.appended, step.searchAdded);
            }
        }
        // The rows kept up to date match rows computed from scratch.
        EXPECT_EQ(rowIDs(session->visibleRows(lane)), idsOf(session->laneBuffers().value(lane.id)));
        EXPECT_EQ(
            idsOf(session->visibleEvents(searching)), idsOf(session->filteredEvents(searching)));
        EXPECT_EQ(
            rowIDs(session->visibleRows(searching)), idsOf(session->filteredEvents(searching)));
    }
}

TEST(SessionRows, ALaneWithoutCachedRowsIsToldToReadThemAgain)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    // visibleRows has not been called yet, so there are no cached rows for a delta to apply to.
    QSignalSpy rows(session.get(), &WindowViewModel::laneRowsChanged);
    h.feed(*session, {entry(QStringLiteral("1"))});
    EXPECT_EQ(rowsChanges(rows, true).size(), 1);
    EXPECT_EQ(rowsChanges(rows, false).size(), 0);
    EXPECT_EQ(rowIDs(session->visibleRows(lane)), QStringList({"1"}));
}

TEST(SessionRows, RowsAreCachedUntilTheSearchTextFormatOrBufferChanges)
{
    SessionHarness h;
    LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    h.feed(*session,
        {entry(QStringLiteral("1"), QStringLiteral("com.example"), QStringLiteral("an error here")),
            entry(QStringLiteral("2"), QStringLiteral("com.example"), QStringLiteral("fine"))});

    // lane is the test's own copy. visibleRows works with the format and search text of the lane
    // it is given, so changing the copy is enough.
    lane.timestampFormat = TimestampFormat::None;
    // QList copies share their data until one is changed, so equal addresses prove a cache hit.
    // Because first keeps its list alive, that memory cannot be reused, and a different address
    // later does mean a new list.
    const QList<LogCellRow> first = session->visibleRows(lane);
    const QList<LogCellRow> again = session->visibleRows(lane);
    // The second read is the cached list itself, not a new computation.
    EXPECT_TRUE(first.constData() == again.constData());
    EXPECT_EQ(first.constFirst().timestampText, QString());

    lane.timestampFormat = TimestampFormat::Time;
    const QList<LogCellRow> formatted = session->visibleRows(lane);
    EXPECT_FALSE(formatted.constData() == first.constData());
    EXPECT_EQ(formatted.constFirst().timestampText,
        timestampText(*session->laneBuffers().value(lane.id).constFirst(), TimestampFormat::Time));

    struct SearchCase {
        const char *text;
        QStringList ids;
    };
    // Spaces at the ends are ignored: three of them count as no search, and fine is found despite
    // those around it.
    const SearchCase searches[]
        = {{"   ", {"1", "2"}}, {"ERROR", {"1"}}, {"  fine ", {"2"}}, {"missing", {}}};
    for (const SearchCase &c : searches) {
        lane.localSearchText = QString::fromUtf8(c.text);
        EXPECT_EQ(rowIDs(session->visibleRows(lane)), c.ids) << c.text;
    }
}

struct RowCacheCase {
    const char *name;
    std::function<void(SessionHarness &, WindowViewModel &, const QUuid &)> change;
};

void PrintTo(const RowCacheCase &value, std::ostream *out)
{
    *out << value.name;
}

class RowCache : public ::testing::TestWithParam<RowCacheCase> { };

TEST_P(RowCache, IsMadeAgainWhenWhatTheLaneShowsChanges)
{
    SessionHarness h;
    const LaneModel lane = allLane();
    auto session = h.make(liveDocument({lane}));
    session->startStreaming();
    h.feed(*session,
        {entry(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("alpha")),
            entry(QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("beta"))});
    // Reads the lane anew at each call, because the changes are made to the session's document; a
    // copy kept from the start would still have the old filter and search text.
    const auto current = [&] { return session->document().lanes[0]; };
    const QList<LogCellRow> before = session->visibleRows(current());
    // Makes sure that the cache works before the change, otherwise the new address below would
    // prove nothing.
    ASSERT_TRUE(before.constData() == session->visibleRows(current()).constData());

    GetParam().change(h, *session, lane.id);

    const QList<LogCellRow> after = session->visibleRows(current());
    EXPECT_FALSE(after.constData() == before.constData());
    EXPECT_EQ(rowIDs(after), idsOf(session->filteredEvents(current())));
    // Read again without a change, the rows come from the cache.
    EXPECT_TRUE(after.constData() == session->visibleRows(current()).constData());
}

INSTANTIATE_TEST_SUITE_P(Table, RowCache,
    ::testing::Values(RowCacheCase{"filter",
                          [](SessionHarness &, WindowViewModel &s, const QUuid &) {
                              LaneModel draft = s.document().lanes[0];
                              draft.fieldConfig.rawPredicate = QStringLiteral("subsystem == \"a\"");
                              draft.predicate = draft.fieldConfig.rawPredicate;
                              // draft is a copy, so the document changes at commitEdit; nullopt
                              // means that the edit was accepted.
                              ASSERT_EQ(s.commitEdit(draft, false), std::nullopt);
                          }},
        RowCacheCase{"searchText",
            [](SessionHarness &, WindowViewModel &s, const QUuid &id) {
                s.setLocalSearchText(id, QStringLiteral("beta"));
            }},
        RowCacheCase{"buffer",
            [](SessionHarness &h, WindowViewModel &s, const QUuid &) {
                h.feed(s, {entry(QStringLiteral("3"))});
            }},
        RowCacheCase{"pause",
            [](SessionHarness &, WindowViewModel &s, const QUuid &id) { s.togglePause(id); }},
        RowCacheCase{"clear",
            [](SessionHarness &, WindowViewModel &s, const QUuid &) { s.clearBuffers(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionRows, RowsCarryTheEntrysTextsInTheLanesFormat)
{
    SessionHarness h;
    LaneModel lane = allLane();
    lane.timestampFormat = TimestampFormat::DateTime;
    const LogEventPtr event
        = entry(QStringLiteral("x"), QStringLiteral("com.example"), QStringLiteral("message"));
    // The time format comes from the lane, not from the entry, and no session is needed to make a
    // row.
    const LogCellRow row = WindowViewModel::makeRow(*event, lane);
    EXPECT_EQ(row.id, QStringLiteral("x"));
    EXPECT_EQ(row.messageType, event->messageType);
    EXPECT_EQ(row.eventMessage, QStringLiteral("message"));
    EXPECT_EQ(row.timestampText, timestampText(*event, TimestampFormat::DateTime));
    EXPECT_EQ(row.sourceLineText, event->sourceLabel());
}

TEST(SessionRows, AnyEventsCountsTheSessionBufferOfLiveWindowsAndLaneBuffersOfArchives)
{
    SessionHarness h;
    auto live = h.make(liveDocument({subsystemLane(QStringLiteral("nothing"))}));
    h.feed(*live, {entry(QStringLiteral("1"))});
    // The one lane does not take this entry, so its buffer is empty; the entry in the session
    // buffer is what counts for a live window.
    EXPECT_TRUE(live->hasAnyEvents());
    EXPECT_TRUE(live->laneBuffers().constBegin()->isEmpty());

    auto archive = h.make(makeDocument(SessionLogSource::logArchive, BaseFilter::Narrowing));
    EXPECT_FALSE(archive->hasAnyEvents());
}

TEST(SessionRows, AnyEventsHoldsFromTheFirstEntryUntilTheWindowIsCleared)
{
    for (const SessionLogSource source : {SessionLogSource::host, SessionLogSource::logArchive}) {
        SessionHarness h;
        const LaneModel lane = allLane();
        auto session = h.make(makeDocument(source, BaseFilter::Narrowing, {lane}));
        EXPECT_FALSE(session->hasAnyEvents()) << rawValue(source).toStdString();
        // An archive window gets its entries as a page merged into a given lane, a live one
        // through the queue, so the two are filled differently.
        if (source == SessionLogSource::logArchive) {
            session->mergeArchivePage(lane.id, {entry(QStringLiteral("1"))},
                LogArchiveAnchor::end(), LaneArchiveLoadKind::Rescan, 1000, 1000);
        } else {
            h.feed(*session, {entry(QStringLiteral("1"))});
        }
        EXPECT_TRUE(session->hasAnyEvents()) << rawValue(source).toStdString();
        session->clearBuffers();
        EXPECT_FALSE(session->hasAnyEvents()) << rawValue(source).toStdString();
    }
}

TEST(SessionRows, ClearingTellsEveryLaneToReadItsRowsAgain)
{
    SessionHarness h;
    const LaneModel a = allLane();
    const LaneModel b = subsystemLane(QStringLiteral("b"), 1);
    auto session = h.make(liveDocument({a, b}));
    h.feed(*session, {entry(QStringLiteral("1"))});
    // Lane a now has cached rows, while those of b have never been read. Both must be told to read
    // again, and the equal totals below mean that no delta is sent.
    ASSERT_EQ(session->visibleRows(a).size(), 1);
    QSignalSpy reset(session.get(), &WindowViewModel::laneRowsChanged);
    session->clearBuffers();
    EXPECT_EQ(rowsChanges(reset, true).size(), 2);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_TRUE(session->visibleRows(a).isEmpty());
}

} // namespace
