/*
 * Checks how log entries reach lanes: predicates become evaluators, batches are matched and
 * appended to lane buffers and a session buffer, and those buffers are cut from the front to their
 * limits. Typically a test builds lanes with the helpers below, passes them to makeEvaluators and
 * feeds one LaneIngestionState through ingest, so a later call starts from the buffers an earlier
 * one left. Buffers, limits, errors and undecided reports are all keyed by lane ID. Refilling a
 * lane from stored entries is held to the same matching and limit rules, and the predicate
 * combined for archive queries must parse for a grid of awkward inputs.
 */
#include "filter/LaneIngestion.h"
#include "filter/MessageSearch.h"

#include "model/LogArchive.h"
#include "support/LogEventSamples.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// The limit is stored as given, without rounding, so a test can hand in 5 or 2500 and see the code
// under test normalise it. Each call draws a new ID, so two lanes with the same predicate stay
// distinct as hash keys.
LaneModel lane(const char *predicate, qint64 limit = 1000)
{
    LaneModel l;
    l.id = QUuid::createUuid();
    // The text is read as UTF-8 because some tests pass curly quotes; a Latin-1 reading would
    // split each of them into several characters.
    l.predicate = QString::fromUtf8(predicate);
    l.retentionHistoryLimit = limit;
    return l;
}

// IDs and timestamps count up together from firstID, so entries(3, "default", 5000) holds "5000",
// "5001" and "5002". Tests pick separate firstID ranges to tell which batch a surviving entry came
// from.
LogEventBuffer entries(int count, const char *messageType = "default", int firstID = 0)
{
    LogEventBuffer batch;
    for (int i = 0; i < count; ++i) {
        LogEventSample s;
        s.id = QString::number(firstID + i);
        s.micros = firstID + i;
        s.messageType = QString::fromLatin1(messageType);
        s.message = QStringLiteral("message %1").arg(firstID + i);
        batch.append(s.ptr());
    }
    return batch;
}

// Compares buffers by order and content only. Where a test needs the very same entry object, it
// compares the pointers from get() instead.
QStringList ids(const LogEventBuffer &buffer)
{
    QStringList out;
    for (const LogEventPtr &e : buffer)
        out << e->id;
    return out;
}

// The upper end is excluded: idRange(5, 15) is "5" to "14", ten IDs, which lines up with a limit
// of 10.
QStringList idRange(int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

// Rejected lanes are left out of the evaluators, so positions shift: lanes[4] ends up as
// evaluators[1]. An evaluator must therefore be tied back to its lane by laneID, never by index.
// FALSEPREDICATE matches nothing but is valid, so it gets an evaluator and no error.
TEST(LanePredicateEvaluator, InvalidLanesGetAnErrorAndNoEvaluator)
{
    const QList<LaneModel> lanes = {lane("TRUEPREDICATE"), lane("   "), lane("foo == 1"),
        lane("volatile == 1"), lane("FALSEPREDICATE"), lane("subsystem == \"a\"")};
    const auto built = LanePredicateEvaluator::makeEvaluators(lanes);
    // ASSERT rather than EXPECT, because the lines below index into the list and a shorter one
    // would be read out of range.
    ASSERT_EQ(built.evaluators.size(), 3);
    EXPECT_EQ(built.evaluators[0].laneID, lanes[0].id);
    EXPECT_EQ(built.evaluators[1].laneID, lanes[4].id);
    EXPECT_EQ(built.evaluators[2].laneID, lanes[5].id);
    EXPECT_EQ(built.evaluators[2].predicateString, "subsystem == \"a\"");
    EXPECT_EQ(built.errorByLane.size(), 3);
    EXPECT_EQ(built.errorByLane.value(lanes[1].id), "Predicate is empty.");
    EXPECT_TRUE(built.errorByLane.value(lanes[2].id).contains(u"foo"));
    // Comparing this boolean key with a number is refused for a lane, although the predicate
    // engine itself can evaluate such a comparison.
    EXPECT_TRUE(built.errorByLane.contains(lanes[3].id));
}

// Runs single predicates against two entries that differ only in whether they carry a process ID.
// That shows how a key without a value behaves: the comparison is false, and NOT around it is
// true.
TEST(LanePredicateEvaluator, EvaluatesAgainstTheEntryKeys)
{
    LogEventSample s;
    s.id = QStringLiteral("1-1");
    s.messageType = QStringLiteral("error");
    s.message = QStringLiteral("Connexion réinitialisée");
    s.subsystem = QStringLiteral("com.apple.network");
    s.processImagePath = QStringLiteral("/usr/libexec/nsurlsessiond");
    // Must be taken before processID is set below; otherwise both entries would carry 42 and the
    // missing-value cases would fail.
    const LogEvent withoutPID = s.event();
    s.processID = 42;
    const LogEvent withPID = s.event();

    struct Case {
        const char *predicate;
        // Refers to one of the two entries above, which outlive the table, so no entry is copied
        // per case.
        const LogEvent &entry;
        bool matches;
    };
    // The message has 23 characters, two of them "é", so #size is 23 + 2 = 25 bytes. The key
    // process compares with the last part of the image path: "nsurlsessiond" matches and the full
    // path does not.
    const Case cases[] = {
        {"TRUEPREDICATE", withoutPID, true},
        {"FALSEPREDICATE", withoutPID, false},
        {"messageType == \"error\"", withoutPID, true},
        {"eventMessage CONTAINS[cd] \"REINITIALISEE\"", withoutPID, true},
        {"eventMessage CONTAINS \"REINITIALISEE\"", withoutPID, false},
        {"subsystem BEGINSWITH \"com.apple\" AND messageType IN {\"error\", \"fault\"}", withoutPID,
            true},
        {"processImagePath.lastPathComponent == \"nsurlsessiond\"", withoutPID, true},
        {"processID == 42", withoutPID, false},
        {"processID == 42", withPID, true},
        {"NOT (processID == 42)", withoutPID, true},
        {"volatile == NO", withoutPID, true},
        // The log tool's own keys, with the tool's meaning.
        {"process == \"nsurlsessiond\"", withoutPID, true},
        {"NOT (process == \"nsurlsessiond\")", withoutPID, false},
        {"process == \"/usr/libexec/nsurlsessiond\"", withoutPID, false},
        {"composedMessage CONTAINS[cd] \"reinitialisee\"", withoutPID, true},
        {"formatString BEGINSWITH \"Connexion\"", withoutPID, true},
        {"logType == \"error\"", withoutPID, true},
        {"processIdentifier == 42", withPID, true},
        {"processIdentifier == 42", withoutPID, false},
        {"type == \"logEvent\"", withoutPID, true},
        // "é" is two bytes in UTF-8.
        {"#size == 25", withoutPID, true},
        {"machContinuousTimestamp == 1", withoutPID, true},
        {"continuousNanosecondsSinceBoot == 1000", withoutPID, true},
        {"traceIdentifier == 1", withoutPID, true},
        {"bootUUID == \"x\"", withoutPID, false},
        // Keys that no entry carries have no value.
        {"senderImageUUID == \"x\"", withoutPID, false},
        {"NOT (senderImageUUID == \"x\")", withoutPID, true},
    };
    for (const Case &c : cases) {
        const auto evaluator
            = LanePredicateEvaluator::make(QUuid::createUuid(), QString::fromUtf8(c.predicate));
        // Without this stop, a predicate that failed to parse would match nothing and pass each
        // case that expects false.
        ASSERT_TRUE(evaluator.predicate) << c.predicate;
        EXPECT_EQ(LanePredicateEvaluator::evaluate(evaluator, c.entry).has_value(), c.matches)
            << c.predicate;
    }
    // A text that does not parse matches nothing.
    const auto broken
        = LanePredicateEvaluator::make(QUuid::createUuid(), QStringLiteral("subsystem =="));
    // make still returns an evaluator for unparsable text, with its predicate unset, so evaluate
    // has to cope with that state rather than rely on callers to filter.
    EXPECT_FALSE(broken.predicate);
    EXPECT_FALSE(LanePredicateEvaluator::evaluate(broken, withPID));

    const QList<LaneModel> lanes
        = {lane("messageType == \"error\""), lane("FALSEPREDICATE"), lane("TRUEPREDICATE")};
    const auto built = LanePredicateEvaluator::makeEvaluators(lanes);
    // The IDs come back in evaluator order, with the non-matching middle lane left out.
    EXPECT_EQ(LaneIngestionState::matchingLaneIDs(built.evaluators, withPID),
        (QList<QUuid>{lanes[0].id, lanes[2].id}));
}

// Curly quotes must work as string delimiters both when lanes are validated and when they are
// evaluated. The third lane also has a ’ inside its “ ” pair: that one has to stay text, since the
// message spells the word with the same character and a straight apostrophe would not match it.
TEST(LanePredicateEvaluator, CurlyQuotesAreReadAsTheValidatorReadsThem)
{
    LogEventSample s;
    s.id = QStringLiteral("1-1");
    s.subsystem = QStringLiteral("com.example");
    s.message = QStringLiteral("Couldn’t connect");
    const LogEventBuffer session = {s.ptr()};

    const QList<LaneModel> lanes = {
        lane("subsystem == “com.example”"),
        lane("  subsystem == ‘com.example’  "),
        lane("eventMessage CONTAINS “Couldn’t”"),
    };
    const auto built = LanePredicateEvaluator::makeEvaluators(lanes);
    EXPECT_TRUE(built.errorByLane.isEmpty());
    ASSERT_EQ(built.evaluators.size(), lanes.size());
    EXPECT_EQ(LaneIngestionState::matchingLaneIDs(built.evaluators, *session.front()),
        (QList<QUuid>{lanes[0].id, lanes[1].id, lanes[2].id}));
    // matchingEvents takes the lane rather than a built evaluator, so this second route to a match
    // must read the quotes the same way as the first.
    for (const LaneModel &l : lanes)
        EXPECT_EQ(matchingEvents(session, l).size(), 1) << l.predicate.toStdString();
}

// A limit becomes the nearest offered one, and a tie goes down: 2500 lies halfway between 2000 and
// 3000 and gives 2000, while 5 rises to 10. Paused lanes and lanes with a blank predicate get an
// entry too, so their limit is known even though they take no entries now.
TEST(LaneIngestion, RetentionLimitsCoverEveryLane)
{
    LaneModel paused = lane("TRUEPREDICATE", 2500);
    paused.isPaused = true;
    const QList<LaneModel> lanes = {lane("TRUEPREDICATE", 5), paused, lane("   ", 3000)};
    const LaneRetentionLimits limits = LaneIngestionState::retentionLimits(lanes, 32000);
    EXPECT_EQ(limits.sessionLimit, 32000);
    EXPECT_EQ(limits.laneLimits.size(), 3);
    EXPECT_EQ(limits.laneLimits.value(lanes[0].id), 10);
    EXPECT_EQ(limits.laneLimits.value(lanes[1].id), 2000);
    EXPECT_EQ(limits.laneLimits.value(lanes[2].id), 3000);
}

TEST(LaneIngestion, LimitsTrimmingAndSharing)
{
    // Lane limits as the window might pass them, normalised again on the way in.
    struct LimitCase {
        // With no value the lane is left out of the limits map, and ingest then falls back to
        // 1000.
        std::optional<qint64> given;
        qsizetype kept;
    };
    // 1500 is a tie between 1000 and 2000 and goes down; 1600 is nearer to 2000 and goes up.
    const LimitCase limitCases[]
        = {{std::nullopt, 1000}, {5, 10}, {1400, 1000}, {1500, 1000}, {1600, 2000}, {10, 10}};
    QList<LaneModel> lanes;
    QHash<QUuid, qint64> laneLimits;
    for (const LimitCase &c : limitCases) {
        lanes << lane("TRUEPREDICATE");
        if (c.given)
            laneLimits.insert(lanes.back().id, *c.given);
    }
    const auto built = LanePredicateEvaluator::makeEvaluators(lanes);
    LaneIngestionState state;
    // 2100 is more than the largest lane limit of 2000, so each lane has to trim in this single
    // batch.
    const LogEventBuffer batch = entries(2100);
    LaneIngestionState::ingest(state, batch, built.evaluators, laneLimits, 32000, {});
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        // value() returns a temporary, which the const reference keeps alive until the end of the
        // iteration.
        const LogEventBuffer &buffer = state.laneBuffers.value(lanes[i].id);
        ASSERT_EQ(buffer.size(), limitCases[i].kept) << i;
        EXPECT_EQ(buffer.back()->id, "2099");
        // The oldest survivor follows from the limit: with 2000 kept it is "100", with 10 kept it
        // is "2090".
        EXPECT_EQ(buffer.front()->id, QString::number(2100 - limitCases[i].kept));
        // Lane buffers hold the same entries as the session buffer, not copies.
        EXPECT_EQ(buffer.back().get(), state.sessionBuffer.back().get());
    }
    EXPECT_EQ(state.sessionBuffer.size(), 2100);
    EXPECT_EQ(ids(state.laneBuffers.value(lanes[1].id)), idRange(2090, 2100));
}

// A lane that takes nothing from a batch must come out untouched, whether it is paused, invalid or
// simply has no match. Trimming is tied to receiving an entry, not to each ingest call.
TEST(LaneIngestion, PausedInvalidAndQuietLanesKeepTheirBuffers)
{
    // Position gives the role: 0 matches the first batch, 1 is paused through the skip set, 2 is
    // invalid, 3 is quiet until the second batch, and 4 is valid but never matches.
    const QList<LaneModel> lanes = {lane("messageType == \"error\"", 10), lane("TRUEPREDICATE", 10),
        lane("no such key == 1"), lane("messageType == \"fault\"", 10), lane("FALSEPREDICATE")};
    const auto built = LanePredicateEvaluator::makeEvaluators(lanes);
    ASSERT_EQ(built.errorByLane.size(), 1);
    const auto limits = LaneIngestionState::retentionLimits(lanes, 32000).laneLimits;

    LaneIngestionState state;
    // An over-limit buffer (its limit was lowered) is left alone until it receives an entry.
    state.laneBuffers.insert(lanes[3].id, entries(25, "fault", 1000));
    state.laneBuffers.insert(lanes[1].id, entries(3, "default", 5000));
    // Kept for comparison after both ingest calls; lane 1 would match each entry if the skip set
    // were ignored.
    const LogEventBuffer pausedBefore = state.laneBuffers.value(lanes[1].id);

    LaneIngestionState::ingest(
        state, entries(15, "error"), built.evaluators, limits, 32000, {lanes[1].id});
    // Fifteen matches at a limit of 10 drop "0" to "4" and leave "5" to "14".
    EXPECT_EQ(ids(state.laneBuffers.value(lanes[0].id)), idRange(5, 15));
    EXPECT_EQ(state.laneBuffers.value(lanes[1].id), pausedBefore);
    EXPECT_EQ(state.laneBuffers.value(lanes[3].id).size(), 25);
    // Tested with contains, since value() would give an empty buffer both for a missing key and
    // for an empty one. A lane that received nothing must not gain a map entry.
    EXPECT_FALSE(state.laneBuffers.contains(lanes[2].id));
    EXPECT_FALSE(state.laneBuffers.contains(lanes[4].id));
    EXPECT_EQ(state.sessionBuffer.size(), 15);

    LaneIngestionState::ingest(
        state, entries(1, "fault", 100), built.evaluators, limits, 32000, {lanes[1].id});
    // 25 stored entries plus one make 26, so reaching the limit of 10 drops 16 at once: "1000" to
    // "1015" go, and nine old entries and the new one remain.
    EXPECT_EQ(ids(state.laneBuffers.value(lanes[3].id)), idRange(1016, 1025) << "100");
    EXPECT_EQ(state.laneBuffers.value(lanes[1].id), pausedBefore);
    EXPECT_EQ(state.sessionBuffer.size(), 16);
}

// The session buffer has its own limit, and entries are counted across batches. Both the overflow
// of an almost full buffer and a batch larger than the buffer are covered.
TEST(LaneIngestion, SessionBufferKeepsItsLimit)
{
    const QList<LaneModel> lanes = {lane("TRUEPREDICATE", 10)};
    const auto built = LanePredicateEvaluator::makeEvaluators(lanes);
    const auto limits = LaneIngestionState::retentionLimits(lanes, 32000).laneLimits;
    LaneIngestionState state;
    // 31990 stored plus 20 new is 32010, ten too many, so the front moves from "100000" to
    // "100010".
    state.sessionBuffer = entries(31990, "default", 100000);
    LaneIngestionState::ingest(
        state, entries(20), built.evaluators, limits, LaneIngestionState::windowSessionLimit, {});
    ASSERT_EQ(state.sessionBuffer.size(), 32000);
    EXPECT_EQ(state.sessionBuffer.front()->id, "100010");
    EXPECT_EQ(state.sessionBuffer.back()->id, "19");

    // One batch larger than the limit: exactly the limit, all from the end of that batch.
    LaneIngestionState::ingest(
        state, entries(32005, "default", 200000), built.evaluators, limits, 32000, {});
    ASSERT_EQ(state.sessionBuffer.size(), 32000);
    // Everything from earlier batches is gone, and so are the first five of this one: 32005 -
    // 32000 = 5.
    EXPECT_EQ(state.sessionBuffer.front()->id, "200005");
    EXPECT_EQ(state.sessionBuffer.back()->id, "232004");
    // The lane's last ten of that batch run from 200000 + 32005 - 10 = 231995.
    EXPECT_EQ(ids(state.laneBuffers.value(lanes[0].id)), idRange(231995, 232005));
}

// Runs the same random batches through ingest and through a slow, plain reference, each with its
// own state, and compares both after each round. A difference in trimming, skipping or buffer
// creation shows up in the round where it first occurs.
TEST(LaneIngestion, BatchedTrimmingEqualsTrimmingAfterEveryEntry)
{
    // A reference that follows the rules literally: append, then cut, entry by entry.
    auto reference = [](LaneIngestionState &state, const LogEventBuffer &batch,
                         const QList<LanePredicateEvaluator> &evaluators,
                         const QHash<QUuid, qint64> &limits, qint64 sessionLimit,
                         const QSet<QUuid> &skip) {
        for (const LogEventPtr &entry : batch) {
            state.sessionBuffer.append(entry);
            for (const QUuid &id : LaneIngestionState::matchingLaneIDs(evaluators, *entry)) {
                if (skip.contains(id))
                    continue;
                // The fallback of 1000 and the normalising have to mirror what ingest does with
                // the limits it is given, or the two states would diverge for reasons other than
                // trimming.
                const qint64 limit = LaneModel::normalizedHistoryLimit(limits.value(id, 1000));
                LogEventBuffer &buffer = state.laneBuffers[id];
                buffer.append(entry);
                while (buffer.size() > limit)
                    buffer.removeFirst();
            }
        }
        // Cutting once after the batch leaves the same entries as cutting after each append,
        // because either way only the newest sessionLimit entries survive.
        while (state.sessionBuffer.size() > sessionLimit)
            state.sessionBuffer.removeFirst();
    };
    const char *levels[] = {"debug", "info", "default", "error", "fault"};
    // The fixed seed makes each run draw the same batches, so a failing round number can be
    // reproduced.
    QRandomGenerator random(7);
    const QList<LaneModel> lanes = {lane("TRUEPREDICATE", 10), lane("messageType == \"error\"", 10),
        lane("messageType IN {\"fault\", \"debug\"}", 1000), lane("NOT messageType == \"info\"", 5),
        lane("FALSEPREDICATE")};
    const auto built = LanePredicateEvaluator::makeEvaluators(lanes);
    const auto limits = LaneIngestionState::retentionLimits(lanes, 0).laneLimits;
    LaneIngestionState actual;
    LaneIngestionState expected;
    // Runs on across rounds, so no ID repeats and equal ID lists mean the same entries in the same
    // order.
    int next = 0;
    for (int round = 0; round < 60; ++round) {
        LogEventBuffer batch;
        // Ranges from 0 to 39, so empty batches occur and sizes fall on both sides of the lane
        // limit of 10.
        const int size = int(random.bounded(40));
        for (int i = 0; i < size; ++i) {
            LogEventSample s;
            s.id = QString::number(next++);
            s.messageType = QString::fromLatin1(levels[random.bounded(5)]);
            batch.append(s.ptr());
        }
        QSet<QUuid> skip;
        if (random.bounded(3) == 0)
            skip.insert(lanes[random.bounded(int(lanes.size()))].id);
        // Drawn anew each round from 50 to 79. When it falls, say from 79 to 50, more entries must
        // be dropped than the batch added.
        const qint64 sessionLimit = 50 + random.bounded(30);
        LaneIngestionState::ingest(actual, batch, built.evaluators, limits, sessionLimit, skip);
        reference(expected, batch, built.evaluators, limits, sessionLimit, skip);
        ASSERT_EQ(ids(actual.sessionBuffer), ids(expected.sessionBuffer)) << round;
        // The loop below reads a missing buffer as empty, so only this count can reveal that one
        // side created a buffer for a lane that received nothing.
        ASSERT_EQ(actual.laneBuffers.keys().size(), expected.laneBuffers.keys().size()) << round;
        for (const LaneModel &l : lanes)
            ASSERT_EQ(ids(actual.laneBuffers.value(l.id)), ids(expected.laneBuffers.value(l.id)))
                << round;
    }
}

// matchingEvents returns the full set of matches and ignores the lane's limit; refilledLaneBuffer
// applies the normalised limit and keeps the newest. Both hand out the session's own entries in
// session order.
TEST(LaneIngestion, MatchingEventsRefillsALane)
{
    LogEventBuffer session = entries(32000, "default");
    for (int i = 0; i < 5; ++i) {
        LogEventSample s;
        s.id = QStringLiteral("e%1").arg(i);
        s.messageType = QStringLiteral("error");
        // Inserting at rising positions never moves the earlier ones, so the errors sit at exactly
        // 0, 1000, 2000, 3000 and 4000, and session[2000] is "e2".
        session.insert(i * 1000, s.ptr());
    }
    EXPECT_TRUE(matchingEvents(session, lane("foo == 1")).isEmpty());
    EXPECT_TRUE(matchingEvents(session, lane("")).isEmpty());
    EXPECT_TRUE(matchingEvents(session, lane("FALSEPREDICATE")).isEmpty());
    const LogEventBuffer errors = matchingEvents(session, lane("messageType == \"error\""));
    EXPECT_EQ(ids(errors), (QStringList{"e0", "e1", "e2", "e3", "e4"}));
    EXPECT_EQ(errors[2].get(), session[2000].get());
    // The lane's limit is 1000 here, yet all 32000 + 5 entries come back.
    EXPECT_EQ(matchingEvents(session, lane("TRUEPREDICATE")).size(), 32005);

    const LogEventBuffer refilled = refilledLaneBuffer(session, lane("TRUEPREDICATE", 2500));
    ASSERT_EQ(refilled.size(), 2000);
    // 2500 is normalised to 2000, so the first kept index is 32005 - 2000 = 30005.
    EXPECT_EQ(refilled.front().get(), session[30005].get());
    EXPECT_EQ(refilled.back().get(), session.back().get());
    // A stored limit of 3 acts as 10.
    EXPECT_EQ(ids(refilledLaneBuffer(session, lane("messageType == \"error\"", 3))),
        (QStringList{"e0", "e1", "e2", "e3", "e4"}));
}

TEST(LogArchiveQuery, CombinedPredicateAlwaysParses)
{
    // Whatever the user typed as search text, and whichever valid base and lane predicates the
    // window holds, the page predicate is one valid predicate.
    const QStringList bases
        = {QString(), QStringLiteral("TRUEPREDICATE"), QStringLiteral("FALSEPREDICATE"),
            QStringLiteral("subsystem == \"a\" OR subsystem == \"b\""),
            QStringLiteral(" processID == 1 \n")};
    const QStringList lanePredicates
        = {QString(), QStringLiteral("TRUEPREDICATE"), QStringLiteral("truepredicate"),
            QStringLiteral("messageType == \"error\" OR messageType == \"fault\""),
            QStringLiteral("NOT eventMessage CONTAINS[cd] \"x\"")};
    // Chosen to break naive quoting: a trailing backslash would escape the closing quote, an
    // embedded quote would end the string early, and the rest of the text could then be read as
    // operators.
    const QStringList searches = {QString(), QStringLiteral("  "), QStringLiteral("plain"),
        QStringLiteral("a\"b"), QStringLiteral("a\\"), QStringLiteral("\\\""),
        QStringLiteral("\"\\\"\\"), QStringLiteral("it's (1) AND \"2\" OR"),
        QStringLiteral("\u00e9\u2014\U0001F600"), QStringLiteral("back\\slash\\\\ and \\u0041")};
    for (const QString &base : bases) {
        for (bool global : {false, true}) {
            for (const QString &lanePredicate : lanePredicates) {
                // The grid covers 5 bases, 2 flags, 5 lane predicates and 10 searches, 500
                // combinations in all.
                for (const QString &search : searches) {
                    const QString combined = LogArchiveQuery::combinedPredicate(
                        base, global, lanePredicate, MessageSearch::predicate(search));
                    const auto parsed = LogEventPredicateRecord::parse(combined);
                    // The streamed text is evaluated only when the assertion fails, so error() is
                    // not called on a successful parse.
                    ASSERT_TRUE(parsed)
                        << combined.toStdString() << ": " << parsed.error().toStdString();
                }
            }
        }
    }
    // A search value with a backslash is escaped, so it matches the very text typed.
    LogEventSample s;
    s.message = QStringLiteral("path C:\\tmp \"quoted\"");
    const auto predicate = LogEventPredicateRecord::parse(LogArchiveQuery::combinedPredicate(
        std::nullopt, false, QString(), MessageSearch::predicate(QStringLiteral("C:\\tmp"))));
    ASSERT_TRUE(predicate);
    LogEventPredicateRecord record;
    const LogEvent entry = s.event();
    record.reset(entry);
    EXPECT_TRUE(predicate->evaluate(record));
}

TEST(LaneIngestion, ALaneWhosePredicateCannotBeDecidedIsReportedAndTakesNoMore)
{
    // ".*" matches every entry, but on forty a's the first alternative backtracks past the
    // engine's limit: that entry is undecided, which must not pass for "no match".
    const LaneModel runaway = lane(R"(eventMessage MATCHES "(a|aa)+b|.*")");
    const QList<LaneModel> lanes = {runaway, lane("TRUEPREDICATE")};
    const auto built = LanePredicateEvaluator::makeEvaluators(lanes);
    ASSERT_TRUE(built.errorByLane.isEmpty());
    LogEventBuffer batch;
    for (const QString &message :
        {QStringLiteral("short"), QString(40, u'a'), QStringLiteral("short")}) {
        LogEventSample s;
        // Uses the size before the append, giving "0", "1" and "2"; the undecidable message is
        // "1".
        s.id = QString::number(batch.size());
        s.message = message;
        batch.append(s.ptr());
    }
    LaneIngestionState state;
    const auto limits = LaneIngestionState::retentionLimits(lanes, 32000).laneLimits;
    LaneIngestionState::ingest(state, batch, built.evaluators, limits, 32000, {});
    ASSERT_EQ(state.undecidedByLane.keys(), QList<QUuid>{runaway.id});
    EXPECT_TRUE(state.undecidedByLane.value(runaway.id)
            .startsWith(u"MATCHES \"(a|aa)+b|.*\" could not be decided"))
        << state.undecidedByLane.value(runaway.id).toStdString();
    // What it matched before stays; the other lane is unaffected.
    EXPECT_EQ(ids(state.laneBuffers.value(runaway.id)), QStringList{"0"});
    EXPECT_EQ(ids(state.laneBuffers.value(lanes[1].id)), (QStringList{"0", "1", "2"}));

    // Refilling the lane from the same entries reports the same and gives it nothing.
    QString undecided;
    // Unlike ingest, which keeps the match made before the undecided entry, a refill gives up its
    // partial result, so not even "0" is returned.
    EXPECT_TRUE(refilledLaneBuffer(batch, runaway, &undecided).isEmpty());
    EXPECT_EQ(undecided, state.undecidedByLane.value(runaway.id));
    // A later batch the lane can decide clears the step's report.
    LaneIngestionState::ingest(state, entries(1), built.evaluators, limits, 32000, {});
    EXPECT_TRUE(state.undecidedByLane.isEmpty());
}
