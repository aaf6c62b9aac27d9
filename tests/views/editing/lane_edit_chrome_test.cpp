/*
 * Checks the controls for editing a lane: the log level grid, the timestamp row, the colour field,
 * section headers, help popovers and underlined text fields. Functions that compute a look or a
 * new value are checked directly, and several controls are then driven with real clicks to show
 * that they arrive at the same result. Edits are reported through signals, which the tests collect
 * and compare with the control's own state. Tests that depend on focus or popups first put the
 * control in a shown, active window.
 */
#include "views/editing/LaneEditChrome.h"
#include "views/editing/LaneEditHelp.h"
#include "views/editing/LaneEditPopover.h"
#include "views/editing/UnderlinedPlainTextField.h"
#include "views/style/ViewColors.h"

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace LaneEditChrome;

namespace {

// A shown, active window around the control under test.
struct Window {
    QWidget window;
    // Installed on the window by its constructor and owned by it. The window member must stay
    // declared above, because members are initialised in that order.
    QVBoxLayout *layout = new QVBoxLayout(&window);

    // Returns its argument so that a control can be created, added and kept in one expression.
    // Adding it to the layout makes the window its parent, so the window deletes it.
    template <typename Control> Control *add(Control *control)
    {
        layout->addWidget(control);
        return control;
    }
    void show()
    {
        window.resize(420, 240);
        window.show();
        window.activateWindow();
        // A timeout is recorded as a failure, but the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Asks the accessibility interface rather than the widget, so it gives the name a screen reader
// would announce.
QString accessibleName(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// These controls expose being selected as the accessible state "checked", not "selected".
bool accessiblySelected(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->state().checked;
}

TEST(LaneEditLevels, APressSwitchesALevelOnAtTheEndOrEveryOccurrenceOff)
{
    using L = LogLevel;
    struct Case {
        QList<L> before;
        L pressed;
        QList<L> after;
    };
    const Case cases[] = {
        {{L::Fault}, L::Debug, {L::Fault, L::Debug}},
        {{L::Fault, L::Debug}, L::Fault, {L::Debug}},
        {{}, L::Info, {L::Info}},
        // The order is the order of switching on, not the grid's.
        {{L::Error, L::Debug}, L::Info, {L::Error, L::Debug, L::Info}},
        // A list holding a level twice loses both on one press.
        {{L::Error, L::Info, L::Error}, L::Error, {L::Info}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toggledLogLevels(c.before, c.pressed), c.after);

        // The grid writes the same list back, then reports the change.
        LogLevelsToggleGrid grid(false);
        // Set before the handlers are connected, so whatever they record comes from the click
        // alone.
        grid.setSelectedTypes(c.before);
        QList<L> written;
        int changes = 0;
        QObject::connect(&grid, &LogLevelsToggleGrid::selectedTypesEdited,
            [&](const QList<L> &levels) { written = levels; });
        // The check sits inside the handler to fix the order of the two signals: whoever reacts to
        // changed must already find the new list written.
        QObject::connect(&grid, &LogLevelsToggleGrid::changed, [&] {
            EXPECT_EQ(written, c.after) << "written before the change is reported";
            ++changes;
        });
        grid.resize(300, 100);
        grid.show();
        // Cells stand in the order of allLogLevels, so the level's position there picks its cell;
        // Error, the fourth level, is cell 3.
        const qsizetype index
            = std::find(allLogLevels.begin(), allLogLevels.end(), c.pressed) - allLogLevels.begin();
        QTest::mouseClick(grid.cells()[index], Qt::LeftButton);
        EXPECT_EQ(written, c.after);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(grid.selectedTypes(), c.after);
        // Looks at every cell, so a press that also changed a neighbour would fail here.
        for (qsizetype i = 0; i < grid.cells().size(); ++i)
            EXPECT_EQ(grid.cells()[i]->isSelected(), c.after.contains(allLogLevels[i]));
    }
}

TEST(LaneEditLevels, ADisabledGridIgnoresPresses)
{
    LogLevelsToggleGrid grid(true);
    grid.setSelectedTypes({LogLevel::Fault});
    grid.setDisabledGrid(true);
    // The spies are attached after the set-up, so their counts cover only the clicks below.
    QSignalSpy edits(&grid, &LogLevelsToggleGrid::selectedTypesEdited);
    QSignalSpy changes(&grid, &LogLevelsToggleGrid::changed);
    grid.resize(300, 40);
    grid.show();
    for (ToggleCell *cell : grid.cells())
        QTest::mouseClick(cell, Qt::LeftButton);
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    // Disabling blocks presses but keeps the selection; it does not clear it.
    EXPECT_EQ(grid.selectedTypes(), QList<LogLevel>{LogLevel::Fault});
}

TEST(LaneEditLevels, CompactIsOneRowOfSixColumnsRegularThreeThenTwo)
{
    struct Case {
        bool compact;
        QList<QPoint> cells; // (row, column) of debug, info, default, error, fault
        int spacing;
        bool titled;
    };
    const Case cases[] = {
        {true, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, 4, false},
        {false, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}, 6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.compact ? "compact" : "regular");
        // Built one way and switched, so a rebuilt grid is checked too.
        LogLevelsToggleGrid grid(!c.compact);
        // Switching must rearrange the cells and also update spacing, titles and icon sizes, which
        // the checks below read from the switched grid.
        grid.setCompact(c.compact);
        // An assertion rather than an expectation, because the loop below indexes cells 0 to 4.
        ASSERT_EQ(grid.cells().size(), 5);
        EXPECT_EQ(grid.grid()->horizontalSpacing(), c.spacing);
        EXPECT_EQ(grid.grid()->verticalSpacing(), c.spacing);
        for (qsizetype i = 0; i < 5; ++i) {
            // No cell sits at -1, so a position that was never filled in cannot pass for row 0,
            // column 0.
            int row = -1, column = -1, rows = 0, columns = 0;
            grid.grid()->getItemPosition(
                grid.grid()->indexOf(grid.cells()[i]), &row, &column, &rows, &columns);
            EXPECT_EQ(QPoint(row, column), c.cells[i]) << i;
            EXPECT_EQ(grid.cells()[i]->cellContent().showsTitle, c.titled);
            EXPECT_EQ(grid.cells()[i]->cellContent().iconSize, c.compact ? 11 : 12);
        }
        // Compact cells fill columns 0 to 4, and the empty sixth column takes the spare width so
        // that they stay packed to the left. The regular grid started out compact here, so a
        // stretch of 0 also shows that the switch cleared it.
        EXPECT_EQ(grid.grid()->columnStretch(5), c.compact ? 1 : 0);
        EXPECT_EQ(accessibleName(grid.cells()[3]), QStringLiteral("Error log level"));
    }
}

TEST(LaneEditTimestamps, APressStoresTheCellsFormatEvenWhenSelected)
{
    TimestampFormatToggleRow row;
    row.setSelection(TimestampFormat::Time);
    QList<TimestampFormat> written;
    QObject::connect(&row, &TimestampFormatToggleRow::selectionEdited,
        [&](TimestampFormat f) { written.append(f); });
    row.resize(300, 30);
    row.show();
    const QStringList names = {QStringLiteral("None timestamp"), QStringLiteral("Time timestamp"),
        QStringLiteral("Date & Time timestamp")};
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(accessibleName(row.cells()[i]), names[i]);
    // The stored format is marked before any press, so the first click below lands on a cell that
    // is already selected.
    EXPECT_TRUE(accessiblySelected(row.cells()[1]));
    QTest::mouseClick(row.cells()[1], Qt::LeftButton);
    QTest::mouseClick(row.cells()[2], Qt::LeftButton);
    // The first click hits the selected cell and still writes Time; unlike a log level, a format
    // cannot be switched off by pressing it again.
    EXPECT_EQ(written, (QList{TimestampFormat::Time, TimestampFormat::DateTime}));
    // Selection is exclusive: choosing the third cell clears the second.
    EXPECT_FALSE(row.cells()[1]->isSelected());
    EXPECT_TRUE(row.cells()[2]->isSelected());
    // The three cells share the row equally.
    EXPECT_EQ(row.cells()[0]->width(), row.cells()[2]->width());
}

TEST(LaneEditColors, TheSwatchIsExactWhileThePopoverMarksTheNearestPreset)
{
    struct Case {
        const char *hex;
        QColor swatch;
        // The preset to be marked, which need not have the stored colour: #000000 keeps a black
        // swatch but marks Green.
        LaneColorPreset current;
        const char *accessibleName;
    };
    const Case cases[] = {
        {"#0090ff", QColor(0x00, 0x90, 0xff), LaneColorPreset::Blue, "Lane color, Blue"},
        // The grass preset's override is its lane colour.
        {"#5CB85C", QColor(0x5c, 0xb8, 0x5c), LaneColorPreset::Grass, "Lane color, Grass"},
        // No preset's colour: drawn as stored, named after the nearest preset.
        {"#000000", QColor(0, 0, 0), LaneColorPreset::Green, "Lane color, Green"},
        {"#e5484d", QColor(0xe5, 0x48, 0x4d), LaneColorPreset::Ruby, "Lane color, Ruby"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        const QString hex = QString::fromLatin1(c.hex);
        EXPECT_EQ(colorSwatchFill(hex), c.swatch);
        EXPECT_EQ(colorFieldAccessibleName(hex), QString::fromLatin1(c.accessibleName));
        const QList<PresetSwatch> swatches = presetSwatches(hex);
        ASSERT_EQ(swatches.size(), 16);
        // Adding up the flags counts the marked presets. There must be exactly one, even when the
        // stored colour belongs to no preset.
        int currents = 0;
        for (qsizetype i = 0; i < swatches.size(); ++i) {
            // The order is part of the contract, since the popover's buttons are picked by
            // position.
            EXPECT_EQ(swatches[i].preset, allLaneColorPresets()[std::size_t(i)]);
            EXPECT_EQ(swatches[i].laneHex, laneColorHex(swatches[i].preset));
            currents += swatches[i].isCurrent;
            EXPECT_EQ(swatches[i].isCurrent, swatches[i].preset == c.current);
        }
        EXPECT_EQ(currents, 1);

        // The control must agree with the free functions checked above, both in its fill and in
        // its spoken name.
        ColorField field;
        field.setColorHex(hex);
        EXPECT_EQ(field.swatch()->fill(), c.swatch);
        EXPECT_EQ(accessibleName(field.swatch()), QString::fromLatin1(c.accessibleName));
    }
    const QStringList names = {"Blue", "Indigo", "Violet", "Purple", "Cyan", "Teal", "Grass",
        "Green", "Amber", "Orange", "Tomato", "Red", "Ruby", "Pink", "Plum", "Slate"};
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(presetDisplayName(allLaneColorPresets()[std::size_t(i)]), names[i]);
}

TEST(LaneEditColors, PickingAPresetStoresItsLaneColourAndCloses)
{
    Window w;
    auto *field = w.add(new ColorField);
    // Starts on a colour that no preset has, so the first pick is a real change.
    field->setColorHex(QStringLiteral("#000000"));
    w.show();
    QStringList written;
    QObject::connect(
        field, &ColorField::colorHexEdited, [&](const QString &hex) { written << hex; });

    struct Step {
        LaneColorPreset pick;
        const char *stored;
    };
    // Grass stores its override, not step 9 of its scale; picking the current one again
    // writes the same value again.
    const Step steps[] = {{LaneColorPreset::Grass, "#5CB85C"}, {LaneColorPreset::Grass, "#5CB85C"},
        {LaneColorPreset::Indigo, "#3e63dd"}};
    for (const Step &step : steps) {
        // Each pick closes the popover, so every step has to open it again from the swatch.
        QTest::mouseClick(field->swatch(), Qt::LeftButton);
        // Without an open popover there would be no button to press, so the test stops here.
        ASSERT_TRUE(field->showsPresetPopover());
        ASSERT_EQ(field->presetButtons().size(), 16);
        // Uses the enum value as an index, which works only while the enumerators count up from 0
        // in button order. Grass, for one, has to be 6.
        ColorSwatch *button = field->presetButtons()[qsizetype(step.pick)];
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(field->showsPresetPopover());
        EXPECT_EQ(written.last(), QString::fromLatin1(step.stored));
        EXPECT_EQ(field->colorHex(), QString::fromLatin1(step.stored));
        // The button is still used after the popover has closed, so closing must not delete the
        // buttons, and the mark must already have moved to the one picked.
        EXPECT_TRUE(button->isCurrent());
        EXPECT_TRUE(accessiblySelected(button));
    }
    // One write for each pick: none is dropped because the value is unchanged, and none is
    // reported twice.
    EXPECT_EQ(written.size(), 3);
    EXPECT_EQ(accessibleName(field->presetButtons()[0]), QStringLiteral("Blue"));
}

TEST(LaneEditChromeWiring, TheChevronAloneTogglesAndNamesTheNextState)
{
    Window w;
    auto *header = w.add(new CollapsibleFieldSectionHeader(
        QStringLiteral("Levels"), QStringLiteral("Show levels"), QStringLiteral("Hide levels")));
    w.show();
    int toggles = 0;
    // The header only asks for the toggle, and the handler plays the owner that carries it out. If
    // the header also flipped its own state, the two changes would cancel out and the name below
    // would be wrong.
    QObject::connect(header, &CollapsibleFieldSectionHeader::toggleRequested, [&] {
        ++toggles;
        header->setExpanded(!header->isExpanded());
    });
    // The name says what a press will do, not the present state, so a collapsed header reads "Show
    // levels".
    EXPECT_EQ(accessibleName(header->chevron()), QStringLiteral("Show levels"));
    QTest::mouseClick(header->chevron(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(accessibleName(header->chevron()), QStringLiteral("Hide levels"));
    // The title is not a button.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(2, header->height() / 2));
    EXPECT_EQ(toggles, 1);
}

TEST(LaneEditChromeWiring, AHelpLabelOpensItsPopoverAndAClickWhileOpenLeavesItOpen)
{
    Window w;
    auto *inset = w.add(new InsetField(
        QStringLiteral("Process"), QStringLiteral("Matches the process name."), new QLineEdit));
    auto *title = w.add(new IconSectionTitle(
        QStringLiteral("eye-fill"), QStringLiteral("Display"), QStringLiteral("What shows.")));
    auto *plain
        = w.add(new IconSectionTitle(QStringLiteral("eye-fill"), QStringLiteral("History")));
    // Room above the window for the popovers, which sit above what they explain.
    w.window.move(100, 300);
    w.show();
    EXPECT_EQ(plain->helpLabel(), nullptr);
    EXPECT_EQ(plain->helpPopover(), nullptr);
    // No caption was passed, so no label is made for one; callers must expect null here, as with
    // the help parts of a title without help text.
    EXPECT_EQ(inset->captionLabel(), nullptr);

    struct Case {
        LaneEditHelpFieldLabel *label;
        // The two controls name their query differently, so each case brings its own and both run
        // through the same steps.
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {inset->helpLabel(), [&] { return inset->showsLabelHelpPopover(); }},
        {title->helpLabel(), [&] { return title->showsHelpPopover(); }},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.label, nullptr);
        EXPECT_FALSE(c.shown());
        QTest::mouseClick(c.label, Qt::LeftButton);
        EXPECT_TRUE(c.shown());
        // A second click on the label must not act as a toggle; Escape is what closes the popover
        // in the next step.
        QTest::mouseClick(c.label, Qt::LeftButton);
        EXPECT_TRUE(c.shown());
        // Sent to the active popup, so the popover has to be a real Qt popup window for the key to
        // reach it.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        EXPECT_FALSE(c.shown());
    }
    // The inset field's help sits above the whole field.
    QTest::mouseClick(inset->helpLabel(), Qt::LeftButton);
    ASSERT_TRUE(inset->showsLabelHelpPopover());
    // The popover is a window of its own, so its geometry is in screen coordinates and the field's
    // top edge is mapped to the screen before they are compared.
    EXPECT_LT(inset->helpPopover()->geometry().bottom(), inset->mapToGlobal(QPoint(0, 0)).y());
    // Closed by hand so that no popup is still open when the window is destroyed.
    inset->helpPopover()->hide();
}

TEST(LaneEditChromeWiring, InsetFieldOutlineFollowsTheActiveFlag)
{
    const InsetOutline active = insetFieldOutline(true);
    const InsetOutline inactive = insetFieldOutline(false);
    // Widths of 1.5 and 1 are exact in binary, so plain equality is enough.
    EXPECT_EQ(active.width, 1.5);
    EXPECT_EQ(active.stroke, QColor::fromRgbF(1, 1, 1, 0.55f));
    EXPECT_EQ(inactive.width, 1);
    // Both outlines have an opacity of 0.55; the flag changes the base colour and the width.
    EXPECT_EQ(inactive.stroke, ViewColors::color(NamedColor::separator, 0.55));
    const SelectableCellLook selected = selectableCellLook(true);
    const SelectableCellLook plain = selectableCellLook(false);
    // Cells follow the same pattern as the outline, white when on and a themed colour when off,
    // but with much fainter fills: 0.18 and 0.05.
    EXPECT_EQ(selected.fill, QColor::fromRgbF(1, 1, 1, 0.18f));
    EXPECT_EQ(plain.fill, ViewColors::color(NamedColor::primary, 0.05));
    EXPECT_EQ(selected.strokeWidth, 1.5);
    EXPECT_EQ(plain.strokeWidth, 1);
}

// A parent that records the keys its child lets travel on.
struct KeySpy : QWidget {
    QList<int> keys;
    // Qt hands a key to the parent only if the child ignored it, so a key recorded here is one the
    // field did not use. The base class is not called, so the event stays accepted and stops here.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

TEST(UnderlinedField, EndKeysBlurOnlyWithTheFlagAndTravelOnOtherwise)
{
    // Both flag values with both keys make four runs, each with a new parent and field so that no
    // focus state carries over.
    for (const bool blurs : {true, false}) {
        for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
            SCOPED_TRACE(std::string(blurs ? "blurs" : "keeps") + " key " + std::to_string(key));
            // Declared first: closing the window takes the focus and reports it.
            QList<bool> changes;
            KeySpy parent;
            auto *layout = new QVBoxLayout(&parent);
            auto *field
                = new UnderlinedPlainTextField(QFont(), Qt::white, {false, false, blurs}, &parent);
            layout->addWidget(field);
            // Connected before the window is shown, so a focus gained on activation would be
            // recorded as well.
            field->setOnFocusChange([&](bool f) { changes.append(f); });
            parent.show();
            parent.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
            field->setFocus();
            ASSERT_TRUE(field->hasFocus());
            EXPECT_TRUE(field->isFocused());
            EXPECT_EQ(field->textMargins().bottom(), 4);
            QTest::keyClick(field, Qt::Key(key));
            EXPECT_EQ(field->hasFocus(), !blurs);
            // Gaining the focus reports true once. Only a field that blurs on the key adds false,
            // and nothing is reported twice.
            EXPECT_EQ(changes, blurs ? (QList<bool>{true, false}) : (QList<bool>{true}));
            // The key ends up in one place: a field that blurs uses it up, and one that keeps the
            // focus lets the parent have it.
            EXPECT_EQ(parent.keys, blurs ? (QList<int>{}) : (QList<int>{key}));
        }
    }
}

TEST(UnderlinedField, TheTitleFieldTakesTheFocusOneTurnAfterItAppears)
{
    Window w;
    auto *title = w.add(new TitleField);
    w.show();
    title->setText(QStringLiteral("Errors"));
    EXPECT_EQ(title->field()->text(), QStringLiteral("Errors"));
    // The focus is requested from a later turn of the event loop, so an immediate check could be
    // too early. QTRY_VERIFY keeps running events until the condition holds or time runs out.
    QTRY_VERIFY(title->field()->hasFocus());
    // With the flag off, Return and Escape travel on to the title field's parent, as in the test
    // above.
    EXPECT_FALSE(title->field()->options().blursOnEnterAndEscape);
}

TEST(UnderlinedField, ThePillLayoutIsAlways22HighAndLiftsTheTextWhileFocused)
{
    // The arguments are pill layout and focus. Outside the pill layout the padding is 4 whether
    // focused or not; inside it the focus switches between 0 and 5.
    EXPECT_EQ(UnderlinedPlainTextField::bottomPadding(false, false), 4);
    EXPECT_EQ(UnderlinedPlainTextField::bottomPadding(false, true), 4);
    EXPECT_EQ(UnderlinedPlainTextField::bottomPadding(true, false), 0);
    EXPECT_EQ(UnderlinedPlainTextField::bottomPadding(true, true), 5);
    // Without focus the underline is fully transparent.
    EXPECT_EQ(UnderlinedPlainTextField::underlineColor(false).alpha(), 0);
    EXPECT_EQ(UnderlinedPlainTextField::underlineColor(true),
        ViewColors::color(NamedColor::separator, 0.55));

    Window w;
    auto *field = w.add(new UnderlinedPlainTextField(QFont(), Qt::white, {true, false, true}));
    // Exists only to take the focus away from the field later on.
    auto *other = w.add(new QLineEdit);
    w.show();
    EXPECT_EQ(field->height(), 22);
    field->setFocus();
    EXPECT_EQ(field->textMargins().bottom(), 5);
    // The padding has changed but the height has not, so neighbours in the layout do not shift
    // when the field gains or loses the focus.
    EXPECT_EQ(field->height(), 22);
    other->setFocus();
    EXPECT_EQ(field->textMargins().bottom(), 0);
    EXPECT_EQ(field->height(), 22);
}

} // namespace
