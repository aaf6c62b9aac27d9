/*
 * Tests the lane editor from its controller up to the whole panel. Draft plays the host: it owns
 * the working copy of the lane, hands out callbacks that read and write it, and records commits
 * and cancels. Edits travel from a widget or a direct call through the controller into that copy,
 * where the tests look for the result. Field edits, the compiled predicate and the match mode have
 * to stay in step, while a raw predicate is left alone until the user switches to fields. The
 * filter section is also tested by itself, bound to a local FieldConfig.
 */
#include "views/editing/LaneEditPanel.h"

#include "filter/PredicateCompiler.h"
#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterDiagnosticRow.h"
#include "views/editing/FilterTokenField.h"
#include "views/editing/LaneEditChrome.h"
#include "views/editing/LaneEditHelp.h"
#include "views/editing/LaneEditPopover.h"
#include "views/editing/LaneFilterFieldsSection.h"
#include "views/editing/UnderlinedPlainTextField.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The host of one editor: the working copy and what the editor asked of it.
struct Draft {
    LaneModel lane;
    QList<bool> dones; // the matchAll of each commit
    int cancels = 0;
    bool doneRequested = false;

    explicit Draft(LaneModel start = fieldLane())
        : lane(std::move(start))
    {
    }

    // A lane in field mode with no field set. Its predicate matches nothing, the same state the
    // editor keeps when the user clears the fields.
    static LaneModel fieldLane()
    {
        LaneModel lane;
        lane.id = QUuid::createUuid();
        lane.title = QStringLiteral("Lane");
        lane.colorHex = laneColorHex(LaneColorPreset::Blue);
        lane.predicate = QStringLiteral("FALSEPREDICATE");
        return lane;
    }
    // The text goes into both the raw config and the lane's predicate, as the two agree for a raw
    // lane. The process value is there to show that fields have no effect while the lane is raw.
    static LaneModel rawLane(const QString &predicate)
    {
        LaneModel lane = fieldLane();
        lane.fieldConfig.usesRawPredicate = true;
        lane.fieldConfig.rawPredicate = predicate;
        lane.fieldConfig.process = QStringLiteral("kept but unused");
        lane.predicate = predicate;
        return lane;
    }

    // The callbacks capture this, so a Draft must stay in place and outlive the controller or
    // panel using it. Reading returns a copy of the lane and writing replaces it whole, so a
    // change counts only once it is written back.
    LaneEditPanelController::Host controllerHost(FieldConfig base = {})
    {
        LaneEditPanelController::Host host;
        host.lane = {[this] { return lane; }, [this](const LaneModel &l) { lane = l; }};
        host.baseFieldConfig = std::move(base);
        host.onCancel = [this] { ++cancels; };
        host.onDone = [this](bool matchAll) -> std::optional<QString> {
            dones.append(matchAll);
            return QStringLiteral("ignored by the editor");
        };
        return host;
    }
    // The done request is a flag owned by the host: the panel reads it through one callback and
    // clears it through the other.
    LaneEditPanel::Host panelHost(FieldConfig base = {})
    {
        LaneEditPanel::Host host;
        host.controller = controllerHost(std::move(base));
        host.doneRequested = [this] { return doneRequested; };
        host.setDoneRequested = [this](bool value) { doneRequested = value; };
        return host;
    }
};

// Takes the config by value, so the caller's lane is unchanged until the result is passed to
// writeFieldConfig().
FieldConfig withSubsystem(FieldConfig config, const QString &subsystem)
{
    config.subsystem = subsystem;
    return config;
}

TEST(LaneEditPanelController, FieldEditsKeepThePredicateAndMatchModeInStep)
{
    Draft draft;
    draft.lane.matchMode = MatchMode::All;
    LaneEditPanelController panel(draft.controllerHost());
    // No field is set and the mode is All, so the preview is TRUEPREDICATE although the stored
    // predicate still says FALSEPREDICATE.
    EXPECT_EQ(panel.previewPredicate(), QStringLiteral("TRUEPREDICATE"));

    panel.writeFieldConfig(withSubsystem(draft.lane.fieldConfig, QStringLiteral("com.a")));
    panel.syncPredicateFromFields();
    EXPECT_EQ(draft.lane.matchMode, MatchMode::Filtered);
    EXPECT_EQ(draft.lane.predicate, compiledPredicate(draft.lane.fieldConfig));
    EXPECT_EQ(panel.previewPredicate(), draft.lane.predicate);

    // Every field cleared: nothing matches until Done, the mode stays filtered.
    panel.writeFieldConfig(withSubsystem(draft.lane.fieldConfig, QString()));
    panel.syncPredicateFromFields();
    EXPECT_EQ(draft.lane.predicate, QStringLiteral("FALSEPREDICATE"));
    EXPECT_EQ(draft.lane.matchMode, MatchMode::Filtered);
    EXPECT_EQ(panel.previewPredicate(), QStringLiteral("FALSEPREDICATE"));

    // Committing with no field set turns the lane into one that matches everything. Until then an
    // emptied filter matches nothing, so clearing the last field does not flood the lane in the
    // middle of an edit.
    panel.commit();
    EXPECT_EQ(draft.lane.matchMode, MatchMode::All);
    EXPECT_EQ(draft.lane.predicate, QStringLiteral("TRUEPREDICATE"));
    EXPECT_EQ(draft.dones, QList<bool>{true});
}

TEST(LaneEditPanelController, DoneCommitsAnyFilterCtrlReturnOnlyAnErrorFreeOne)
{
    Draft draft;
    LaneEditPanelController panel(draft.controllerHost());
    FieldConfig config = draft.lane.fieldConfig;
    config.process = QStringLiteral("kernel");
    // A pid that is not a number is an error diagnostic, which is what separates the two ways of
    // committing below.
    config.pid = QStringLiteral("twelve");
    panel.writeFieldConfig(config);
    panel.syncPredicateFromFields();
    const LaneModel before = draft.lane;

    // A refused commit returns false and does not reach the host, so nothing is recorded.
    EXPECT_FALSE(panel.commitIfValid());
    EXPECT_TRUE(draft.dones.isEmpty());
    panel.commit(); // Done does not look at diagnostics
    EXPECT_EQ(draft.dones, QList<bool>{false});
    EXPECT_EQ(draft.lane.matchMode, before.matchMode);
    EXPECT_EQ(draft.lane.predicate, before.predicate);

    config.pid = QStringLiteral("12");
    panel.writeFieldConfig(config);
    // The corrected pid is seen without another syncPredicateFromFields(), so validity follows the
    // written config.
    EXPECT_TRUE(panel.commitIfValid());
    EXPECT_EQ(draft.dones, (QList<bool>{false, false}));

    panel.cancel();
    EXPECT_EQ(draft.cancels, 1);
}

TEST(LaneEditPanelController, MessageFilterIsMirroredIntoTheSearchText)
{
    Draft draft;
    draft.lane.localSearchText = QStringLiteral("old");
    LaneEditPanelController panel(draft.controllerHost());
    // Another field's edit leaves the search text alone.
    panel.writeFieldConfig(withSubsystem(draft.lane.fieldConfig, QStringLiteral("s")));
    EXPECT_EQ(draft.lane.localSearchText, QStringLiteral("old"));
    // An empty message filter is mirrored too and wipes the search text. The config is read again
    // on each pass, so every write builds on the previous one.
    for (const QString &text : {QStringLiteral("t"), QStringLiteral("ti"), QString()}) {
        FieldConfig config = draft.lane.fieldConfig;
        config.messageContains = text;
        panel.writeFieldConfig(config);
        EXPECT_EQ(draft.lane.localSearchText, text);
    }
}

TEST(LaneEditPanelController, RawLaneStaysRawUntilTheUserSwitches)
{
    const QString raw = QStringLiteral("subsystem == \"com.narrow\"");
    Draft draft(Draft::rawLane(raw));
    LaneEditPanelController panel(draft.controllerHost());
    // In raw mode the fields are disabled and the preview is the raw text itself, not something
    // compiled from the fields.
    EXPECT_TRUE(panel.predicateFieldsDisabled());
    EXPECT_EQ(panel.previewPredicate(), raw);
    panel.syncPredicateFromFields(); // nothing to follow in raw mode
    EXPECT_EQ(draft.lane.predicate, raw);

    panel.commit();
    EXPECT_EQ(draft.dones, QList<bool>{false});
    EXPECT_TRUE(draft.lane.fieldConfig.usesRawPredicate);
    EXPECT_EQ(draft.lane.predicate, raw);
    EXPECT_EQ(draft.lane.matchMode, MatchMode::Filtered);

    // A raw TRUEPREDICATE lane matches everything and keeps its text.
    Draft everything(Draft::rawLane(QStringLiteral(" truepredicate ")));
    LaneEditPanelController all(everything.controllerHost());
    all.commit();
    EXPECT_EQ(everything.dones, QList<bool>{true});
    EXPECT_EQ(everything.lane.matchMode, MatchMode::All);
    EXPECT_EQ(everything.lane.predicate, QStringLiteral(" truepredicate "));

    // Acts on the first draft again. From here the predicate is compiled from the fields, so the
    // process value that was ignored until now takes effect.
    panel.switchToFields();
    EXPECT_FALSE(draft.lane.fieldConfig.usesRawPredicate);
    EXPECT_EQ(draft.lane.fieldConfig.rawPredicate, raw); // stored, unused
    EXPECT_EQ(draft.lane.predicate, compiledPredicate(draft.lane.fieldConfig));
    EXPECT_FALSE(panel.predicateFieldsDisabled());

    // An empty raw predicate previews as one that matches nothing, not as an empty text.
    Draft empty(Draft::rawLane(QString()));
    EXPECT_EQ(LaneEditPanelController(empty.controllerHost()).previewPredicate(),
        QStringLiteral("FALSEPREDICATE"));
}

TEST(LaneEditPanelController, RetentionSliderMapsToTheHistoryOptions)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Read {
        qint64 limit;
        int index;
        const char *text;
    };
    // The slider takes the nearest option, while the text shows the stored limit unchanged, so
    // 2,600 logs can sit at index 3. Limits above the largest option stay at index 10.
    const Read reads[] = {
        {1500, 1, "1,500 logs"}, // 1000 and 2000 equally near: the smaller
        {10, 0, "10 logs"},
        {10000, 10, "10,000 logs"},
        {1000, 1, "1,000 logs"},
        {2600, 3, "2,600 logs"},
        {999999, 10, "999,999 logs"},
    };
    for (const Read &r : reads) {
        Draft draft;
        draft.lane.retentionHistoryLimit = r.limit;
        LaneEditPanelController panel(draft.controllerHost());
        EXPECT_EQ(panel.retentionSliderIndex(), r.index) << r.limit;
        EXPECT_EQ(panel.retentionValueText(english), QString::fromLatin1(r.text)) << r.limit;
    }
    struct Write {
        double value;
        qint64 stored;
    };
    // The position is rounded, with halves going up, and kept within 0 to 10. So 0.5 becomes 1 and
    // stores 1000, 1.49 also becomes 1, -7 ends at 0 and stores 10, and 42 ends at 10 and stores
    // 10000.
    const Write writes[] = {
        {2, 2000},
        {0, 10},
        {10, 10000},
        {-0.4, 10},
        {-7, 10},
        {0.5, 1000},
        {1.49, 1000},
        {9.5, 10000},
        {42, 10000},
    };
    for (const Write &w : writes) {
        Draft draft;
        LaneEditPanelController panel(draft.controllerHost());
        panel.setRetentionSliderIndex(w.value);
        EXPECT_EQ(draft.lane.retentionHistoryLimit, w.stored) << w.value;
    }
}

TEST(LaneFilterFields, BadgeShowsWhereTheBaseRestrictsTheSameField)
{
    using LaneFilterFields::showsBadge;
    FieldConfig base;
    base.subsystem = QStringLiteral("com.apple");
    // A blank value does not restrict anything, so process must get no badge.
    base.process = QStringLiteral("   ");
    base.pid = QStringLiteral("12");
    struct Case {
        const char *what;
        FieldConfig base;
        bool canOpen;
        QList<FilterFieldKind> badged;
    };
    // Copies the filled fields before going raw, so the missing badges come from the raw mode and
    // not from empty fields.
    FieldConfig rawBase = base;
    rawBase.usesRawPredicate = true;
    rawBase.rawPredicate = QStringLiteral("subsystem == \"x\"");
    const Case cases[] = {
        {"fields", base, true, {FilterFieldKind::Subsystem, FilterFieldKind::Pid}},
        {"raw base", rawBase, true, {}},
        {"no way to open it", base, false, {}},
        {"empty base", FieldConfig::empty(), true, {}},
    };
    // Goes through all text rows for each base, so a badge on the wrong row fails as well as a
    // missing one.
    for (const Case &c : cases)
        for (const LaneFilterFields::TextRow &row : LaneFilterFields::textRows())
            EXPECT_EQ(showsBadge(c.base, row.kind, c.canOpen), c.badged.contains(row.kind))
                << c.what << " " << row.label.toStdString();
}

TEST(LaneFilterFieldsSection, RowsBadgesWholeWordAndLevels)
{
    FieldConfig config;
    int changes = 0;
    int opened = 0;
    FieldConfig base;
    base.subsystem = QStringLiteral("com.apple");
    LaneFilterFieldsSection::Options options;
    options.baseFieldConfig = base;
    options.authoringRole = FilterAuthoringRole::lane(base, false);
    options.onOpenBaseFilter = [&] { ++opened; };
    options.showsSectionHeading = true;
    options.onFieldChange = [&] { ++changes; };
    // The section keeps no config of its own here: it reads and writes this local one through the
    // two lambdas, so the test can inspect each edit directly.
    LaneFilterFieldsSection section(
        {[&] { return config; }, [&](const FieldConfig &c) { config = c; }}, options);
    section.show();

    for (const LaneFilterFields::TextRow &row : LaneFilterFields::textRows())
        EXPECT_EQ(section.field(row.kind)->chipField()->placeholder(), row.placeholder);
    // isHidden() tells whether the widget itself was hidden, whatever its parents do, which makes
    // it fit for rows inside a section that may be collapsed.
    EXPECT_FALSE(section.badge(FilterFieldKind::Subsystem)->isHidden());
    EXPECT_TRUE(section.badge(FilterFieldKind::Process)->isHidden());
    section.badge(FilterFieldKind::Subsystem)->click();
    EXPECT_EQ(opened, 1);

    // The whole-word switch shows for a category, keeps its place otherwise.
    EXPECT_TRUE(section.wholeWordSwitch()->isHidden());
    // Keeping the space of the hidden switch stops the row from shifting when it appears.
    EXPECT_TRUE(section.wholeWordSwitch()->sizePolicy().retainSizeWhenHidden());
    FilterChipInsetField *category = section.field(FilterFieldKind::Category)->chipField();
    category->setFocus();
    QTest::keyClicks(category, QStringLiteral("UI"));
    EXPECT_EQ(config.category, QStringLiteral("UI"));
    // One change for each typed character, so "UI" gives two.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(section.wholeWordSwitch()->isHidden());
    EXPECT_EQ(section.wholeWordSwitch()->toolTip(),
        QStringLiteral("Contains word e.g. \"App\" will match \"AppEvents\""));
    section.wholeWordSwitch()->click();
    EXPECT_TRUE(config.categoryWholeWordMatch);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(section.wholeWordSwitch()->toolTip(),
        QStringLiteral("Whole word e.g. \"App\" will not match \"AppEvents\""));
    EXPECT_EQ(section.row(FilterFieldKind::Category)->helpLabel()->text(),
        QStringLiteral("Category (Whole word)"));
    // This edit bypasses the section, which learns of it only through refresh(). The switch then
    // hides, but the whole-word choice is kept for the next category.
    config.category.clear();
    section.refresh();
    EXPECT_TRUE(section.wholeWordSwitch()->isHidden());
    EXPECT_TRUE(config.categoryWholeWordMatch);

    // Compact or expanded levels are presentation: stored, but no field change.
    section.toggleLogLevelsCompact();
    EXPECT_FALSE(config.logLevelsCompact);
    EXPECT_FALSE(section.logLevels()->isCompact());
    EXPECT_EQ(changes, 3);
    // Choosing a level does alter the filter, so unlike the compact toggle above it counts as a
    // field change.
    section.logLevels()->toggle(LogLevel::Error);
    EXPECT_EQ(config.messageTypes, QList<LogLevel>{LogLevel::Error});
    EXPECT_EQ(changes, 4);
}

TEST(LaneFilterFieldsSection, RawFilterOpensExpandedWithItsFieldsDisabled)
{
    FieldConfig config;
    config.usesRawPredicate = true;
    config.rawPredicate = QStringLiteral("process == \"a\"");
    config.category = QStringLiteral("shown but inert");
    FieldConfig rawBase;
    rawBase.usesRawPredicate = true;
    rawBase.rawPredicate = QStringLiteral("subsystem == \"b\"");
    int switches = 0;
    LaneFilterFieldsSection::Options options;
    options.authoringRole = FilterAuthoringRole::lane(rawBase, false);
    options.onSwitchToFields = [&] { ++switches; };
    LaneFilterFieldsSection section(
        {[&] { return config; }, [&](const FieldConfig &c) { config = c; }}, options);
    // Set before show(), as the section decides to expand its raw view when it is shown; the
    // checks on either side of show() depend on this order.
    section.setPredicateFieldsDisabled(true);
    section.setPreviewPredicate(config.rawPredicate);
    EXPECT_FALSE(section.isAdvancedExpanded());
    section.show();
    EXPECT_TRUE(section.isAdvancedExpanded());
    EXPECT_EQ(section.previewLabel()->text(), config.rawPredicate);
    // Plain text keeps a predicate containing < or & from being read as rich text.
    EXPECT_EQ(section.previewLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(section.field(FilterFieldKind::Process)->isFieldDisabled());
    EXPECT_TRUE(section.wholeWordSwitch()->isHidden());
    // The note about the raw base shows once, and the view can still be collapsed.
    ASSERT_NE(section.baseComparisonRow(), nullptr);
    EXPECT_EQ(section.baseComparisonRow()->diagnostic().code,
        FilterDiagnosticCode::UnprovableAgainstBase);
    section.toggleRawPredicate();
    EXPECT_TRUE(section.previewLabel()->isHidden());
    // The button reports through the callback and leaves the switch to its owner, so the test just
    // counts the call.
    ASSERT_NE(section.switchToFieldsButton(), nullptr);
    section.switchToFieldsButton()->click();
    EXPECT_EQ(switches, 1);
}

TEST(LaneEditPanel, TitleTakesTheFocusAndReturnInItIsDone)
{
    Draft draft;
    LaneEditPanel panel(draft.panelHost());
    panel.resize(336, 900);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Lets pending events run before the focus is checked.
    QCoreApplication::processEvents();
    UnderlinedPlainTextField *title = panel.titleField()->field();
    EXPECT_TRUE(title->hasFocus());
    // The text comes out as "LaneX", so taking the focus puts the cursor at the end and does not
    // select the old title, which typing would replace.
    QTest::keyClicks(title, QStringLiteral("X"));
    EXPECT_EQ(draft.lane.title, QStringLiteral("LaneX"));
    QTest::keyClick(title, Qt::Key_Return);
    // True because no filter field is set, so Done commits a lane that matches everything.
    EXPECT_EQ(draft.dones, QList<bool>{true});
}

TEST(LaneEditPanel, CtrlReturnIsConsumedAndCommitsOnlyWithoutErrors)
{
    Draft draft;
    draft.lane.fieldConfig.pid = QStringLiteral("nope");
    LaneEditPanel panel(draft.panelHost());
    panel.show();
    QCoreApplication::processEvents();
    UnderlinedPlainTextField *title = panel.titleField()->field();
    title->setFocus();
    // Built by hand and sent directly because the test needs the event afterwards: the shortcut
    // must be accepted even when the error in pid stops the commit.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(title, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_TRUE(draft.dones.isEmpty());

    // Ctrl+Return inside a filter field goes the same way.
    FieldConfig fixed = draft.lane.fieldConfig;
    fixed.pid = QStringLiteral("7");
    // Writing through the controller changes the lane but bypasses the widgets, so refresh()
    // follows to bring them up to date.
    panel.controller().writeFieldConfig(fixed);
    panel.refresh();
    FilterChipInsetField *pid = panel.filterSection()->field(FilterFieldKind::Pid)->chipField();
    pid->setFocus();
    QTest::keyClick(pid, Qt::Key_Return, Qt::ControlModifier);
    // False because the lane now filters by pid, unlike the empty filter in the title test.
    EXPECT_EQ(draft.dones, QList<bool>{false});
}

TEST(LaneEditPanel, DoneRequestIsTakenOnce)
{
    Draft draft;
    LaneEditPanel panel(draft.panelHost());
    // A notification without the flag set does nothing. When the flag is set, the panel clears it
    // and commits once, so a repeated notification cannot commit again until the host sets it
    // anew.
    panel.requestDoneChanged();
    EXPECT_TRUE(draft.dones.isEmpty());
    draft.doneRequested = true;
    panel.requestDoneChanged();
    EXPECT_FALSE(draft.doneRequested);
    EXPECT_EQ(draft.dones.size(), 1);
    panel.requestDoneChanged();
    EXPECT_EQ(draft.dones.size(), 1);
    draft.doneRequested = true;
    panel.requestDoneChanged();
    EXPECT_EQ(draft.dones.size(), 2);
}

TEST(LaneEditPanel, KeysActOnThePanelThatHoldsTheFocus)
{
    // The drafts are declared before the window, so they outlive both panels, which the window
    // deletes as its children.
    Draft first;
    Draft second;
    QWidget window;
    auto *a = new LaneEditPanel(first.panelHost(), &window);
    auto *b = new LaneEditPanel(second.panelHost(), &window);
    a->setGeometry(0, 0, 336, 800);
    b->setGeometry(340, 0, 336, 800);
    window.show();
    QCoreApplication::processEvents();
    b->titleField()->field()->setFocus();
    // The key goes to whichever widget has the focus, as it would for a user. Each count must rise
    // in the focused panel's draft alone, for Return as well as for Ctrl+Return.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(first.dones.isEmpty());
    EXPECT_EQ(second.dones.size(), 1);
    a->titleField()->field()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(first.dones.size(), 1);
    EXPECT_EQ(second.dones.size(), 1);
}

TEST(LaneEditPanel, SliderAndFieldsWriteTheWorkingCopy)
{
    // The value label follows the default locale, so it is fixed before the panel is built;
    // otherwise the thousands separator would depend on the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Draft draft;
    draft.lane.retentionHistoryLimit = 1500;
    LaneEditPanel panel(draft.panelHost());
    // Opening the panel puts the slider on the nearest option but must not write that back, so the
    // label still says 1,500. The limit changes once the slider moves.
    EXPECT_EQ(panel.retentionSlider()->value(), 1);
    EXPECT_EQ(panel.retentionValueLabel()->text(), QStringLiteral("1,500 logs"));
    panel.retentionSlider()->setValue(2);
    EXPECT_EQ(draft.lane.retentionHistoryLimit, 2000);
    EXPECT_EQ(panel.retentionValueLabel()->text(), QStringLiteral("2,000 logs"));
    panel.retentionSlider()->setValue(10);
    EXPECT_EQ(panel.retentionValueLabel()->text(), QStringLiteral("10,000 logs"));
    panel.retentionSlider()->setValue(0);
    EXPECT_EQ(panel.retentionValueLabel()->text(), QStringLiteral("10 logs"));

    panel.show();
    FilterChipInsetField *process
        = panel.filterSection()->field(FilterFieldKind::Process)->chipField();
    process->setFocus();
    QTest::keyClicks(process, QStringLiteral("kernel"));
    // Typing in the section runs the whole chain: the config, the compiled predicate in the lane
    // and the preview label all change without a refresh() from the test.
    EXPECT_EQ(draft.lane.fieldConfig.process, QStringLiteral("kernel"));
    EXPECT_EQ(draft.lane.predicate, compiledPredicate(draft.lane.fieldConfig));
    EXPECT_EQ(panel.filterSection()->previewLabel()->text(), draft.lane.predicate);
    // The default locale is shared by the whole process, so it is set to C again for the tests
    // that follow.
    QLocale::setDefault(QLocale::c());
}

} // namespace
