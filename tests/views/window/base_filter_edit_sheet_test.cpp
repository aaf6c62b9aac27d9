/*
 * Drives the base filter sheet and its predicate editor through real windows, with clicks, keys
 * and the Quit shortcut. A test presents a sheet in a Window, edits fields or the draft behind
 * them, then leaves by Save, the backdrop or Quit and looks at the filters applied and the sheets
 * still up. An event log owned by the test is shared by its windows, which makes the order across
 * windows visible. The editor tests at the end use a pair of plain editors without a sheet. Events
 * are processed after most actions, before the outcome is checked.
 */
#include "views/window/BaseFilterEditSheet.h"

#include "storage/AppSettings.h"
#include "storage/UserDefaults.h"
#include "views/editing/BaseFilterAdvancedEditor.h"
#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterTokenField.h"
#include "views/editing/LaneFilterFieldsSection.h"
#include "views/editing/PlainPredicateTextEditor.h"
#include "views/window/SheetHost.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A filter with one field set; the others keep their defaults.
FieldConfig subsystem(const QString &value)
{
    FieldConfig config;
    config.subsystem = value;
    return config;
}

// A window with a sheet host over its content, a Quit action as the application has, and the
// base filter sheet's answers recorded.
struct Window {
    // The order of these members matters: the defaults need the directory's path and the settings
    // need the defaults. Destruction runs backwards, so the window and its sheets go while the
    // settings still exist. A directory per window also keeps a stored choice from reaching
    // another test.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    QWidget window;
    // Deleted by the window as its parent, so it must be declared after it.
    QWidget *content = new QWidget(&window);
    SheetHost *host = new SheetHost(content);
    QAction *quitAction = new QAction(&window);
    QList<FieldConfig> applied;
    // Points at the test's own list, which must outlive the window; two windows given the same
    // list record into one sequence.
    QStringList *events;
    BaseFilterEditSheet *sheet = nullptr;

    explicit Window(QStringList &log)
        : events(&log)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        quitAction->setMenuRole(QAction::QuitRole);
        // A shortcut works through a widget that holds the action, and then just while its window
        // is active.
        window.addAction(quitAction);
        QObject::connect(quitAction, &QAction::triggered, [this] {
            // The sheets go first, so that the changes they apply are logged ahead of "quit".
            BaseFilterEditSheet::dismissAllForQuit();
            events->append(QStringLiteral("quit"));
        });
        window.resize(900, 800);
        window.show();
        window.activateWindow();
        // Typing and shortcuts need an active window. EXPECT is used because the ASSERT macros
        // return from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    BaseFilterEditSheet *present(const FieldConfig &current)
    {
        sheet = BaseFilterEditSheet::present(
            *host, current,
            [this](const FieldConfig &filter, bool) -> std::optional<QString> {
                applied.append(filter);
                // Subsystem and process are joined without a space: "a" and "p1" are logged as
                // "apply ap1".
                events->append(QStringLiteral("apply ") + filter.subsystem + filter.process);
                // An empty answer lets the sheet close after the apply.
                return std::nullopt;
            },
            settings);
        QApplication::processEvents();
        return sheet;
    }

    void typeInto(FilterFieldKind kind, const QString &text)
    {
        // Goes through the field's own key handling, as a user would. A sheet must have been
        // presented before, as the pointer is null until then.
        FilterChipInsetField *field = sheet->fieldsSection()->field(kind)->chipField();
        field->setFocus();
        QTest::keyClicks(field, text);
    }
};

TEST(BaseFilterEditSheet, ShowsTheSimpleFieldsOfTheCurrentFilter)
{
    QStringList log;
    Window w(log);
    BaseFilterEditSheet *sheet = w.present(subsystem(QStringLiteral("com.example.net")));
    EXPECT_TRUE(w.host->isPresenting(sheet));
    EXPECT_FALSE(sheet->modePill()->isAdvanced());
    EXPECT_EQ(sheet->fieldsSection()->field(FilterFieldKind::Subsystem)->value(),
        QStringLiteral("com.example.net"));
    // isVisibleTo asks whether the widget is hidden inside the window, so the two modes can be
    // told apart whatever the state of the window itself.
    EXPECT_TRUE(sheet->fieldsSection()->isVisibleTo(&w.window));
    EXPECT_FALSE(sheet->advancedEditor()->isVisibleTo(&w.window));
    // No badges in the base filter's own sheet.
    const QAbstractButton *badge = sheet->fieldsSection()->badge(FilterFieldKind::Subsystem);
    // Passes whether the badge was not made at all or exists but is hidden.
    EXPECT_TRUE(!badge || !badge->isVisibleTo(&w.window));
    EXPECT_GE(sheet->width(), BaseFilterEditSheet::minimumSheetWidth);
}

TEST(BaseFilterEditSheet, TypingAndSaveAppliesAndTakesTheSheetDown)
{
    QStringList log;
    Window w(log);
    BaseFilterEditSheet *sheet = w.present(FieldConfig::empty());
    w.typeInto(FilterFieldKind::Subsystem, QStringLiteral("com.example.ui"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QApplication::processEvents();

    ASSERT_EQ(w.applied.size(), 1);
    EXPECT_EQ(w.applied.first().subsystem, QStringLiteral("com.example.ui"));
    EXPECT_TRUE(w.host->sheets().isEmpty());
}

TEST(BaseFilterEditSheet, AnErrorDisablesSaveAndCtrlReturnDoesNothing)
{
    QStringList log;
    Window w(log);
    BaseFilterEditSheet *sheet = w.present(FieldConfig::empty());
    // Letters are no valid process ID, which puts the sheet into its error state.
    w.typeInto(FilterFieldKind::Pid, QStringLiteral("abc"));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // The shortcut is tried as well as the button, since it could otherwise get round a disabled
    // Save.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(w.applied.isEmpty());
    EXPECT_TRUE(w.host->isPresenting(sheet));
}

// A press on the dimmed window outside the sheets is the click-away: a valid change is applied
// and the sheet goes; presses inside the sheet or its confirmation leave both up.
TEST(BaseFilterEditSheet, ClickAwayIsAPressOnTheBackdrop)
{
    QStringList log;
    Window w(log);
    // This window takes the activation from the first. The typing below still reaches the first
    // window's field, because QTest hands keys to the widget it is given.
    Window other(log);
    BaseFilterEditSheet *sheet = w.present(subsystem(QStringLiteral("com.example.net")));
    other.present(subsystem(QStringLiteral("com.example.other")));
    w.typeInto(FilterFieldKind::Process, QStringLiteral("beta"));

    // A press near the sheet's own corner must not count as a click-away.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(w.host->isPresenting(sheet));
    EXPECT_TRUE(w.applied.isEmpty());

    // Taken before the click, because the sheets are gone afterwards and their area with them.
    const QRect frame = w.host->childrenRect();
    QTest::mouseClick(w.host, Qt::LeftButton, {}, QPoint(5, w.host->height() - 5));
    QApplication::processEvents();
    // Checks the test's own choice of point: if the sheet covered the lower left corner, the click
    // would not be on the backdrop.
    ASSERT_FALSE(frame.contains(QPoint(5, w.host->height() - 5)));
    ASSERT_EQ(w.applied.size(), 1);
    EXPECT_EQ(w.applied.first().process, QStringLiteral("beta"));
    EXPECT_TRUE(w.host->sheets().isEmpty());
    // The other window's sheet is not touched.
    EXPECT_EQ(other.host->sheets().size(), 1);
    EXPECT_TRUE(other.applied.isEmpty());
}

TEST(BaseFilterEditSheet, PressesInsideTheStackedConfirmationLeaveBothSheetsUp)
{
    QStringList log;
    Window w(log);
    BaseFilterEditSheet *sheet = w.present(FieldConfig::empty());
    // Saving an empty filter does not apply it but puts a confirmation on top, so the host now
    // holds two sheets.
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QApplication::processEvents();
    AllLogsOnDeviceConfirmSheet *confirm = sheet->confirmSheet();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(w.host->sheets().size(), 2);

    QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_EQ(w.host->sheets().size(), 2);

    // Escape takes down the top sheet alone and counts as a refusal, so nothing is applied and the
    // edit sheet stays.
    QTest::keyClick(confirm, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(w.host->sheets(), QList<QWidget *>{sheet});
    EXPECT_TRUE(w.applied.isEmpty());
}

TEST(BaseFilterEditSheet, ConfirmingWithTheToggleStoresTheChoiceAfterTheApply)
{
    QStringList log;
    Window w(log);
    BaseFilterEditSheet *sheet = w.present(subsystem(QStringLiteral("com.example.net")));
    // Empties the draft directly instead of through the keyboard; fieldChanged then tells the
    // controller. An empty draft is what makes Save ask for confirmation.
    sheet->controller().fieldsDraft() = FieldConfig::empty();
    sheet->controller().fieldChanged();
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QApplication::processEvents();
    AllLogsOnDeviceConfirmSheet *confirm = sheet->confirmSheet();
    ASSERT_NE(confirm, nullptr);
    // Must start off, or the stored choice below would not prove that the toggle was read.
    EXPECT_FALSE(confirm->dontShowAgainToggle()->isChecked());
    confirm->dontShowAgainToggle()->setChecked(true);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    QApplication::processEvents();

    EXPECT_EQ(w.applied.size(), 1);
    // Written to this window's own temporary defaults, so later tests still see the confirmation.
    EXPECT_TRUE(w.settings.suppressAllLogsOnDeviceConfirm());
    EXPECT_TRUE(w.host->sheets().isEmpty());
}

// Ctrl+Q with sheets up: every window's sheet is taken down, its valid change applied, before
// the quit goes on; other combinations with Q do nothing to the sheets.
TEST(BaseFilterEditSheet, QuitTakesEverySheetDownFirst)
{
    QStringList log;
    Window first(log);
    Window second(log);
    first.present(subsystem(QStringLiteral("a")));
    second.present(subsystem(QStringLiteral("b")));
    // The drafts are changed without a call to fieldChanged, so the dismissal has to read them as
    // they stand.
    first.sheet->controller().fieldsDraft().process = QStringLiteral("p1");
    second.sheet->controller().fieldsDraft().process = QStringLiteral("p2");
    // The second window was shown last and holds the activation. The shortcut belongs to the
    // active window, so the first is brought back and checked before any key is sent.
    first.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first.window));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);

    // Each combination is Ctrl+Q plus one more modifier. The empty log afterwards shows that
    // neither a quit nor an apply took place.
    for (Qt::KeyboardModifiers other : {Qt::ControlModifier | Qt::ShiftModifier,
             Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier | Qt::MetaModifier}) {
        QTest::keyClick(focus, Qt::Key_Q, other);
        QApplication::processEvents();
    }
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(BaseFilterEditSheet::openSheets().size(), 2);

    QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    QApplication::processEvents();
    // One Quit in the first window also applies the second window's change. The sheets answer in
    // the order they were presented, and "quit" comes last.
    EXPECT_EQ(log,
        (QStringList{
            QStringLiteral("apply ap1"), QStringLiteral("apply bp2"), QStringLiteral("quit")}));
    EXPECT_TRUE(first.host->sheets().isEmpty());
    EXPECT_TRUE(second.host->sheets().isEmpty());

    // With no sheet up, Quit is only the quit.
    log.clear();
    QTest::keyClick(&first.window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(log, QStringList{QStringLiteral("quit")});
}

TEST(BaseFilterEditSheet, TheHelpLinkTogglesTheOperatorsList)
{
    QStringList log;
    Window w(log);
    BaseFilterEditSheet *sheet = w.present(FieldConfig::empty());
    EXPECT_TRUE(sheet->helpLabel()->text().contains(QStringLiteral("See special operators.")));
    // Opens the link by a call, which spares the test from finding its position inside the label.
    sheet->openLink(QStringLiteral("quillmere://special-operators"));
    EXPECT_TRUE(sheet->isOperatorsListShown());
    EXPECT_TRUE(sheet->helpLabel()->text().contains(QStringLiteral("Hide special operators.")));
    // Changing to the advanced mode closes the list and replaces the help text, so a list left
    // open does not carry over.
    sheet->modePill()->advancedSegment()->click();
    EXPECT_FALSE(sheet->isOperatorsListShown());
    EXPECT_TRUE(sheet->helpLabel()->text().contains(QStringLiteral("docs")));
}

TEST(BaseFilterEditSheet, AnInvalidRawTextIsReportedOnlyAfterASaveAttempt)
{
    QStringList log;
    Window w(log);
    BaseFilterEditSheet *sheet = w.present(FieldConfig::empty());
    sheet->modePill()->advancedSegment()->click();
    PlainPredicateTextEditor *editor = sheet->advancedEditor()->editor();
    editor->setFocus();
    // An operator without a value is incomplete, yet nothing is shown while the user may still be
    // typing.
    QTest::keyClicks(editor, QStringLiteral("subsystem =="));
    EXPECT_FALSE(sheet->advancedEditor()->statusLine()->isVisible());

    // Save makes the check visible and keeps the sheet from applying; the next key press below
    // clears the message again.
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->advancedEditor()->banner(), AdvancedPredicateBanner::invalid());
    EXPECT_TRUE(sheet->advancedEditor()->statusLine()->isVisible());
    EXPECT_TRUE(w.applied.isEmpty());

    QTest::keyClick(editor, Qt::Key_A);
    EXPECT_FALSE(sheet->advancedEditor()->statusLine()->isVisible());
}

// Types `text` as key presses; characters without a key of their own arrive as text only, as an
// input method delivers them.
void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        // Plain ASCII has key codes QTest can press; a curly quote such as U+201C takes the path
        // below, with an unknown key and just its text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// Two editors in one window, with the first one's edits and commits recorded. The second is there
// so that Tab has somewhere to go.
struct PredicateEditor {
    QWidget window;
    PlainPredicateTextEditor *editor = new PlainPredicateTextEditor(&window);
    PlainPredicateTextEditor *peer = new PlainPredicateTextEditor(&window);
    QStringList edits;
    int commits = 0;

    PredicateEditor()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        layout->addWidget(peer);
        const QUuid group = QUuid::createUuid();
        // Both editors get the same group, which the focus test relies on when Tab goes from one
        // to the other.
        editor->setFocusGroupID(group);
        peer->setFocusGroupID(group);
        editor->setHint(BaseFilterAdvancedEditor::hint);
        editor->setOnCommandEnter([this] { ++commits; });
        QObject::connect(editor, &PlainPredicateTextEditor::textEdited,
            [this](const QString &text) { edits.append(text); });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        editor->setFocus();
    }
};

TEST(PlainPredicateTextEditor, StraightensTypographicQuotesAsOneUndoStep)
{
    PredicateEditor e;
    // The quotes are replaced as they arrive.
    typeText(e.editor, QStringLiteral("process == \u201CFinder\u201D"));
    EXPECT_EQ(e.editor->text(), QStringLiteral("process == \"Finder\""));
    EXPECT_EQ(e.edits.last(), QStringLiteral("process == \"Finder\""));
    // Replacing text can leave the cursor behind; it has to end after the last of the 19
    // characters, or further typing would land in the wrong place.
    EXPECT_EQ(e.editor->textCursor().position(), e.editor->text().size());

    // Undo takes the typing back; it never brings back a curly quote.
    while (e.editor->document()->isUndoAvailable()) {
        // Steps back one undo at a time and looks at each stage, since a curly quote could show up
        // in between and be gone at the end.
        e.editor->undo();
        EXPECT_FALSE(e.editor->text().contains(QChar(0x201C)));
        EXPECT_FALSE(e.editor->text().contains(QChar(0x201D)));
    }
    EXPECT_EQ(e.editor->text(), QString());

    // The editor is empty again after the undos, so this tests single quotes from a clean start.
    typeText(e.editor, QStringLiteral("a \u2018b\u2019"));
    EXPECT_EQ(e.editor->text(), QStringLiteral("a 'b'"));
}

TEST(PlainPredicateTextEditor, TheOwnersTextIsStraightenedWithoutReportingAnEdit)
{
    PredicateEditor e;
    e.editor->setText(QStringLiteral("\u201Cx\u201D"));
    EXPECT_EQ(e.editor->text(), QStringLiteral("\"x\""));
    // Text set by the owner must not come back as a user's edit, or the owner would be answering
    // its own change.
    EXPECT_TRUE(e.edits.isEmpty());
}

TEST(PlainPredicateTextEditor, KeysMoveTheFocusCommitOrBreakTheLine)
{
    PredicateEditor e;
    EXPECT_TRUE(e.editor->isHintVisible());
    QTest::keyClicks(e.editor, QStringLiteral("a"));
    QTest::keyClick(e.editor, Qt::Key_Return);
    EXPECT_EQ(e.editor->text(), QStringLiteral("a\n"));
    // Ctrl with Return or with the keypad's Enter commits and adds no line break, so the text
    // stays "a\n".
    QTest::keyClick(e.editor, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(e.editor, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(e.commits, 2);
    EXPECT_EQ(e.editor->text(), QStringLiteral("a\n"));

    QTest::keyClick(e.editor, Qt::Key_Tab);
    EXPECT_TRUE(e.peer->hasFocus());
    // Shift+Tab reaches a widget as Key_Backtab with Shift still held.
    QTest::keyClick(e.peer, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(e.editor->hasFocus());
    EXPECT_FALSE(e.editor->text().contains(u'\t'));

    // Blank text counts as empty for the hint, even with a line break in it.
    e.editor->setText(QStringLiteral(" \n "));
    EXPECT_TRUE(e.editor->isHintVisible());
}

} // namespace
