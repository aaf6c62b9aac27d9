/*
 * Checks the inset input fields of the lane editor, both the plain functions that decide their
 * behaviour and the widgets that apply it. Number parsing, hint visibility and toggle visibility
 * are compared with tables of cases; the widget parts then drive focus, keys and hover. Window
 * supplies the surroundings this needs: an active top-level window and a second line edit that can
 * take the focus away. Controls are added before show(), which puts that line edit last and waits
 * for activation.
 */
#include "views/editing/LaneEditInsetFields.h"
#include "views/style/ViewColors.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using Kind = LaneEditNumberParse::Kind;

// Adding a widget to the layout makes the window its parent, so the window deletes it and tests
// keep plain pointers. The window member has to come before the layout, which is built on it.
struct Window {
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    QLineEdit *other = new QLineEdit;

    template <typename Control> Control *add(Control *control)
    {
        layout->addWidget(control);
        return control;
    }
    void show()
    {
        layout->addWidget(other);
        window.resize(300, 120);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, so the focus and blur checks would be unreliable
        // without this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(LaneEditNumber, TextReadsAsANumberOnlyWhenItIsOne)
{
    struct Case {
        const char *text;
        LaneEditNumberParse parse;
    };
    // Surrounding blanks, one leading sign and leading zeros are accepted. The range is exactly
    // that of qint64: 9223372036854775807 reads, while one more is unreadable rather than clamped
    // or wrapped.
    const Case cases[] = {
        {"", {}},
        {" \t\n", {}},
        {"-0", {Kind::number, 0}},
        {"  42  ", {Kind::number, 42}},
        {"+7", {Kind::number, 7}},
        {"007", {Kind::number, 7}},
        {"9223372036854775807", {Kind::number, std::numeric_limits<qint64>::max()}},
        {"-9223372036854775808", {Kind::number, std::numeric_limits<qint64>::min()}},
        {"9223372036854775808", {Kind::unreadable}},
        {"-9223372036854775809", {Kind::unreadable}},
        {"99999999999999999999999", {Kind::unreadable}},
        {"-", {Kind::unreadable}},
        {"+", {Kind::unreadable}},
        {"4 2", {Kind::unreadable}},
        {"12a", {Kind::unreadable}},
        {"abc", {Kind::unreadable}},
        {"--1", {Kind::unreadable}},
        {"0x10", {Kind::unreadable}},
        {"1.5", {Kind::unreadable}},
        // Digits of other scripts are not ASCII digits.
        {"\xd9\xa3", {Kind::unreadable}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseLaneEditNumber(QString::fromUtf8(c.text)), c.parse) << c.text;
}

TEST(LaneEditNumber, EditingThatEndsOnUnreadableTextShowsTheStoredValueAgain)
{
    struct Case {
        const char *typed;
        std::optional<qint64> stored;
        const char *shownAfter;
    };
    // For "4 2" the first key replaces the selected 42 and stores 4, "4 " still reads as 4, and
    // the full text does not read, so 4 stays and is shown on blur. Of the twenty nines the first
    // 18 fit in qint64 and the 19th overflows, so the 18-digit value remains. Emptying the field
    // stores no value at all.
    const Case cases[] = {
        {"abc", 42, "42"},
        {"-", 42, "42"},
        // Each prefix that reads is stored on the way.
        {"4 2", 4, "4"},
        {"99999999999999999999", 999999999999999999, "999999999999999999"},
        {"17", 17, "17"},
        {"+5", 5, "5"},
        {"", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QList<std::optional<qint64>> published;
        // Declared after the list, so the window and its field are destroyed first and the
        // connected lambda cannot write to a dead list.
        Window w;
        auto *field = w.add(new LaneEditInsetNumberField);
        field->setValue(42);
        w.show();
        // Connected after setValue(42), so the list holds just what typing causes.
        QObject::connect(field, &LaneEditInsetNumberField::valueEdited,
            [&](std::optional<qint64> v) { published.append(v); });
        field->textField()->setFocus();
        field->textField()->selectAll();
        const QString typed = QString::fromUtf8(c.typed);
        if (typed.isEmpty())
            QTest::keyClick(field->textField(), Qt::Key_Backspace);
        else
            QTest::keyClicks(field->textField(), typed);
        // While editing, the text stays as typed.
        EXPECT_EQ(field->textField()->text(), typed);
        EXPECT_EQ(field->value(), c.stored);
        w.other->setFocus();
        EXPECT_EQ(field->textField()->text(), QString::fromUtf8(c.shownAfter));
        EXPECT_EQ(field->value(), c.stored);
        // Text that at no point reads as a number publishes nothing. Otherwise the last published
        // value must be the stored one; for an empty list the index is -1 and value() falls back
        // to 42, which fails the comparison instead of reading out of bounds.
        if (c.stored == 42)
            EXPECT_TRUE(published.isEmpty());
        else
            EXPECT_EQ(published.value(published.size() - 1, 42), c.stored);
    }
}

TEST(LaneEditNumber, AnUpdateShowsTheDecimalFormOfTheValue)
{
    LaneEditInsetNumberField field;
    // "+07" already means 7, yet setValue(7) must still rewrite the text, so an update cannot be
    // skipped just because the number is the same.
    field.textField()->setText(QStringLiteral("+07"));
    field.setValue(7);
    EXPECT_EQ(field.textField()->text(), QStringLiteral("7"));
    field.setValue(std::nullopt);
    EXPECT_EQ(field.textField()->text(), QString());
}

TEST(LaneEditHoverHint, TheHintShowsOnlyWhileHoveredEnabledAndEmpty)
{
    struct Case {
        bool shows, hovering, enabled;
        const char *text;
        bool shown;
    };
    const Case cases[] = {
        {true, true, true, "", true},
        {true, true, true, " \n", true},
        {true, true, true, "x", false},
        {true, false, true, "", false},
        {true, true, false, "", false},
        {false, true, true, "", false},
    };
    // Each case runs twice, through the plain function and through a field given the same state,
    // so the two cannot drift apart.
    for (const Case &c : cases) {
        EXPECT_EQ(
            hoverHintShown(c.shows, c.hovering, c.enabled, QString::fromLatin1(c.text)), c.shown);
        HoverPlaceholderTextField field;
        field.setHintPlaceholder(QStringLiteral("e.g. kernel"));
        field.setShowsHintOnHover(c.shows);
        field.setText(QString::fromLatin1(c.text));
        field.setEnabled(c.enabled);
        field.setHovering(c.hovering);
        field.updateHintPlaceholder();
        EXPECT_EQ(field.placeholderText(), c.shown ? QStringLiteral("e.g. kernel") : QString());
    }
    // Focus alone shows nothing.
    Window w;
    auto *inset = w.add(new LaneEditInsetTextField);
    inset->setPlaceholder(QStringLiteral("hint"));
    w.show();
    inset->textField()->setFocus();
    EXPECT_TRUE(inset->textField()->placeholderText().isEmpty());
    // The events go to the inset itself, not to its inner text field, so it is the outer widget's
    // enter and leave that switch the hint, wherever the real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(inset, &enter);
    EXPECT_EQ(inset->textField()->placeholderText(), QStringLiteral("hint"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(inset, &leave);
    EXPECT_TRUE(inset->textField()->placeholderText().isEmpty());
}

TEST(LaneEditInsetText, SeparatorsAreHighlightedAndEscapeBlursAtOnce)
{
    // Counting from 0, "or" starts at 2 and "and" at 7. The length of 2 shows that the spaces
    // around the word are not highlighted.
    const QList<QTextLayout::FormatRange> formats
        = operatorHighlightFormats(u"a or b and c", QFont());
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(formats[0].start, 2);
    EXPECT_EQ(formats[0].length, 2);
    EXPECT_EQ(formats[1].start, 7);
    EXPECT_EQ(formats[0].format.fontWeight(), QFont::DemiBold);
    EXPECT_EQ(formats[0].format.background().color(), ViewColors::color(NamedColor::accent, 0.18));

    // Declared before the window because the focus callback holds a reference to it and may still
    // run while the widgets are torn down.
    QList<bool> focus;
    Window w;
    auto *field = w.add(new LaneEditInsetTextField);
    field->setHighlightOperators(true);
    field->setBlursOnEscape(true);
    // A negative padding is stored as 0.
    field->setTrailingPadding(-5);
    EXPECT_EQ(field->trailingPadding(), 0);
    field->setOnFocusChange([&](bool f) { focus.append(f); });
    w.show();
    QSignalSpy edits(field, &LaneEditInsetTextField::textEdited);
    field->textField()->setFocus();
    EXPECT_TRUE(focus.isEmpty()) << "focus changes come on a later turn";
    QTRY_COMPARE(focus, QList<bool>{true});
    // Six characters give six edits, spaces included, and the single || gives one highlighted
    // range.
    QTest::keyClicks(field->textField(), QStringLiteral("x || y"));
    EXPECT_EQ(edits.count(), 6);
    EXPECT_EQ(field->appliedFormats().size(), 1);
    QTest::keyClick(field->textField(), Qt::Key_Escape);
    EXPECT_FALSE(field->textField()->hasFocus());
    // Read without returning to the event loop, so a report deferred like the one for gaining
    // focus would fail here.
    EXPECT_EQ(focus, (QList<bool>{true, false})) << "Escape reports at once";
}

TEST(LaneEditCategory, TheToggleShowsForTextWhileFocusedOrHovered)
{
    struct Case {
        bool disabled;
        const char *text;
        bool focused, hovered, visible;
    };
    // Disabled overrules the rest, blank text counts as no text, and otherwise either focus or
    // hover is enough.
    const Case cases[] = {
        {false, "App", true, false, true},
        {false, "App", false, true, true},
        {false, "App", false, false, false},
        {false, "", true, true, false},
        {false, "  ", true, false, false},
        {true, "App", true, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            wholeWordToggleVisible(c.disabled, QString::fromLatin1(c.text), c.focused, c.hovered),
            c.visible)
            << c.text << c.focused << c.hovered;

    QList<bool> wholeWord;
    Window w;
    auto *field = w.add(new LaneEditCategoryField);
    w.show();
    QObject::connect(
        field, &LaneEditCategoryField::wholeWordMatchEdited, [&](bool v) { wholeWord.append(v); });
    field->textField()->setFocus();
    EXPECT_FALSE(field->toggle()->isVisible()) << "no text yet";
    QTest::keyClicks(field->textField(), QStringLiteral("App"));
    ASSERT_TRUE(field->toggle()->isVisible());
    // The text ends at least 4 pixels before the toggle, so typed characters do not run under it.
    EXPECT_LE(field->textField()->geometry().right(), field->toggle()->geometry().left() - 4);
    EXPECT_TRUE(field->toggle()->toolTip().startsWith(QStringLiteral("Contains word")));
    QTest::mouseClick(field->toggle(), Qt::LeftButton);
    EXPECT_EQ(wholeWord, QList<bool>{true});
    EXPECT_TRUE(field->textField()->hasFocus()) << "the toggle takes no focus";
    EXPECT_TRUE(field->toggle()->toolTip().startsWith(QStringLiteral("Whole word")));
    w.other->setFocus();
    EXPECT_FALSE(field->toggle()->isVisible());
    // Once the toggle is hidden, the text field gets the full width back. QRect::right() is the
    // last pixel inside, hence the - 1.
    EXPECT_EQ(field->textField()->geometry().right(), field->width() - 1);
}

} // namespace
