/*
 * Applies base filters to a window session and checks how the stored document, the pending save,
 * the buffers and the live stream respond. A SessionHarness makes the session from a WindowState
 * and records the host streams it opens, so a test can count restarts and read the last predicate.
 * applyBaseFilter answers with nullopt when it accepts a filter and with a message when it refuses
 * one. The tables cover refusals, the summary shown for a filter, and edits that are stored with
 * or without a restart.
 */
#include "support/SessionHarness.h"

#include "filter/PredicateCompiler.h"

#include <gtest/gtest.h>

namespace {

FieldConfig subsystemFilter(const QString &subsystem)
{
    FieldConfig config;
    config.subsystem = subsystem;
    return config;
}

FieldConfig rawFilter(const QString &text)
{
    FieldConfig config;
    config.usesRawPredicate = true;
    config.rawPredicate = text;
    return config;
}

TEST(SessionBaseFilter, ANarrowingFilterIsStoredAndTheLiveStreamRestartsEmpty)
{
    SessionHarness h;
    WindowState document = makeDocument(SessionLogSource::host, BaseFilter::Empty);
    // Set to true first, so that the later check shows a narrowing filter clearing the flag and
    // not a flag that was false from the start.
    document.baseUsesGlobalLogStream = true;
    auto session = h.make(document);
    session->startStreaming();
    ASSERT_EQ(h.streamer->hostStreams().size(), 1);
    h.feed(*session, {entry("1")});
    // Without an entry in the buffer, the check that applying the filter empties it would pass on
    // its own.
    ASSERT_FALSE(session->sessionEventBuffer().isEmpty());

    const FieldConfig filter = subsystemFilter(QStringLiteral("com.example.net"));
    EXPECT_EQ(session->applyBaseFilter(filter, false), std::nullopt);

    EXPECT_EQ(session->document().basePredicate, compiledPredicate(filter));
    EXPECT_FALSE(session->document().baseUsesGlobalLogStream);
    EXPECT_TRUE(session->hasUserEdits());
    EXPECT_TRUE(session->isSavePending());
    EXPECT_TRUE(session->sessionEventBuffer().isEmpty());
    // The local document is a copy from before the change. value() gives an empty list for an id
    // it does not hold, so this passes whether the lane's buffer is emptied or dropped.
    EXPECT_TRUE(session->laneBuffers().value(document.lanes[0].id).isEmpty());
    EXPECT_EQ(session->document().lanes.size(), 1);
    // hostStreams keeps the earlier stream, so 2 means exactly one restart. The assertion also
    // keeps last() from being called on an empty list.
    ASSERT_EQ(h.streamer->hostStreams().size(), 2);
    EXPECT_EQ(h.streamer->hostStreams().last().predicate, compiledPredicate(filter));
    EXPECT_TRUE(std::holds_alternative<BaseFilterNavDetail::FilterSlices>(
        session->baseFilterSummary().content()));
}

struct RefusalCase {
    const char *name;
    FieldConfig filter;
    bool allowUnfiltered;
    std::optional<QString> message; // absent: any message
};

// GoogleTest finds PrintTo by argument lookup and uses it in failure output, so a failing case
// shows its name instead of the raw bytes of the struct.
void PrintTo(const RefusalCase &value, std::ostream *out)
{
    *out << value.name;
}

class BaseFilterRefusal : public ::testing::TestWithParam<RefusalCase> { };

TEST_P(BaseFilterRefusal, LeavesTheWindowAsItWas)
{
    const RefusalCase c = GetParam();
    SessionHarness h;
    auto session = h.make(liveDocument());
    session->startStreaming();
    const WindowState before = session->document();

    const auto message = session->applyBaseFilter(c.filter, c.allowUnfiltered);
    ASSERT_TRUE(message);
    if (c.message) {
        EXPECT_EQ(*message, *c.message);
    }
    EXPECT_EQ(session->document(), before);
    EXPECT_FALSE(session->hasUserEdits());
    EXPECT_FALSE(session->isSavePending());
    // This is the stream that startStreaming opened; a refused filter must not replace it with a
    // second one.
    EXPECT_EQ(h.streamer->hostStreams().size(), 1);
}

// TRUEPREDICATE matches everything, so as raw text it needs the same confirmation as an empty
// config. The third case breaks off after the operator and is refused for its syntax, with no
// fixed message.
INSTANTIATE_TEST_SUITE_P(Table, BaseFilterRefusal,
    ::testing::Values(RefusalCase{"emptyUnconfirmed", FieldConfig{}, false,
                          QStringLiteral("Confirm using the global log stream.")},
        RefusalCase{"rawTrueUnconfirmed", rawFilter(QStringLiteral("TRUEPREDICATE")), false,
            QStringLiteral("Confirm using the global log stream.")},
        RefusalCase{"invalidRaw", rawFilter(QStringLiteral("subsystem ==")), false, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionBaseFilter, AConfirmedNoOpFilterReadsTheUnfilteredLog)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    // Passing true gives the confirmation that the cases in the refusal table lack. The text is
    // trimmed before it is stored: " TRUEPREDICATE " comes back as "TRUEPREDICATE" below.
    EXPECT_EQ(
        session->applyBaseFilter(rawFilter(QStringLiteral(" TRUEPREDICATE ")), true), std::nullopt);
    EXPECT_TRUE(session->document().baseUsesGlobalLogStream);
    EXPECT_TRUE(session->document().baseFieldConfig.usesRawPredicate);
    EXPECT_EQ(session->document().baseFieldConfig.rawPredicate, QStringLiteral("TRUEPREDICATE"));
    EXPECT_EQ(session->baseFilterSummary(),
        BaseFilterNavDetail::placeholder(QStringLiteral("No filter")));
    ASSERT_FALSE(h.streamer->hostStreams().isEmpty());
    // An unfiltered stream is asked for with no predicate at all, not with the text TRUEPREDICATE.
    EXPECT_EQ(h.streamer->hostStreams().last().predicate, std::nullopt);
}

TEST(SessionBaseFilter, AWindowWithoutABaseFilterAsksForOne)
{
    SessionHarness h;
    auto session = h.make(makeDocument(SessionLogSource::host, BaseFilter::Empty));
    EXPECT_EQ(session->baseFilterSummary(),
        BaseFilterNavDetail::placeholder(QStringLiteral("Choose base filter")));
}

TEST(SessionBaseFilter, AnArchiveWindowForgetsItsClearedLanes)
{
    SessionHarness h;
    auto session = h.make(makeDocument(SessionLogSource::logArchive, BaseFilter::Narrowing,
        {allLane("one", 0), allLane("two", 1)}));
    // Clears before applying, so the check on laneArchiveCleared looks at a window that has been
    // cleared and not at a fresh one.
    session->clearBuffers();
    EXPECT_EQ(session->applyBaseFilter(subsystemFilter(QStringLiteral("com.other")), false),
        std::nullopt);
    EXPECT_TRUE(session->laneArchiveCleared().isEmpty());
    EXPECT_TRUE(h.streamer->hostStreams().isEmpty());
    EXPECT_FALSE(session->document().baseUsesGlobalLogStream);
}

// The source is part of the case because the same empty filter reads differently: a host window is
// asked to choose one, an archive shows that it has none.
struct SummaryCase {
    const char *name;
    SessionLogSource source;
    FieldConfig filter;
    bool global;
    BaseFilterNavDetail expected;
};

void PrintTo(const SummaryCase &value, std::ostream *out)
{
    *out << value.name;
}

class BaseFilterSummary : public ::testing::TestWithParam<SummaryCase> { };

TEST_P(BaseFilterSummary, NamesWhatNarrowsTheWindow)
{
    const SummaryCase c = GetParam();
    SessionHarness h;
    // The fields are written straight into the document, bypassing applyBaseFilter. That reaches
    // states it would refuse, such as an unconfirmed TRUEPREDICATE on a live window.
    WindowState document = makeDocument(c.source, BaseFilter::Empty);
    document.baseFieldConfig = c.filter;
    document.baseUsesGlobalLogStream = c.global;
    auto session = h.make(document);
    EXPECT_EQ(session->baseFilterSummary(), c.expected);
}

const BaseFilterNavDetail noFilter = BaseFilterNavDetail::placeholder(QStringLiteral("No filter"));
const BaseFilterNavDetail chooseFilter
    = BaseFilterNavDetail::placeholder(QStringLiteral("Choose base filter"));

// In globalWithFields the global flag wins: the com.a subsystem is still stored, yet the summary
// says that there is no filter.
INSTANTIATE_TEST_SUITE_P(Table, BaseFilterSummary,
    ::testing::Values(SummaryCase{"fields", SessionLogSource::host,
                          subsystemFilter(QStringLiteral("com.a")), false,
                          BaseFilterNavDetail::filterSlices(
                              {{QStringLiteral("Subsystem"), {QStringLiteral("com.a")}}})},
        SummaryCase{"raw", SessionLogSource::simulatorStub,
            rawFilter(QStringLiteral("subsystem == \"com.a\"")), false,
            BaseFilterNavDetail::filterSlices(
                {{QStringLiteral("Raw predicate"), {QStringLiteral("subsystem == \"com.a\"")}}})},
        SummaryCase{"globalWithFields", SessionLogSource::host,
            subsystemFilter(QStringLiteral("com.a")), true, noFilter},
        SummaryCase{"emptyLive", SessionLogSource::host, FieldConfig{}, false, chooseFilter},
        SummaryCase{"rawTrueLive", SessionLogSource::host,
            rawFilter(QStringLiteral("TRUEPREDICATE")), false, chooseFilter},
        // An archive that does not narrow reads the whole archive.
        SummaryCase{"emptyArchive", SessionLogSource::logArchive, FieldConfig{}, false, noFilter}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionBaseFilter, EachAskForTheSheetReachesTheLanesGridAndEditsNothing)
{
    SessionHarness h;
    auto session = h.make(liveDocument());
    QSignalSpy requested(session.get(), &WindowViewModel::openBaseFilterSheetRequested);

    session->onOpenBaseFilterSheet();
    EXPECT_EQ(requested.count(), 1);
    // A second ask emits again although nothing changed in between; the signal is a request, not a
    // change of value.
    session->onOpenBaseFilterSheet();
    EXPECT_EQ(requested.count(), 2);
    EXPECT_FALSE(session->hasUserEdits());
    EXPECT_FALSE(session->isSavePending());
}

struct SameEntriesCase {
    const char *name;
    void (*edit)(FieldConfig &);
    bool restarts;
};

void PrintTo(const SameEntriesCase &value, std::ostream *out)
{
    *out << value.name;
}

class BaseFilterSameEntries : public ::testing::TestWithParam<SameEntriesCase> { };

// Expanding the level chooser or reordering the levels and leaving the sheet must not stop the
// stream and empty every lane for the filter the window already has.
TEST_P(BaseFilterSameEntries, IsStoredWithoutRestartingTheStream)
{
    const SameEntriesCase c = GetParam();
    SessionHarness h;
    auto session = h.make(liveDocument());
    FieldConfig filter = subsystemFilter(QStringLiteral("com.example.net"));
    filter.messageTypes = {LogLevel::Error, LogLevel::Fault};
    ASSERT_EQ(session->applyBaseFilter(filter, false), std::nullopt);
    ASSERT_TRUE(session->isStreaming());
    // Counted after the first filter is in place, because applying it may open a stream of its
    // own; the later check is relative to this number.
    const qsizetype streams = h.streamer->hostStreams().size();
    h.feed(*session, {entry("1")});
    ASSERT_FALSE(session->sessionEventBuffer().isEmpty());

    FieldConfig edited = filter;
    c.edit(edited);
    EXPECT_EQ(session->applyBaseFilter(edited, false), std::nullopt);

    EXPECT_EQ(session->document().baseFieldConfig.logLevelsCompact, edited.logLevelsCompact);
    EXPECT_EQ(session->document().baseFieldConfig.messageTypes, edited.messageTypes);
    EXPECT_TRUE(session->isSavePending());
    // A restart shows twice: one more stream and an emptied buffer. Without a restart the count
    // stays the same and entry 1 is still there, even though the edited config has been stored.
    EXPECT_EQ(h.streamer->hostStreams().size(), streams + (c.restarts ? 1 : 0));
    EXPECT_EQ(session->sessionEventBuffer().isEmpty(), c.restarts);
}

// Error, Fault and Fault, Error admit the same entries, and the compact flag changes none, so
// neither edit restarts. Adding Default or changing the subsystem changes what the stream must
// deliver, so the old entries are dropped.
INSTANTIATE_TEST_SUITE_P(Table, BaseFilterSameEntries,
    ::testing::Values(SameEntriesCase{.name = "levelChooserExpanded",
                          .edit = [](FieldConfig &f) { f.logLevelsCompact = !f.logLevelsCompact; },
                          .restarts = false},
        SameEntriesCase{.name = "levelsReordered",
            .edit = [](FieldConfig &f) { f.messageTypes = {LogLevel::Fault, LogLevel::Error}; },
            .restarts = false},
        SameEntriesCase{.name = "levelAdded",
            .edit = [](FieldConfig &f) { f.messageTypes.append(LogLevel::Default); },
            .restarts = true},
        SameEntriesCase{.name = "subsystemChanged",
            .edit = [](FieldConfig &f) { f.subsystem = QStringLiteral("com.example.ui"); },
            .restarts = true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
