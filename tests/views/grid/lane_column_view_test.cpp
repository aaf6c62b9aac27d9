/*
 * Exercises a lane column and the parts behind it: the colour token cache, the search bar state,
 * the edit flow with its draft, and the column widget that joins them to a session. The widget
 * tests act through buttons, key clicks or the edit flow, then read the result from the session's
 * document and the header. The session changes at once while the header follows in a coalesced
 * refresh, so settle() stands between an action and a check of the header; opening and closing the
 * editor shows without it.
 */
#include "views/grid/LaneColumnView.h"

#include "filter/PredicateCompiler.h"
#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterTokenField.h"
#include "views/editing/LaneEditPanel.h"
#include "views/editing/LaneFilterFieldsSection.h"
#include "views/grid/LaneColumnHeader.h"
#include "views/grid/LaneLogListView.h"
#include "views/style/CoalescedRefresh.h"

#include "support/CoordinatorHarness.h"
#include "support/SessionHarness.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a lane that filters by its fields: the process filter is always "kernel", and the
// predicate is compiled from it last, since the stored text must agree with the fields.
LaneModel fieldLane(const QString &title, const QString &hex, int order = 0)
{
    LaneModel lane;
    lane.id = QUuid::createUuid();
    lane.title = title;
    lane.colorHex = hex;
    lane.order = order;
    lane.fieldConfig.process = QStringLiteral("kernel");
    lane.predicate = fieldModePredicate(lane.fieldConfig, lane.matchMode);
    return lane;
}

// A real session over fakes, with one column for its first lane; the pulse glow on the
// session's manual clock.
struct ColumnFixture {
    CoordinatorHarness app;
    SessionHarness harness;
    LaneModel first = fieldLane(QStringLiteral("Kernel"), laneColorHex(LaneColorPreset::Teal));
    LaneModel second = fieldLane(QStringLiteral("Other"), laneColorHex(LaneColorPreset::Red), 1);
    // Declared after app and harness, and before column, so destruction runs column, session, then
    // the two harnesses they were built from.
    std::unique_ptr<WindowViewModel> session;
    std::unique_ptr<LaneColumnView> column;

    explicit ColumnFixture(SessionLogSource source = SessionLogSource::host)
    {
        session = harness.make(makeDocument(source, BaseFilter::Narrowing, {first, second}));
        column
            = std::make_unique<LaneColumnView>(*session, *app.coordinator, app.settings, first.id);
        column->setScheduler(harness.clock);
        column->resize(336, 600);
        column->flushRefresh();
    }
    const LaneModel &lane() const
    {
        // Looks the lane up afresh by id, so checks see what the session stored and not the copy
        // in first. Once the lane is deleted this throws, and the test has to look at the
        // document's list instead.
        for (const LaneModel &l : session->document().lanes)
            if (l.id == first.id)
                return l;
        throw std::runtime_error("lane gone");
    }
    LaneColumnHeader &header() const { return *column->header(); }
    void settle()
    {
        // Queued events go first because handling them may ask for another refresh; the flush then
        // applies what is pending.
        QCoreApplication::sendPostedEvents();
        column->flushRefresh();
    }
};

TEST(LaneColorTokenCache, TokensComeFromTheNearestPresetAndAreDerivedOncePerColour)
{
    struct Case {
        const char *hex;
        LaneColorPreset preset;
    };
    const Case cases[] = {
        {"#0090ff", LaneColorPreset::Blue},
        {"#0091fe", LaneColorPreset::Blue}, // off by one: still blue's tokens
        {"#000000", nearestLaneColorPreset(QStringLiteral("#000000"))},
    };
    for (const Case &c : cases) {
        // The expected tokens are built from the preset's own hex, so #0091fe, one step off in
        // green and in blue, has to give exactly what #0090ff gives.
        const LaneColorTokens expected(c.preset, laneColorHex(c.preset), LaneColorScheme::Dark);
        EXPECT_EQ(
            LaneColorTokenCache::derive(QString::fromLatin1(c.hex), Appearance::dark), expected)
            << c.hex;
    }
    for (LaneColorPreset preset : allLaneColorPresets())
        EXPECT_EQ(LaneColorTokenCache::derive(laneColorHex(preset), Appearance::light),
            LaneColorTokens(preset, laneColorHex(preset), LaneColorScheme::Light))
            << rawValue(preset).toStdString();

    // Derivations are counted step by step: two lookups in an empty cache make 2, refresh()
    // derives and stores for 3, the ten hits add nothing, and the light scheme misses for 4.
    LaneColorTokenCache cache;
    const QString teal = laneColorHex(LaneColorPreset::Teal);
    cache.tokens(teal, Appearance::dark); // not filled: derived, not stored
    cache.tokens(teal, Appearance::dark);
    EXPECT_EQ(cache.derivations(), 2);
    cache.refresh(teal, Appearance::dark);
    for (int i = 0; i < 10; ++i)
        cache.tokens(teal, Appearance::dark);
    EXPECT_EQ(cache.derivations(), 3);
    cache.tokens(teal, Appearance::light); // another scheme misses
    EXPECT_EQ(cache.derivations(), 4);
    EXPECT_FALSE(cache.holds(laneColorHex(LaneColorPreset::Red), Appearance::dark));
}

TEST(LaneSearchBarState, ShowsTheMessageFilterAndOnlyItsOwnDiagnostics)
{
    WindowState document = makeDocument(SessionLogSource::host, BaseFilter::Narrowing);
    LaneModel lane = fieldLane(QStringLiteral("L"), laneColorHex(LaneColorPreset::Blue));
    LaneSearchBarState state = laneSearchBarState(lane, document);
    EXPECT_EQ(state.text, QString());
    EXPECT_FALSE(state.clearVisible);
    EXPECT_TRUE(state.diagnostics.isEmpty());

    // Mixing "or" and "and" without grouping is what raises MixedOperators; the bad PID adds a
    // second error that must be filtered out by field.
    lane.fieldConfig.messageContains = QStringLiteral("a or b and c");
    lane.fieldConfig.pid = QStringLiteral("x"); // the PID's error is not the search bar's
    state = laneSearchBarState(lane, document);
    EXPECT_TRUE(state.clearVisible);
    ASSERT_FALSE(state.diagnostics.isEmpty());
    for (const FilterDiagnostic &d : state.diagnostics)
        EXPECT_EQ(d.field, FilterFieldKind::Message);
    EXPECT_EQ(state.diagnostics.front().code, FilterDiagnosticCode::MixedOperators);
}

TEST(LaneColumnEditFlow, DraftFollowsTheSessionAndCommitsOrCancels)
{
    ColumnFixture f;
    LaneColumnEditFlow flow(*f.session, f.first.id);
    // syncWithSession() tells whether the editing state changed since the last call. It is false
    // here, true after the toggle, false after a refused commit because editing goes on, and true
    // once a commit ends it.
    EXPECT_FALSE(flow.syncWithSession());
    flow.toggleEditing();
    EXPECT_TRUE(flow.syncWithSession());
    ASSERT_TRUE(flow.draft());
    EXPECT_EQ(*flow.draft(), f.first);

    // The draft's colour is the column's colour while editing.
    LaneModel draft = flow.draftLane();
    draft.colorHex = laneColorHex(LaneColorPreset::Plum);
    draft.fieldConfig.pid = QStringLiteral("not a number");
    flow.setDraftLane(draft);
    EXPECT_EQ(flow.currentColorHex(), laneColorHex(LaneColorPreset::Plum));

    // A refused commit keeps the draft and the editor; the error is kept.
    const std::optional<QString> refused = flow.commitEditing(false);
    ASSERT_TRUE(refused);
    EXPECT_EQ(flow.error(), refused);
    EXPECT_TRUE(flow.draft());
    EXPECT_FALSE(flow.syncWithSession());
    EXPECT_TRUE(flow.isEditing());

    // The next commit that succeeds clears the error and ends editing.
    draft.fieldConfig.pid = QStringLiteral("42");
    flow.setDraftLane(draft);
    EXPECT_EQ(flow.commitEditing(false), std::nullopt);
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_FALSE(flow.draft());
    EXPECT_TRUE(flow.syncWithSession());
    EXPECT_FALSE(flow.isEditing());
    // The colour travels with the draft and reaches the document only with the commit that
    // succeeds.
    EXPECT_EQ(f.lane().colorHex, laneColorHex(LaneColorPreset::Plum));

    // Cancel restores the lane and clears an error.
    flow.toggleEditing();
    flow.syncWithSession();
    draft = flow.draftLane();
    draft.title = QStringLiteral("Renamed");
    draft.fieldConfig.pid = QStringLiteral("bad");
    flow.setDraftLane(draft);
    // The bad PID makes this commit fail, so cancelling has both an error to clear and a draft to
    // drop.
    flow.commitEditing(false);
    ASSERT_TRUE(flow.error());
    flow.cancelEditing();
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_FALSE(flow.draft());
    EXPECT_EQ(f.lane().title, QStringLiteral("Kernel"));
}

TEST(LaneColumnEditFlow, DraftOfAVanishedLaneIsADefaultLane)
{
    ColumnFixture f;
    // The id belongs to no lane in the session. draftLane() then returns a default lane instead of
    // failing, and its FALSEPREDICATE matches no entry, so it cannot let the whole log through.
    LaneColumnEditFlow flow(*f.session, QUuid::createUuid());
    const LaneModel lane = flow.draftLane();
    EXPECT_EQ(lane.predicate, QStringLiteral("FALSEPREDICATE"));
    EXPECT_EQ(lane.title, QString());
    EXPECT_EQ(lane.width, 336);
    EXPECT_EQ(lane.retentionHistoryLimit, 1000);
    EXPECT_EQ(lane.colorHex, laneColorHex(nearestLaneColorPreset(QStringLiteral("#000000"))));
    EXPECT_EQ(lane.matchMode, MatchMode::Filtered);
    EXPECT_EQ(lane.timestampFormat, TimestampFormat::Time);
}

TEST(LaneColumnView, HeaderButtonsCallTheSession)
{
    ColumnFixture f;
    LaneColumnHeader &header = f.header();
    EXPECT_EQ(header.titleButton()->title(), QStringLiteral("Kernel"));
    EXPECT_EQ(header.titleButton()->toolTip(), QStringLiteral("Edit lane"));
    EXPECT_EQ(header.titleButton()->accessibleName(), QStringLiteral("Edit Kernel lane"));
    EXPECT_FALSE(header.pauseButton()->isHidden());
    EXPECT_EQ(header.pauseButton()->toolTip(), QStringLiteral("Pause lane"));

    f.session->startStreaming();
    // Clicking changes the session directly, so isPaused is true before settle(); the button's
    // symbol and tooltip follow with the refresh.
    header.pauseButton()->click();
    EXPECT_TRUE(f.lane().isPaused);
    f.settle();
    EXPECT_EQ(header.pauseButton()->symbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(header.pauseButton()->toolTip(), QStringLiteral("Resume lane"));

    // The earlier state is read first because starting the stream may already have turned
    // following on; the check is that the click flips it.
    const bool followed = f.session->followLiveLaneIDs().contains(f.first.id);
    header.followButton()->click();
    EXPECT_NE(f.session->followLiveLaneIDs().contains(f.first.id), followed);
    f.settle();
    EXPECT_EQ(header.followButton()->isEngaged(), !followed);

    // Duplicating is handed to the callback with the lane's id, while deleting reaches the
    // session's document without one.
    QList<QUuid> duplicated;
    f.column->setOnDuplicateLane([&](const QUuid &id) { duplicated.append(id); });
    header.duplicateAction()->trigger();
    EXPECT_EQ(duplicated, QList<QUuid>{f.first.id});

    header.deleteAction()->trigger();
    f.settle();
    EXPECT_EQ(f.session->document().lanes.size(), 1);
    // The column object outlives its lane and must cope with the id no longer being found; it
    // hides its header.
    EXPECT_FALSE(f.column->showsLane());
    EXPECT_TRUE(f.column->header()->isHidden());
}

TEST(LaneColumnView, ArchiveWindowHasNoPauseAndNeverEngagesFollow)
{
    ColumnFixture f(SessionLogSource::logArchive);
    // Following is requested from the session itself, and the button still has to stay disengaged
    // for an archive.
    f.session->startFollowing(f.first.id);
    f.settle();
    EXPECT_TRUE(f.header().pauseButton()->isHidden());
    EXPECT_FALSE(f.header().followButton()->isEngaged());
    EXPECT_EQ(f.header().followButton()->toolTip(), QStringLiteral("Follow mode"));
}

TEST(LaneColumnView, EditingSwapsTheSearchAndListForTheEditorAndRecoloursAtOnce)
{
    ColumnFixture f;
    const LaneColorTokens teal = f.column->colorTokens();
    f.header().titleButton()->click();
    EXPECT_TRUE(f.session->editingLaneIDs().contains(f.first.id));
    ASSERT_NE(f.column->editorPanel(), nullptr);
    EXPECT_TRUE(f.header().state().editing);
    EXPECT_TRUE(f.header().pauseButton()->isHidden());
    // isVisibleInPlace() is false while isHidden() is also false: the button gives up its look but
    // not its layout slot, unlike the pause button, which is hidden outright.
    EXPECT_FALSE(f.header().followButton()->isVisibleInPlace());
    EXPECT_FALSE(f.header().followButton()->isHidden()); // keeps its place
    EXPECT_EQ(f.header().state().accentLineOpacity, 0.55);
    EXPECT_TRUE(f.header().titleButton()->look().checkmark);

    // The editor's colour change shows in the header before anything is stored.
    LaneModel draft = f.column->editFlow().draftLane();
    draft.colorHex = laneColorHex(LaneColorPreset::Amber);
    f.column->editFlow().setDraftLane(draft);
    f.column->flushRefresh();
    f.session->documentChanged(); // any refresh keeps the draft's colour
    f.settle();
    EXPECT_EQ(f.column->colorTokens(),
        LaneColorTokenCache::derive(laneColorHex(LaneColorPreset::Amber), Appearance::dark));

    // Cancel: the lane's own colour again, the list back.
    f.column->cancelEditing();
    EXPECT_EQ(f.column->colorTokens(), teal);
    EXPECT_EQ(f.column->editorPanel(), nullptr);
    EXPECT_FALSE(f.header().pauseButton()->isHidden());
    EXPECT_FALSE(f.header().state().editing);
}

TEST(LaneColumnView, FailingCommitShowsItsErrorUntilASuccessfulCommit)
{
    ColumnFixture f;
    f.header().titleButton()->click();
    LaneModel draft = f.column->editFlow().draftLane();
    draft.fieldConfig.pid = QStringLiteral("twelve");
    f.column->editFlow().setDraftLane(draft);

    // The checkmark asks the editor to commit; the commit is refused.
    f.header().titleButton()->click();
    // The request is cleared even though the commit failed; otherwise the second click on the
    // checkmark would find one still pending.
    EXPECT_FALSE(f.column->editFlow().isDoneRequested());
    ASSERT_NE(f.column->editorPanel(), nullptr);
    EXPECT_FALSE(f.column->editErrorLabel()->isHidden());
    EXPECT_EQ(f.column->editErrorLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(f.column->editErrorLabel()->text().isEmpty());

    draft.fieldConfig.pid = QStringLiteral("12");
    f.column->editFlow().setDraftLane(draft);
    f.header().titleButton()->click();
    EXPECT_EQ(f.column->editorPanel(), nullptr);
    EXPECT_TRUE(f.column->editErrorLabel()->isHidden());
    EXPECT_EQ(f.lane().fieldConfig.pid, QStringLiteral("12"));
}

TEST(LaneColumnView, RawLaneOpenedAndClosedWithDoneKeepsItsPredicate)
{
    ColumnFixture f;
    const QString raw = QStringLiteral("subsystem == \"com.example.net\"");
    // A raw lane's own predicate text counts, and the process field is only a leftover. Done must
    // not compile the fields over it, or the lane would filter on the process name instead of the
    // subsystem.
    LaneModel narrow = rawLane(QStringLiteral("Net"), raw);
    narrow.fieldConfig.process = QStringLiteral("left over from the fields");
    f.session
        = f.harness.make(makeDocument(SessionLogSource::host, BaseFilter::Narrowing, {narrow}));
    LaneColumnView column(*f.session, *f.app.coordinator, f.app.settings, narrow.id);
    column.setScheduler(f.harness.clock);
    column.flushRefresh();

    column.header()->titleButton()->click();
    LaneEditPanel *panel = column.editorPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->filterSection()->field(FilterFieldKind::Process)->isFieldDisabled());
    column.header()->titleButton()->click(); // the checkmark: Done
    EXPECT_EQ(column.editorPanel(), nullptr);
    const LaneModel &stored = f.session->document().lanes.front();
    EXPECT_TRUE(stored.fieldConfig.usesRawPredicate);
    EXPECT_EQ(stored.predicate, raw);
    EXPECT_EQ(stored.matchMode, MatchMode::Filtered);

    // It still narrows.
    f.harness.feed(*f.session,
        {entry(QStringLiteral("1"), QStringLiteral("com.example.net")),
            entry(QStringLiteral("2"), QStringLiteral("com.example.disk"))});
    // Entry 1 matches the subsystem in the raw predicate and entry 2 does not.
    EXPECT_EQ(idsOf(f.session->laneBuffer(narrow.id)), QStringList{QStringLiteral("1")});
}

TEST(LaneColumnView, ProcessTypedInTheEditorNarrowsTheLaneOnDone)
{
    ColumnFixture f;
    f.session = f.harness.make(makeDocument(SessionLogSource::host, BaseFilter::Narrowing,
        {fieldLane(QStringLiteral("Any"), laneColorHex(LaneColorPreset::Blue))}));
    LaneModel lane = f.session->document().lanes.front();
    // The lane begins by letting everything through: no fields, MatchMode::All and TRUEPREDICATE.
    // The switch to Filtered checked below therefore comes from the typed process alone.
    lane.fieldConfig = {};
    lane.matchMode = MatchMode::All;
    lane.predicate = QStringLiteral("TRUEPREDICATE");
    WindowState document = f.session->document();
    document.lanes = {lane};
    f.session->replaceDocument(document);
    LaneColumnView column(*f.session, *f.app.coordinator, f.app.settings, lane.id);
    column.setScheduler(f.harness.clock);
    column.show();
    column.flushRefresh();

    // entry() hands out a shared constant event, so the path is set on a copy that is then shared
    // in turn.
    const auto fromProcess = [](const QString &id, const QString &path) {
        LogEvent event = *entry(id);
        event.processImagePath = path;
        return std::make_shared<const LogEvent>(event);
    };
    column.header()->titleButton()->click();
    ASSERT_NE(column.editorPanel(), nullptr);
    FilterChipInsetField *process
        = column.editorPanel()->filterSection()->field(FilterFieldKind::Process)->chipField();
    process->setFocus();
    // No Return key follows the text, so Done has to take in what is still being typed.
    QTest::keyClicks(process, QStringLiteral("launchd"));
    column.editorPanel()->doneButton()->click();
    // Deferred deletions are run by naming their event type, since ordinary delivery can hold them
    // back until control returns to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(column.editorPanel(), nullptr);
    EXPECT_EQ(f.session->document().lanes.front().fieldConfig.process, QStringLiteral("launchd"));
    EXPECT_EQ(f.session->document().lanes.front().matchMode, MatchMode::Filtered);

    f.harness.feed(*f.session,
        {fromProcess(QStringLiteral("1"), QStringLiteral("/sbin/launchd")),
            fromProcess(QStringLiteral("2"), QStringLiteral("/usr/bin/other"))});
    EXPECT_EQ(idsOf(f.session->laneBuffer(lane.id)), QStringList{QStringLiteral("1")});
}

TEST(LaneColumnView, SearchFieldEditsTheLaneSearchAndTheClearButtonFollowsIt)
{
    ColumnFixture f;
    FilterTokenField *field = f.column->searchField();
    EXPECT_TRUE(field->isCompact());
    EXPECT_EQ(field->chipField()->placeholder(), QStringLiteral("Search..."));
    QAbstractButton *clear = f.column->clearSearchButton();
    // With nothing to clear, the button stays in place but lets mouse events pass through, so the
    // attribute stands for its inactive state.
    EXPECT_TRUE(clear->testAttribute(Qt::WA_TransparentForMouseEvents));

    f.column->show();
    field->chipField()->setFocus();
    // One typed character reaches both localSearchText and messageContains at once, with no
    // settle() needed.
    QTest::keyClicks(field->chipField(), QStringLiteral("x"));
    EXPECT_EQ(f.lane().localSearchText, QStringLiteral("x"));
    EXPECT_EQ(f.lane().fieldConfig.messageContains, QStringLiteral("x"));
    f.settle();
    EXPECT_FALSE(clear->testAttribute(Qt::WA_TransparentForMouseEvents));

    clear->click();
    EXPECT_EQ(f.lane().fieldConfig.messageContains, QString());
    f.settle();
    EXPECT_EQ(field->value(), QString());
    EXPECT_TRUE(clear->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The glass focuses the field.
    f.column->setFocus();
    f.column->searchButton()->click();
    // Without an active window Qt may report no focus widget at all, so that outcome is accepted
    // too.
    EXPECT_TRUE(field->chipField()->hasFocus() || QApplication::focusWidget() == nullptr);
}

TEST(LaneColumnView, DrawerInsetGoesToTheListAndTheEditor)
{
    ColumnFixture f;
    ASSERT_NE(f.column->logList(), nullptr);
    EXPECT_EQ(f.column->logList()->laneID(), f.first.id);
    f.column->setLogBottomInset(180);
    EXPECT_EQ(f.column->logList()->bottomInset(), 180);
    f.column->setLogBottomInset(0);
    EXPECT_EQ(f.column->logList()->bottomInset(), 0);
    // The inset is left to the list; padding the column as well would count it twice.
    EXPECT_EQ(f.column->contentBottomPadding(), 0);
}

TEST(LaneColumnView, PulseGlowsThePauseButtonOnlyAndAnUnrelatedBatchRefreshesNothing)
{
    ColumnFixture f;
    f.session->pauseAll(true);
    f.settle();
    EXPECT_TRUE(f.header().pauseButton()->glowDriver().isRunning());
    EXPECT_FALSE(f.header().followButton()->glowDriver().isRunning());
    f.harness.clock.advance(100ms);
    EXPECT_GT(f.header().pauseButton()->look().glowOpacity, 0.3);
    EXPECT_EQ(f.header().followButton()->look().glowOpacity, 0);
    // 100 ms and 1100 ms make 1200 ms in all, by which time the glow has faded to 0.
    f.harness.clock.advance(1100ms);
    EXPECT_EQ(f.header().pauseButton()->look().glowOpacity, 0);

    // Entries reaching the lane are the list's business, not the header's.
    f.session->resumeAll(false);
    f.settle();
    // Only direct children are searched, so a refresher belonging to a nested widget is not picked
    // up.
    const auto *refresher
        = f.column->findChild<CoalescedRefresh *>(QString(), Qt::FindDirectChildrenOnly);
    const int refreshes = refresher->refreshCount();
    LogEvent kernel = *entry(QStringLiteral("1"));
    kernel.processImagePath = QStringLiteral("/kernel");
    QSignalSpy lanes(f.session.get(), &WindowViewModel::laneChanged);
    f.harness.feed(*f.session, {std::make_shared<const LogEvent>(kernel)});
    // Events are delivered without settle(), whose flush could itself affect the count.
    QCoreApplication::sendPostedEvents();
    // The signal must have come exactly once; otherwise an unchanged refresh count could just mean
    // that the entry never reached the lane. The path /kernel matches the lane's process filter.
    EXPECT_EQ(laneChanges(lanes, WindowViewModel::LaneChange::Entries, f.first.id), 1);
    EXPECT_EQ(refresher->refreshCount(), refreshes);
}

} // namespace
