/*
 * These tests drive the filter sheet's controller without a window and check what it asks of its
 * host, in which order, and what state it is left in. A Host hands the controller a set of
 * callbacks that write to one log, and a test edits the draft, triggers a way of saving or
 * leaving, and compares the log. The tables cover saving, switching between field and raw text
 * mode, clicking away, the question before an unfiltered stream, and the banner under the raw
 * text. Whether the host refuses is set in the Host, and a refusal has to leave the sheet open
 * with the host's text.
 */
#include "views/editing/BaseFilterSheetController.h"

#include "filter/PredicateCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the sheet asked of its host, in order.
struct Host {
    // The hooks that act append here, so one comparison checks both which calls were made and
    // their order. An empty log means the controller left its host alone apart from possible
    // queries.
    std::vector<std::string> log;
    // A refused attempt is recorded too, because the entry is added before the answer is returned.
    // A non-empty list therefore means tried, not accepted.
    QList<std::pair<FieldConfig, bool>> saves;
    // The answer onSave gives: nullopt accepts the filter, and a text refuses it and is expected
    // back from errorMessage().
    std::optional<QString> refusal;
    // Stands for the stored choice to stop asking; it is read at the moment the controller queries
    // it.
    bool suppress = false;
    // Counts how often the choice to stop asking was written.
    int stored = 0;

    // The callbacks capture this, so the Host has to stay at its address and outlive the
    // controller. The tests declare it before the sheet, which makes it the later one to be
    // destroyed. It also means that refusal and suppress are read when a hook runs, not when the
    // hooks are made.
    BaseFilterSheetController::Hooks hooks()
    {
        BaseFilterSheetController::Hooks h;
        h.onSave = [this](const FieldConfig &filter, bool allowUnfiltered) {
            log.push_back(allowUnfiltered ? "apply unfiltered" : "apply");
            saves.append({filter, allowUnfiltered});
            return refusal;
        };
        // A query, so it stays out of the log; otherwise the expected logs would depend on how
        // often the controller looks it up.
        h.suppressConfirm = [this] { return suppress; };
        h.storeSuppressConfirm = [this] {
            log.push_back("store suppress");
            ++stored;
        };
        h.closeSheet = [this] { log.push_back("close"); };
        h.presentConfirm = [this] { log.push_back("confirm"); };
        h.closeConfirm = [this] { log.push_back("close confirm"); };
        return h;
    }
};

// A draft that narrows the stream by one field and leaves the others at their defaults, so saving
// it needs no question.
FieldConfig subsystem(const QString &value)
{
    FieldConfig config;
    config.subsystem = value;
    return config;
}

// A draft in raw text mode. The flag and the text go together here, since the text alone would
// leave the draft in field mode.
FieldConfig raw(const QString &text)
{
    FieldConfig config;
    config.usesRawPredicate = true;
    config.rawPredicate = text;
    return config;
}

// The pid field holds text, which lets a test put in something that is not a number, such as
// "abc".
FieldConfig withPid(const QString &value)
{
    FieldConfig config;
    config.pid = value;
    return config;
}

// One save attempt: the draft and the host's answers go in, and the log and the sheet's visible
// state come out. The rows use designated initializers, which have to follow the order of these
// members.
struct SaveCase {
    // Becomes the suffix of the test's name, so it has to be unique in its table and made of
    // letters, digits and underscores.
    const char *name;
    FieldConfig draft;
    bool suppress;
    std::optional<QString> refusal;
    // The full expected log, compared for equality, so an additional hook call fails the row as
    // well.
    std::vector<std::string> log;
    bool closed;
    bool confirmShown;
    bool revealInvalid;
    // True is meant for rows with a refusal, because the message is then compared with that
    // refusal.
    bool error;
};

// GoogleTest finds this overload by argument type and prints the row's name in place of a dump of
// its bytes.
void PrintTo(const SaveCase &c, std::ostream *out)
{
    *out << c.name;
}

class BaseFilterSave : public ::testing::TestWithParam<SaveCase> { };

// Runs one save() from an empty applied filter. A draft can end in four ways: applied and closed,
// held back by the question, held back as invalid, or refused by the host.
TEST_P(BaseFilterSave, AppliesConfirmsOrRefusesAsTheDraftNeeds)
{
    const SaveCase c = GetParam();
    Host host;
    host.suppress = c.suppress;
    host.refusal = c.refusal;
    BaseFilterSheetController sheet(FieldConfig::empty(), host.hooks());
    // The reference gives access to the whole configuration, so this assignment also sets the mode
    // flag and the raw text. That is how the raw rows start in advanced mode without a switch,
    // which would compile the fields over the text.
    sheet.fieldsDraft() = c.draft;

    sheet.save();

    EXPECT_EQ(host.log, c.log);
    EXPECT_EQ(sheet.isClosed(), c.closed);
    EXPECT_EQ(sheet.showsGlobalStreamConfirm(), c.confirmShown);
    EXPECT_EQ(sheet.revealsInvalidPredicate(), c.revealInvalid);
    EXPECT_EQ(sheet.errorMessage().has_value(), c.error);
    // The host's text has to arrive unchanged, so it is compared with the refusal itself and not
    // just for presence.
    if (c.error) {
        EXPECT_EQ(sheet.errorMessage(), c.refusal);
    }
    // Both halves are needed. In the invalid row no save was tried, and in the refusal row one was
    // tried but turned down; in both cases lastApplied() has to remain the empty filter the sheet
    // was opened with.
    const bool accepted = !host.saves.isEmpty() && !c.refusal;
    EXPECT_EQ(sheet.lastApplied(), accepted ? c.draft : FieldConfig::empty());
    // Guards first(), which must not be called on an empty list. Where a save was tried, the host
    // has to receive the draft as it was written.
    if (!host.saves.isEmpty()) {
        EXPECT_EQ(host.saves.first().first, c.draft);
    }
}

// The rows with a "confirm" log hold drafts that do not narrow anything in a useful way: no
// fields, blank raw text, or a constant predicate in either letter case. With suppress set, the
// same empty draft skips the question and logs "apply unfiltered", then "close". The invalid text
// "subsystem ==" gives an empty log and sets the reveal flag, and the refusal row stops after
// "apply" because "close" follows acceptance.
INSTANTIATE_TEST_SUITE_P(Table, BaseFilterSave,
    ::testing::Values(SaveCase{.name = "narrowingFields",
                          .draft = subsystem(QStringLiteral("com.example.net")),
                          .suppress = false,
                          .refusal = std::nullopt,
                          .log = {"apply", "close"},
                          .closed = true,
                          .confirmShown = false,
                          .revealInvalid = false,
                          .error = false},
        SaveCase{.name = "simpleEmptyAsks",
            .draft = FieldConfig::empty(),
            .suppress = false,
            .refusal = std::nullopt,
            .log = {"confirm"},
            .closed = false,
            .confirmShown = true,
            .revealInvalid = false,
            .error = false},
        SaveCase{.name = "simpleEmptySuppressed",
            .draft = FieldConfig::empty(),
            .suppress = true,
            .refusal = std::nullopt,
            .log = {"apply unfiltered", "close"},
            .closed = true,
            .confirmShown = false,
            .revealInvalid = false,
            .error = false},
        SaveCase{.name = "advancedBlankAsks",
            .draft = raw(QStringLiteral("  ")),
            .suppress = false,
            .refusal = std::nullopt,
            .log = {"confirm"},
            .closed = false,
            .confirmShown = true,
            .revealInvalid = false,
            .error = false},
        SaveCase{.name = "advancedFalsePredicateAsks",
            .draft = raw(QStringLiteral("FALSEPREDICATE")),
            .suppress = false,
            .refusal = std::nullopt,
            .log = {"confirm"},
            .closed = false,
            .confirmShown = true,
            .revealInvalid = false,
            .error = false},
        SaveCase{.name = "advancedTruePredicateAsks",
            .draft = raw(QStringLiteral("truepredicate")),
            .suppress = false,
            .refusal = std::nullopt,
            .log = {"confirm"},
            .closed = false,
            .confirmShown = true,
            .revealInvalid = false,
            .error = false},
        SaveCase{.name = "advancedInvalidIsRevealedAndNothingApplied",
            .draft = raw(QStringLiteral("subsystem ==")),
            .suppress = false,
            .refusal = std::nullopt,
            .log = {},
            .closed = false,
            .confirmShown = false,
            .revealInvalid = true,
            .error = false},
        SaveCase{.name = "advancedValid",
            .draft = raw(QStringLiteral("subsystem == \"com.example.net\"")),
            .suppress = false,
            .refusal = std::nullopt,
            .log = {"apply", "close"},
            .closed = true,
            .confirmShown = false,
            .revealInvalid = false,
            .error = false},
        SaveCase{.name = "refusalKeepsTheSheetWithItsText",
            .draft = subsystem(QStringLiteral("com.example.net")),
            .suppress = false,
            .refusal = QStringLiteral("Add at least one filter to narrow the log stream."),
            .log = {"apply"},
            .closed = false,
            .confirmShown = false,
            .revealInvalid = false,
            .error = true}),
    [](const auto &info) { return std::string(info.param.name); });

// A pid of "abc" blocks saving, yet the key press still counts as handled, so the return value
// tells whether the key was a command and not whether anything was applied.
TEST(BaseFilterSheet, AFieldErrorBlocksSaveAndCtrlReturnIsStillConsumed)
{
    Host host;
    BaseFilterSheetController sheet(FieldConfig::empty(), host.hooks());
    sheet.fieldsDraft() = withPid(QStringLiteral("abc"));
    // The draft was changed through a reference, which the controller cannot notice by itself.
    // This call tells it, before the blocking error is read.
    sheet.fieldChanged();
    EXPECT_TRUE(sheet.hasBlockingError());

    EXPECT_TRUE(sheet.handleCommandReturn(Qt::Key_Return, Qt::ControlModifier));
    // The keypad's Enter arrives with its own modifier, which has to be ignored when the
    // controller looks for Ctrl.
    EXPECT_TRUE(sheet.handleCommandReturn(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier));
    EXPECT_FALSE(sheet.handleCommandReturn(Qt::Key_Return, Qt::NoModifier));
    // An additional Shift makes it a different key, so the match on Ctrl is exact and not a test
    // for one bit.
    EXPECT_FALSE(
        sheet.handleCommandReturn(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier));
    // Neither of the two consumed presses reached the host, as the field error was still there.
    EXPECT_TRUE(host.log.empty());

    // Advanced mode is checked only on a save attempt.
    sheet.switchToAdvanced();
    EXPECT_FALSE(sheet.hasBlockingError());
}

// One trip between the modes, with the complete draft expected at its end. Both the fields and the
// raw text are part of that draft at the same time, whichever mode is selected.
struct SwitchCase {
    const char *name;
    FieldConfig start;
    // Applied to the draft in its start mode before the switches.
    std::optional<QString> typedRaw;
    // Chooses the path. True goes to advanced, types the text, then goes to simple and back to
    // advanced; false types the text and goes to simple once.
    bool toAdvancedFirst;
    FieldConfig expected;
};

void PrintTo(const SwitchCase &c, std::ostream *out)
{
    *out << c.name;
}

// Sets the mode and raw text and leaves the fields as given, which describes a draft that
// remembers both sides. The configuration is taken by value, so the caller's object is not
// changed.
FieldConfig switched(FieldConfig config, bool usesRaw, const QString &rawText)
{
    config.usesRawPredicate = usesRaw;
    config.rawPredicate = rawText;
    return config;
}

// Used to show that clearing the fields spares this display choice: it has to be still off
// afterwards.
FieldConfig compactOff(FieldConfig config)
{
    config.logLevelsCompact = false;
    return config;
}

class BaseFilterModeSwitch : public ::testing::TestWithParam<SwitchCase> { };

// Checks that a switch carries over what was written, or clears it where the other side was
// emptied, without telling the host.
TEST_P(BaseFilterModeSwitch, KeepsWhatTheUserWrote)
{
    const SwitchCase c = GetParam();
    Host host;
    BaseFilterSheetController sheet(c.start, host.hooks());
    if (c.toAdvancedFirst)
        sheet.switchToAdvanced();
    // This comes after the first switch on purpose. That switch fills the raw text from the
    // fields, so text typed before it could be overwritten.
    if (c.typedRaw)
        sheet.setRawPredicate(*c.typedRaw);
    // The longer path ends in advanced mode again, so it also shows whether the second compilation
    // leaves typed text alone.
    if (c.toAdvancedFirst) {
        sheet.switchToSimple();
        sheet.switchToAdvanced();
    } else {
        sheet.switchToSimple();
    }
    // Comparing whole configurations also catches a switch that changes a field it should leave
    // alone.
    EXPECT_EQ(sheet.draft(), c.expected);
    EXPECT_TRUE(host.log.empty());
}

// The expected text comes from the compiler itself, so the table checks that the switch uses its
// result and does not fix the wording of a predicate.
const QString netPredicate = compiledPredicate(subsystem(QStringLiteral("com.example.net")));

// Blank raw text empties the fields on the way to simple, while other text leaves them as they
// were: "pid == 1" does not become a pid, and the subsystem "x" stays. In the cleared row typedRaw
// holds an empty string, which differs from nullopt: the setter is called, simple mode drops
// com.example.net, and the return to advanced compiles nothing into an empty text.
INSTANTIATE_TEST_SUITE_P(Table, BaseFilterModeSwitch,
    ::testing::Values(
        SwitchCase{.name = "fieldsCompileIntoTheRawText",
            .start = subsystem(QStringLiteral("com.example.net")),
            .typedRaw = std::nullopt,
            .toAdvancedFirst = true,
            .expected = switched(subsystem(QStringLiteral("com.example.net")), true, netPredicate)},
        SwitchCase{.name = "nothingSetGivesAnEmptyRawText",
            .start = FieldConfig::empty(),
            .typedRaw = std::nullopt,
            .toAdvancedFirst = true,
            .expected = switched(FieldConfig::empty(), true, QString())},
        SwitchCase{.name = "typedRawTextSurvivesATripThroughSimple",
            .start = subsystem(QStringLiteral("com.example.net")),
            .typedRaw = QStringLiteral("process == \"beta\""),
            .toAdvancedFirst = true,
            .expected = switched(subsystem(QStringLiteral("com.example.net")), true,
                QStringLiteral("process == \"beta\""))},
        SwitchCase{.name = "clearedRawTextClearsTheFields",
            .start = subsystem(QStringLiteral("com.example.net")),
            .typedRaw = QString(),
            .toAdvancedFirst = true,
            .expected = switched(FieldConfig::empty(), true, QString())},
        SwitchCase{.name = "blankRawToSimpleClearsTheFieldsAndKeepsCompact",
            .start
            = compactOff(switched(subsystem(QStringLiteral("x")), true, QStringLiteral(" "))),
            .typedRaw = std::nullopt,
            .toAdvancedFirst = false,
            .expected = compactOff(switched(FieldConfig::empty(), false, QStringLiteral(" ")))},
        SwitchCase{.name = "rawTextToSimpleKeepsTheEarlierFields",
            .start = switched(subsystem(QStringLiteral("x")), true, QStringLiteral("pid == 1")),
            .typedRaw = std::nullopt,
            .toAdvancedFirst = false,
            .expected
            = switched(subsystem(QStringLiteral("x")), false, QStringLiteral("pid == 1"))}),
    [](const auto &info) { return std::string(info.param.name); });

// Choosing the mode that is already selected is not a no-op: the draft stays, but the transient
// parts of the sheet are reset.
TEST(BaseFilterSheet, ChoosingTheSelectedModeCollapsesTheOperatorsAndClearsTheError)
{
    Host host;
    host.refusal = QStringLiteral("refused");
    BaseFilterSheetController sheet(FieldConfig::empty(), host.hooks());
    sheet.fieldsDraft() = subsystem(QStringLiteral("a"));
    sheet.save();
    // These are assertions because the checks at the end expect both states to be gone. Without
    // them, the test would pass even if neither had been set.
    ASSERT_TRUE(sheet.errorMessage());
    ASSERT_TRUE(sheet.handleOpenUrl(QUrl(QStringLiteral("quillmere://special-operators"))));
    ASSERT_TRUE(sheet.showingSpecialOperators());
    const FieldConfig before = sheet.draft();

    // The sheet is in simple mode from the start, so this is the choice of the selected mode.
    sheet.switchToSimple();

    EXPECT_EQ(sheet.draft(), before);
    EXPECT_FALSE(sheet.showingSpecialOperators());
    EXPECT_FALSE(sheet.errorMessage());
}

// The return value tells the caller whether the link was dealt with here; false leaves it to be
// opened elsewhere.
TEST(BaseFilterSheet, OnlyTheInSheetSchemeIsHandledInTheSheet)
{
    Host host;
    BaseFilterSheetController sheet(FieldConfig::empty(), host.hooks());
    EXPECT_EQ(sheet.specialOperatorsLinkText(), QStringLiteral("See special operators."));
    // The scheme alone decides, so any path after it opens the list, and the link's text changes
    // with it.
    EXPECT_TRUE(sheet.handleOpenUrl(QUrl(QStringLiteral("quillmere:anything"))));
    EXPECT_EQ(sheet.specialOperatorsLinkText(), QStringLiteral("Hide special operators."));
    EXPECT_FALSE(sheet.handleOpenUrl(QUrl(QStringLiteral("https://example.com/docs"))));
    // Without a scheme this is a relative URL, so matching words in the path are not enough.
    EXPECT_FALSE(sheet.handleOpenUrl(QUrl(QStringLiteral("special-operators"))));
    // The two links that were turned down must not have toggled the list either.
    EXPECT_TRUE(sheet.showingSpecialOperators());
}

// One way of leaving by a click outside: the filter the sheet was opened with, an edit, and the
// outcome.
struct LeaveCase {
    const char *name;
    FieldConfig opened;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they work on
    // their argument and on constants of this namespace.
    void (*edit)(BaseFilterSheetController &);
    std::optional<QString> refusal;
    std::vector<std::string> log;
    // Also tells whether the sheet has to be closed: dismissed goes with closed, and kept with
    // open.
    BaseFilterSheetController::ClickAway result;
};

void PrintTo(const LeaveCase &c, std::ostream *out)
{
    *out << c.name;
}

class BaseFilterClickAway : public ::testing::TestWithParam<LeaveCase> { };

// Clicking away is a quiet save. It applies a usable change, skips a pointless one, and keeps the
// sheet open where leaving would lose a mistake the user has not dealt with.
TEST_P(BaseFilterClickAway, AppliesAValidChangeAndNeverDropsAProblem)
{
    const LeaveCase c = GetParam();
    Host host;
    host.refusal = c.refusal;
    BaseFilterSheetController sheet(c.opened, host.hooks());
    c.edit(sheet);

    // This has to run before the log is read, since the call itself makes the hooks fire.
    EXPECT_EQ(sheet.clickAway(), c.result);
    EXPECT_EQ(host.log, c.log);
    EXPECT_EQ(sheet.isClosed(), c.result == BaseFilterSheetController::ClickAway::dismissed);
    // Rows without a refusal say nothing about the message, so the check is limited to those that
    // have one.
    if (c.refusal) {
        EXPECT_EQ(sheet.errorMessage(), c.refusal);
    }
}

// Shared by the tests below as the usual narrowing filter, either as the one the sheet opens with
// or as the draft to apply.
const FieldConfig netFilter = subsystem(QStringLiteral("com.example.net"));

// "apply" appears where the draft differs in a way that counts. The row that only turns off
// logLevelsCompact counts as well, even though it does not call fieldChanged(), so the comparison
// is made against the draft at the time of the click.
INSTANTIATE_TEST_SUITE_P(Table, BaseFilterClickAway,
    ::testing::Values(LeaveCase{.name = "unchanged",
                          .opened = netFilter,
                          .edit = [](BaseFilterSheetController &) {},
                          .refusal = std::nullopt,
                          .log = {"close"},
                          .result = BaseFilterSheetController::ClickAway::dismissed},
        LeaveCase{.name = "levelsReorderedOnly",
            .opened =
                [] {
                    FieldConfig f = netFilter;
                    f.messageTypes = {LogLevel::Error, LogLevel::Fault};
                    return f;
                }(),
            .edit =
                [](BaseFilterSheetController &s) {
                    // The same two levels in the opposite order. The log holds just "close", so
                    // the order of levels does not make a change.
                    s.fieldsDraft().messageTypes = {LogLevel::Fault, LogLevel::Error};
                    s.fieldChanged();
                },
            .refusal = std::nullopt,
            .log = {"close"},
            .result = BaseFilterSheetController::ClickAway::dismissed},
        LeaveCase{.name = "levelChooserExpandedIsStoredQuietly",
            .opened = netFilter,
            .edit = [](BaseFilterSheetController &s) { s.fieldsDraft().logLevelsCompact = false; },
            .refusal = std::nullopt,
            .log = {"apply", "close"},
            .result = BaseFilterSheetController::ClickAway::dismissed},
        LeaveCase{.name = "validChange",
            .opened = netFilter,
            .edit =
                [](BaseFilterSheetController &s) {
                    s.fieldsDraft().process = QStringLiteral("beta");
                    s.fieldChanged();
                },
            .refusal = std::nullopt,
            .log = {"apply", "close"},
            .result = BaseFilterSheetController::ClickAway::dismissed},
        LeaveCase{.name = "noOpDraftIsNotApplied",
            .opened = netFilter,
            .edit =
                [](BaseFilterSheetController &s) {
                    // This empties the one field that was set. On a click away, such a draft is
                    // neither applied nor asked about; the sheet closes and the host keeps its
                    // earlier filter.
                    s.fieldsDraft().subsystem.clear();
                    s.fieldChanged();
                },
            .refusal = std::nullopt,
            .log = {"close"},
            .result = BaseFilterSheetController::ClickAway::dismissed},
        LeaveCase{.name = "fieldErrorKeepsTheSheet",
            .opened = netFilter,
            .edit =
                [](BaseFilterSheetController &s) {
                    // Not a number, so the field error keeps the sheet open and the host hears
                    // nothing.
                    s.fieldsDraft().pid = QStringLiteral("abc");
                    s.fieldChanged();
                },
            .refusal = std::nullopt,
            .log = {},
            .result = BaseFilterSheetController::ClickAway::kept},
        LeaveCase{.name = "invalidRawKeepsTheSheet",
            .opened = netFilter,
            .edit =
                [](BaseFilterSheetController &s) {
                    // The switch has to come first, as it compiles the fields into the raw text
                    // and would replace the broken predicate.
                    s.switchToAdvanced();
                    s.setRawPredicate(QStringLiteral("subsystem =="));
                },
            .refusal = std::nullopt,
            .log = {},
            .result = BaseFilterSheetController::ClickAway::kept},
        LeaveCase{.name = "refusedChangeKeepsTheSheetWithItsText",
            .opened = netFilter,
            .edit =
                [](BaseFilterSheetController &s) {
                    // A valid change, so the attempt reaches the host; the sheet is kept because
                    // of the host's answer and not because of the draft.
                    s.fieldsDraft().process = QStringLiteral("beta");
                    s.fieldChanged();
                },
            .refusal = QStringLiteral("refused"),
            .log = {"apply"},
            .result = BaseFilterSheetController::ClickAway::kept}),
    [](const auto &info) { return std::string(info.param.name); });

// Applying and closing are separate steps here: the log gets "apply" without the "close" that
// follows a successful save().
TEST(BaseFilterSheet, ReturnInAFieldAppliesAndKeepsTheSheetOpen)
{
    Host host;
    BaseFilterSheetController sheet(FieldConfig::empty(), host.hooks());
    sheet.fieldsDraft() = netFilter;
    sheet.fieldChanged();

    sheet.autosaveIfNeeded();
    EXPECT_EQ(host.log, (std::vector<std::string>{"apply"}));
    EXPECT_FALSE(sheet.isClosed());
    // The applied filter becomes the new point of comparison, which is why the same draft is not
    // sent a second time when the sheet goes away.
    EXPECT_EQ(sheet.lastApplied(), netFilter);

    // Leaving afterwards without further changes applies nothing more.
    sheet.disappeared();
    EXPECT_EQ(host.log, (std::vector<std::string>{"apply", "close"}));
}

// The draft is valid and different, so leaving would normally apply it. After cancel() the sheet
// counts as closed, and disappeared() adds neither an "apply" nor a second "close".
TEST(BaseFilterSheet, CancelDropsTheDraftAndLeavingAfterwardsAppliesNothing)
{
    Host host;
    BaseFilterSheetController sheet(FieldConfig::empty(), host.hooks());
    sheet.fieldsDraft() = netFilter;
    sheet.fieldChanged();
    sheet.cancel();
    sheet.disappeared();
    EXPECT_EQ(host.log, (std::vector<std::string>{"close"}));
}

// One answer to the question about an unfiltered stream, with the toggle and the host's reply as
// the inputs.
struct ConfirmCase {
    const char *name;
    bool dontShowAgain;
    std::optional<QString> refusal;
    // Starts with "confirm" in the table, since the test's own save() brings up the question.
    std::vector<std::string> log;
};

void PrintTo(const ConfirmCase &c, std::ostream *out)
{
    *out << c.name;
}

class BaseFilterConfirm : public ::testing::TestWithParam<ConfirmCase> { };

// The question goes before anything is applied, and the choice to stop asking is kept only for
// a filter the window accepted.
TEST_P(BaseFilterConfirm, ClosesFirstThenAppliesThenRemembers)
{
    const ConfirmCase c = GetParam();
    Host host;
    host.refusal = c.refusal;
    BaseFilterSheetController sheet(netFilter, host.hooks());
    // The sheet was opened with a narrowing filter, so emptying the draft is a real change and
    // save() has to ask.
    sheet.fieldsDraft() = FieldConfig::empty();
    sheet.fieldChanged();
    sheet.save();
    // Confirming makes sense only while the question is up, so the test stops here if it is not.
    ASSERT_TRUE(sheet.showsGlobalStreamConfirm());
    // Set after save(), because bringing up the question turns the toggle off again.
    sheet.setDontShowConfirmAgain(c.dontShowAgain);

    sheet.confirmUnfiltered();

    EXPECT_EQ(host.log, c.log);
    // The question is gone even after a refusal; the sheet below it is what stays open.
    EXPECT_FALSE(sheet.showsGlobalStreamConfirm());
    EXPECT_EQ(sheet.isClosed(), !c.refusal);
}

// "store suppress" comes last, after "close", so it depends on the host's acceptance. In the
// refused row the toggle is on, but the log ends at "apply unfiltered" and the question will be
// asked again next time.
INSTANTIATE_TEST_SUITE_P(Table, BaseFilterConfirm,
    ::testing::Values(ConfirmCase{.name = "toggleOff",
                          .dontShowAgain = false,
                          .refusal = std::nullopt,
                          .log = {"confirm", "close confirm", "apply unfiltered", "close"}},
        ConfirmCase{.name = "toggleOn",
            .dontShowAgain = true,
            .refusal = std::nullopt,
            .log = {"confirm", "close confirm", "apply unfiltered", "close", "store suppress"}},
        ConfirmCase{.name = "toggleOnButRefused",
            .dontShowAgain = true,
            .refusal = QStringLiteral("refused"),
            .log = {"confirm", "close confirm", "apply unfiltered"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A toggle left on by a cancelled question must not carry over to the next one, where the user
// might confirm without noticing it.
TEST(BaseFilterSheet, TheConfirmationToggleStartsOffEachTime)
{
    Host host;
    BaseFilterSheetController sheet(netFilter, host.hooks());
    sheet.fieldsDraft() = FieldConfig::empty();
    sheet.save();
    sheet.setDontShowConfirmAgain(true);
    // This takes back the question alone: the sheet stays open and the emptied draft is kept for
    // more editing.
    sheet.cancelConfirm();
    EXPECT_FALSE(sheet.isClosed());
    EXPECT_EQ(sheet.draft(), FieldConfig::empty());

    sheet.save();
    EXPECT_FALSE(sheet.dontShowConfirmAgain());
    // Turning the toggle on has no lasting effect without a confirmation.
    EXPECT_EQ(host.stored, 0);
}

// One raw text with the banner it should give.
struct BannerCase {
    const char *name;
    const char *text;
    // Matters for text that does not parse: it stays unmarked until a save attempt asks for it to
    // be revealed.
    bool reveal;
    AdvancedPredicateBanner expected;
};

void PrintTo(const BannerCase &c, std::ostream *out)
{
    *out << c.name;
}

class AdvancedBanner : public ::testing::TestWithParam<BannerCase> { };

// The status is computed from the text and the flag alone, so no sheet or host is needed.
TEST_P(AdvancedBanner, TellsTheStatusOfTheRawText)
{
    const BannerCase c = GetParam();
    EXPECT_EQ(AdvancedPredicateBanner::evaluate(QString::fromUtf8(c.text), c.reveal), c.expected);
}

// The two rows for "subsystem ==" differ only in the flag and give none() and invalid(). Blank
// text gives no complaint even with the flag set. The last row parses but compares a number with a
// text operator, and that warning is shown without waiting for a reveal.
INSTANTIATE_TEST_SUITE_P(Table, AdvancedBanner,
    ::testing::Values(BannerCase{.name = "empty", .text = "", .reveal = true, .expected = {}},
        BannerCase{.name = "blanksAndNewlines", .text = "  \n\t", .reveal = true, .expected = {}},
        BannerCase{.name = "invalidHidden",
            .text = "subsystem ==",
            .reveal = false,
            .expected = AdvancedPredicateBanner::none()},
        BannerCase{.name = "invalidRevealed",
            .text = "subsystem ==",
            .reveal = true,
            .expected = AdvancedPredicateBanner::invalid()},
        BannerCase{.name = "valid",
            .text = "subsystem == \"a\"",
            .reveal = false,
            .expected = AdvancedPredicateBanner::valid()},
        BannerCase{.name = "numericKeyWithTextOperator",
            .text = "processIdentifier CONTAINS \"12\"",
            .reveal = false,
            .expected = AdvancedPredicateBanner::neverMatches(
                QStringLiteral("processIdentifier is a number, so text operators like CONTAINS "
                               "never match it. Use == or IN."))}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
