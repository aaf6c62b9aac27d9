/*
 * Checks the sheet where a log source is chosen, and the option cards it is built from. A fixture
 * gives the sheet five actions that write their name to a list, so a click can be tied to the one
 * action it must fire. The card's look is tested first as a plain function of its state and then
 * on a live card, where enter events and an animation clock set by hand take the place of a real
 * pointer and real waiting.
 */
#include "views/window/PickerOptionCard.h"
#include "views/window/WindowSessionPicker.h"

#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

struct Picker {
    // The list must be declared before the sheet, since the sheet's actions append to it. It is
    // then built first and destroyed last.
    QStringList fired;
    WindowSessionPickerSheet sheet;

    explicit Picker(bool isSwitchFlow)
        : sheet(isSwitchFlow, actions())
    {
        // Sizing the sheet here lets its width be read without showing it.
        sheet.adjustSize();
    }
    // This runs while the sheet member is still being built, so it may capture this but must not
    // touch the sheet.
    WindowSessionPickerActions actions()
    {
        const auto record = [this](const char *name) {
            // Capturing the bare pointer is fine because the names passed below are string
            // literals, which live as long as the program.
            return [this, name] { fired.append(QString::fromLatin1(name)); };
        };
        // The actions are matched by position, so this order has to follow the fields of
        // WindowSessionPickerActions.
        return {record("blank"), record("sample"), record("archive"), record("simulator"),
            record("cancel")};
    }
};

TEST(WindowSessionPicker, TheHeaderNamesTheFlow)
{
    struct Case {
        bool isSwitchFlow;
        const char *title;
        const char *subtitle;
    };
    const Case cases[] = {
        {false, "New window", "Choose a log source."},
        {true, "Choose log source", "Choose where logs come from"},
    };
    for (const Case &c : cases) {
        Picker p(c.isSwitchFlow);
        EXPECT_EQ(p.sheet.titleLabel()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(p.sheet.subtitleLabel()->text(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(p.sheet.width(), 420);
        // Shown again for the other flow.
        p.sheet.setSwitchFlow(!c.isSwitchFlow);
        EXPECT_EQ(p.sheet.titleLabel()->text(),
            WindowSessionPickerSheet::headerTexts(!c.isSwitchFlow).title);
    }
}

TEST(WindowSessionPicker, EachElementFiresOnlyItsOwnChoice)
{
    struct Case {
        const char *element;
        // The table holds functions instead of buttons, because each case builds a sheet of its
        // own and the button exists only after that.
        QAbstractButton *(*button)(const WindowSessionPickerSheet &);
        QPoint (*where)(const QAbstractButton &);
        const char *fired;
    };
    const auto centre = [](const QAbstractButton &b) { return b.rect().center(); };
    // The top of the live card is the card itself, not the link over its bottom line.
    const auto top = [](const QAbstractButton &b) { return QPoint(b.width() / 2, 8); };
    const Case cases[] = {
        {"live card",
            [](const WindowSessionPickerSheet &s) -> QAbstractButton * { return s.liveCard(); },
            top, "blank"},
        {"sample link",
            [](const WindowSessionPickerSheet &s) -> QAbstractButton * { return s.sampleLink(); },
            centre, "sample"},
        {"file card",
            [](const WindowSessionPickerSheet &s) -> QAbstractButton * { return s.fileCard(); },
            centre, "archive"},
        {"simulator card",
            [](const WindowSessionPickerSheet &s) -> QAbstractButton * {
                return s.simulatorCard();
            },
            centre, "simulator"},
        {"Cancel", [](const WindowSessionPickerSheet &s) { return s.cancelButton(); }, centre,
            "cancel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        Picker p(false);
        p.sheet.show();
        QAbstractButton *button = c.button(p.sheet);
        QTest::mouseClick(button, Qt::LeftButton, {}, c.where(*button));
        // Comparing the whole list also rules out a second action, such as a click on the sample
        // link reaching the live card beneath it.
        EXPECT_EQ(p.fired, QStringList{QString::fromLatin1(c.fired)});
    }
}

TEST(WindowSessionPicker, TheSampleLinkSitsInsideTheLiveCardOverItsReservedLine)
{
    Picker p(false);
    p.sheet.show();
    const PickerOptionCard *live = p.sheet.liveCard();
    const PickerSampleLink *link = p.sheet.sampleLink();
    EXPECT_EQ(link->parentWidget(), live);
    EXPECT_EQ(link->x(), 16);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a card 100 high,
    // a link at y 70 with height 16 has its bottom at 85, which leaves 100 - 85 - 1 = 14 below it.
    EXPECT_EQ(live->height() - link->geometry().bottom() - 1, 14);
    // The live card is a line taller than the file card, which has no link.
    EXPECT_GT(live->height(), p.sheet.fileCard()->height());
    EXPECT_EQ(live->accessibleName(), QStringLiteral("Live stream"));
    EXPECT_EQ(live->accessibleDescription(), QStringLiteral("Opens a blank live stream window."));
    EXPECT_EQ(link->accessibleName(), QStringLiteral("Open with sample lanes"));
}

TEST(WindowSessionPicker, HoveringTheLinkUnderlinesIt)
{
    Picker p(false);
    p.sheet.show();
    PickerSampleLink *link = p.sheet.sampleLink();
    EXPECT_FALSE(link->font().underline());
    // The event is sent straight to the link, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->isHovered());
    EXPECT_TRUE(link->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->isHovered());
    EXPECT_FALSE(link->font().underline());
}

TEST(WindowSessionPicker, EscapeAndReturnChooseNothing)
{
    Picker p(false);
    p.sheet.show();
    // Return and Enter are different key codes, the second being the one on the keypad, so both
    // are tried.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(&p.sheet, key);
    EXPECT_TRUE(p.fired.isEmpty());
}

TEST(PickerOptionCardStyle, AppearanceByState)
{
    struct Case {
        bool enabled;
        bool hovered;
        bool pressed;
        PickerOptionCardAppearance look;
    };
    // Being disabled decides first, then a press, then the hover. That is why a pressed card looks
    // the same with and without the pointer over it. The look lists fill opacity, stroke opacity
    // and scale.
    const Case cases[] = {
        {true, false, false, {0.14, 0.45, 1}},
        {true, true, false, {0.22, 0.7, 1}},
        {true, true, true, {0.24, 0.7, 0.985}},
        {true, false, true, {0.24, 0.7, 0.985}},
        // Disabled is never hovered and does not react to a press.
        {false, false, false, {0.06, 0.2, 1}},
        {false, true, false, {0.06, 0.2, 1}},
        {false, false, true, {0.06, 0.2, 1}},
        {false, true, true, {0.06, 0.2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.hovered << c.pressed);
        const PickerOptionCardAppearance look
            = PickerOptionCardStyle::appearance(c.enabled, c.hovered, c.pressed);
        EXPECT_DOUBLE_EQ(look.fillOpacity, c.look.fillOpacity);
        EXPECT_DOUBLE_EQ(look.strokeOpacity, c.look.strokeOpacity);
        EXPECT_DOUBLE_EQ(look.scale, c.look.scale);
    }
    EXPECT_TRUE(PickerOptionCardStyle::hovered(true, true));
    EXPECT_FALSE(PickerOptionCardStyle::hovered(true, false));
    EXPECT_FALSE(PickerOptionCardStyle::hovered(false, true));
}

TEST(PickerOptionCardStyle, ACardHoversOnlyWhileEnabledAndEasesIntoIt)
{
    PickerOptionCard card(QStringLiteral("File"), QStringLiteral("Open a .logarchive file"));
    card.resize(300, 60);
    card.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.isHovered());
    // The hover eases in: at first the card still shows its resting look.
    EXPECT_DOUBLE_EQ(card.currentAppearance().fillOpacity, 0.14);
    auto *hover = card.findChild<QVariantAnimation *>();
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->duration(), 120);
    // Setting the clock by hand avoids waiting. Half of 120 is 60 ms, and the value there is only
    // bounded, since the easing curve decides how far the fill has come between 0.14 and 0.22.
    hover->setCurrentTime(hover->duration() / 2);
    const double halfway = card.currentAppearance().fillOpacity;
    EXPECT_GT(halfway, 0.14);
    EXPECT_LT(halfway, 0.22);
    hover->setCurrentTime(hover->duration());
    EXPECT_EQ(card.currentAppearance(), (PickerOptionCardAppearance{0.22, 0.7, 1}));

    // Hidden and shown again, the card starts at rest.
    card.hide();
    // No leave event is sent before the card is hidden, so the hide and show alone must clear the
    // hover and put the animated look back to rest.
    card.show();
    EXPECT_FALSE(card.isHovered());
    EXPECT_EQ(card.currentAppearance(), (PickerOptionCardAppearance{0.14, 0.45, 1}));
    QCoreApplication::sendEvent(&card, &enter);
    // Disabling under the pointer must drop the hover and show the disabled look at once, without
    // easing.
    card.setEnabled(false);
    EXPECT_FALSE(card.isHovered());
    EXPECT_EQ(card.currentAppearance(), (PickerOptionCardAppearance{0.06, 0.2, 1}));
    // setDown works on a disabled button as well, so this reaches the pressed state that a click
    // could not. The look must not change.
    card.setDown(true);
    EXPECT_EQ(card.currentAppearance(), (PickerOptionCardAppearance{0.06, 0.2, 1}));
}

} // namespace
