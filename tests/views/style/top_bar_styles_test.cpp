/*
 * Pins down the look of the top bar's controls, first as pure functions from state to opacities,
 * fills and widths, then on live widgets. The button tests run tables of hover, press and enabled
 * states through the style functions and then send real events to a button. The slice and pill
 * tests do the same for the filter text, the two-section fills, the width rules and the setup
 * pulse. The widget tests depend on order, since hover, press and pulse are state left behind by
 * earlier events.
 */
#include "views/style/TopBarButtonStyles.h"
#include "views/style/TopBarSectionedPill.h"
#include "views/style/ViewColors.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// One row of a style table. The state's braces read hovered, pressed, enabled, so {false, true,
// true} is a press that has left the control.
struct ButtonCase {
    TopBarControlState state;
    TopBarButtonAppearance expected;
};

std::string describe(TopBarControlState s)
{
    // The state {true, true, false} gives "hovered pressed disabled".
    return std::string(s.hovered ? "hovered " : "") + (s.pressed ? "pressed " : "")
        + (s.enabled ? "enabled" : "disabled");
}

// Compares field by field, so a failure names the value that differs instead of two whole structs.
void expectAppearance(const TopBarButtonAppearance &a, const TopBarButtonAppearance &e)
{
    EXPECT_DOUBLE_EQ(a.labelOpacity, e.labelOpacity);
    EXPECT_DOUBLE_EQ(a.fillOpacity, e.fillOpacity);
    EXPECT_EQ(a.glows, e.glows);
    EXPECT_DOUBLE_EQ(a.scale, e.scale);
}

TEST(TopBarButtonStyles, UtilityPillBrightensFromRestToHoverToPress)
{
    const ButtonCase cases[] = {
        {{false, false, true}, {0.58, 0.08, false, 1.0}},
        {{true, false, true}, {0.92, 0.10, true, 1.0}},
        {{true, true, true}, {0.92, 0.12, true, 0.98}},
        // Pressed and dragged off the pill: the press look stays, the hover look goes.
        {{false, true, true}, {0.58, 0.12, false, 0.98}},
    };
    for (const auto &c : cases) {
        // The checks sit in a shared helper and would report the same lines for each row; the
        // trace tells which state failed.
        SCOPED_TRACE(describe(c.state));
        expectAppearance(TopBarUtilityPillButtonStyle::appearance(c.state), c.expected);
    }
}

TEST(TopBarButtonStyles, SessionActionIsFaintStillAndDarkWhenDisabled)
{
    // Hovering lifts the first value from 0.74 to 0.96 and leaves the fill at 0.16; a press
    // changes both. The glow follows the hover, even during a press. The last three rows are equal
    // because being disabled outranks hover and press.
    const ButtonCase cases[] = {
        {{false, false, true}, {0.74, 0.16, false, 1.0}},
        {{true, false, true}, {0.96, 0.16, true, 1.0}},
        {{true, true, true}, {0.88, 0.22, true, 0.98}},
        {{false, true, true}, {0.88, 0.22, false, 0.98}},
        {{false, false, false}, {0.26, 0.04, false, 1.0}},
        {{true, false, false}, {0.26, 0.04, false, 1.0}},
        {{true, true, false}, {0.26, 0.04, false, 1.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(describe(c.state));
        expectAppearance(TopBarSessionActionButtonStyle::appearance(c.state), c.expected);
    }
    // A square button has no side padding; a labelled one has 10 on each side, which is the 20 in
    // the width check of the next test.
    EXPECT_EQ(TopBarSessionActionButtonStyle::horizontalPadding(true), 0);
    EXPECT_EQ(TopBarSessionActionButtonStyle::horizontalPadding(false), 10);
}

TEST(TopBarButtonStyles, ButtonsSizeToTheirLabelAndGlowOnlyWhileHoveredAndEnabled)
{
    QWidget host;
    host.resize(300, 60);
    auto *action = new TopBarSessionActionButton(&host);
    TopBarButtonLabel label;
    label.iconName = QStringLiteral("broom3-filled");
    label.iconSize = QSizeF(12, 12);
    label.text = QStringLiteral("Clear all");
    action->setLabel(label);
    EXPECT_EQ(action->sizeHint().height(), 22);
    // The label's width can be fractional, so it is rounded up; rounding down would leave the text
    // short of room.
    EXPECT_EQ(action->sizeHint().width(), 20 + int(std::ceil(label.width())));
    action->setSquare(true);
    EXPECT_EQ(action->sizeHint(), QSize(22, 22));
    action->setGeometry(QRect(QPoint(20, 20), action->sizeHint()));
    host.show();

    // The enter event is sent by hand, so the test does not depend on where the real pointer is.
    // The button sits at (20, 20), which turns the local point (5, 5) into (25, 25) in the window.
    QEnterEvent enter(QPointF(5, 5), QPointF(25, 25), QPointF(25, 25));
    QApplication::sendEvent(action, &enter);
    EXPECT_TRUE(action->isHovered());
    EXPECT_TRUE(action->glowShown());
    action->setEnabled(false);
    // Disabling hides the glow but keeps the hover flag. That is why the glow comes back on
    // enabling below without a second enter event.
    EXPECT_FALSE(action->glowShown());
    EXPECT_EQ(action->state(), (TopBarControlState{true, false, false}));
    action->setEnabled(true);
    EXPECT_TRUE(action->glowShown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(action, &leave);
    EXPECT_FALSE(action->glowShown());

    // The label is plain: an ampersand is drawn, not turned into a shortcut.
    QSignalSpy clicked(action, &QAbstractButton::clicked);
    label.text = QStringLiteral("&Clear");
    action->setLabel(label);
    // In a QAbstractButton text, "&C" would normally make Alt+C a shortcut that clicks the button.
    QTest::keyClick(&host, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(clicked.count(), 0);
    // A real click is counted, so the zero above can't come from a spy that hears nothing.
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

using Slice = BaseFilterNavSummary::Slice;

TEST(BaseFilterSlices, LabelThenValuesJoinedInTheLabelsColour)
{
    struct Case {
        Slice slice;
        bool hovered;
        QList<TextRun> runs;
    };
    // Labels are drawn at 0.52, or 0.62 when hovered, and values at 0.88 or 0.96. The joining " or
    // " takes the label's opacity, so three values give six runs: the label, three values and two
    // joiners.
    const Case cases[] = {
        {{"Subsystem", {}}, false, {{"Subsystem ", 0.52}}},
        {{"Subsystem", {"com.a"}}, true, {{"Subsystem ", 0.62}, {"com.a", 0.96}}},
        {{"Level", {"Error", "Fault", "Info"}}, false,
            {{"Level ", 0.52}, {"Error", 0.88}, {" or ", 0.52}, {"Fault", 0.88}, {" or ", 0.52},
                {"Info", 0.88}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slice.label.toStdString());
        EXPECT_EQ(BaseFilterNavSliceText::runs(c.slice, c.hovered), c.runs);
        // The values' text is the full run list without its leading label, which leaves an empty
        // list for a slice without values.
        EXPECT_EQ(BaseFilterNavSliceText::valuesText(c.slice, c.hovered), c.runs.mid(1));
    }
    // A slice without values still contributes its label and the space after it, hence the
    // trailing blank in "Category ".
    EXPECT_EQ(BaseFilterNavSliceRow::accessibilityLabel(
                  {{"Subsystem", {"com.a", "com.b"}}, {"Process", {"x"}}, {"Category", {}}}),
        QStringLiteral("Subsystem com.a or com.b, Process x, Category "));
}

TEST(SectionedPill, TitleSectionIsAShadeBrighterThanTheDetail)
{
    struct Case {
        bool hovered;
        bool pressed;
        double detail;
    };
    for (const Case c : {Case{false, false, 0.08}, Case{true, false, 0.10}, Case{true, true, 0.12},
             Case{false, true, 0.12}}) {
        // A press decides the fill whether or not the pointer is still over the pill: both pressed
        // rows give 0.12.
        const auto fills = TopBarSectionedPillStyle::sectionFills(c.hovered, c.pressed);
        EXPECT_DOUBLE_EQ(fills.detail, c.detail);
        // For the resting pill this is 0.08 × 1.15 = 0.092. The small tolerance allows for
        // rounding in the product.
        EXPECT_NEAR(fills.title, c.detail * 1.15, 1e-12);
    }
    EXPECT_DOUBLE_EQ(TopBarSectionedPillStyle::titleOpacity(true), 0.88);
    EXPECT_DOUBLE_EQ(TopBarSectionedPillStyle::titleOpacity(false), 0.74);

    const auto placeholder = BaseFilterNavDetail::placeholder("None");
    const auto value = BaseFilterNavDetail::value("Live");
    const auto slices = BaseFilterNavDetail::filterSlices({{"Level", {"Error"}}});
    using TopBarSectionedPillStyle::detailLineOpacity;
    EXPECT_DOUBLE_EQ(detailLineOpacity(placeholder, true), 0.72);
    EXPECT_DOUBLE_EQ(detailLineOpacity(placeholder, false), 0.52);
    // Values and filter slices share the opacities of the slice values tested above, 0.88 and
    // 0.96; a placeholder stays dimmer in both cases.
    EXPECT_DOUBLE_EQ(detailLineOpacity(value, true), 0.96);
    EXPECT_DOUBLE_EQ(detailLineOpacity(value, false), 0.88);
    EXPECT_DOUBLE_EQ(detailLineOpacity(slices, false), 0.88);
}

TEST(SectionedPill, LongSlicesFallBackToThePlainLineAndNeverBelowTheMinimum)
{
    TopBarSectionedUtilityPillContent content;
    content.title = QStringLiteral("Base Filter");
    QList<Slice> many;
    // Eight slices make the detail far wider than the 56 minimum, so the width checks below meet
    // the truncating case.
    for (int i = 0; i < 8; ++i)
        many.append({QStringLiteral("Field%1").arg(i), {QStringLiteral("value-%1").arg(i)}});
    content.detail = BaseFilterNavDetail::filterSlices(many);
    content.truncatesDetail = true;

    const qreal full = content.fullDetailWidth();
    using Form = TopBarSectionedUtilityPillContent::DetailForm;
    // A width equal to the full one still fits; 5 less already switches to the plain line.
    EXPECT_EQ(content.detailForm(full), Form::full);
    EXPECT_EQ(content.detailForm(full - 5), Form::plainLine);
    // The detail section may shrink to 56 but no further; the title section keeps its whole width.
    EXPECT_EQ(content.minimumWidth(), content.titleSectionWidth() + 1 + 56);
    EXPECT_EQ(content.idealWidth(), content.titleSectionWidth() + 1 + full);

    // A short detail keeps the minimum too, and a pill that does not truncate is never cut.
    content.detail = BaseFilterNavDetail::value(QStringLiteral("x"));
    // Guards the next check: with a detail of 56 or wider, the ideal width would not show the
    // minimum at work.
    EXPECT_LT(content.fullDetailWidth(), 56);
    EXPECT_EQ(content.idealWidth(), content.titleSectionWidth() + 1 + 56);
    content.truncatesDetail = false;
    content.detail = BaseFilterNavDetail::filterSlices(many);
    // Without truncation even a width of 10 gives the full form, and the minimum rises to the
    // ideal width so that a layout has no room to squeeze the pill.
    EXPECT_EQ(content.detailForm(10), Form::full);
    EXPECT_EQ(content.minimumWidth(), content.idealWidth());

    // The chevron widens a detail line.
    content.detail = BaseFilterNavDetail::value(QStringLiteral("Live"));
    // Measured first, so that the chevron's extra 12 is checked without relying on the width of a
    // font's letters.
    const qreal plain = content.fullDetailWidth();
    content.showsMenuChevron = true;
    EXPECT_EQ(content.fullDetailWidth(), plain + 4 + 8);
}

TEST(SectionedPill, SetupBorderPulsesBetweenDimAndBright)
{
    using TopBarSectionedPillStyle::setupPromptBorderOpacity;
    // The argument runs from 0 to 1 over one pulse. Both ends give the same opacity, so a
    // repeating pulse has no jump where it starts again.
    EXPECT_NEAR(setupPromptBorderOpacity(0), 0.28, 1e-9);
    EXPECT_NEAR(setupPromptBorderOpacity(0.5), 0.85, 1e-9);
    EXPECT_NEAR(setupPromptBorderOpacity(1), 0.28, 1e-9);
    // Ease in and out: slow at the ends, symmetric about the middle.
    EXPECT_LT(setupPromptBorderOpacity(0.05) - 0.28, 0.05);
    // A quarter of the way through, the border is halfway up: (0.28 + 0.85) / 2 = 0.565.
    EXPECT_NEAR(setupPromptBorderOpacity(0.25), (0.28 + 0.85) / 2, 0.01);
    EXPECT_NEAR(setupPromptBorderOpacity(0.2), setupPromptBorderOpacity(0.8), 1e-9);
}

TEST(SectionedPill, ButtonPulsesOnlyWhilePromptingAndShown)
{
    QWidget host;
    auto *pill = new TopBarSectionedUtilityPillButton(&host);
    pill->setTitle(QStringLiteral("Base Filter"));
    pill->setDetail(BaseFilterNavDetail::placeholder(QStringLiteral("None")));
    pill->setTruncatesDetail(true);
    EXPECT_EQ(pill->sizeHint().height(), 22);
    // Widget sizes are whole numbers, so the content's fractional minimum is rounded up.
    EXPECT_EQ(pill->minimumSizeHint().width(), int(std::ceil(pill->content().minimumWidth())));

    pill->setShowsSetupPrompt(true);
    // The prompt alone does not start the pulse while the window is hidden; showing the window
    // does, and hiding it stops the pulse again.
    EXPECT_FALSE(pill->isPulsing());
    host.show();
    EXPECT_TRUE(pill->isPulsing());
    // Read right after the start, while the pulse is still at its dim end.
    EXPECT_NEAR(pill->setupBorderOpacity(), 0.28, 1e-9);
    host.hide();
    EXPECT_FALSE(pill->isPulsing());
    host.show();
    pill->setShowsSetupPrompt(false);
    EXPECT_FALSE(pill->isPulsing());
    // Without the prompt the border is gone altogether, not resting at the dim 0.28.
    EXPECT_EQ(pill->setupBorderOpacity(), 0);

    // No press shrink: pressing only darkens the fills.
    QTest::mousePress(pill, Qt::LeftButton);
    // Press and release are sent apart, so the pressed state can be seen between them.
    EXPECT_TRUE(pill->content().isPressed);
    QTest::mouseRelease(pill, Qt::LeftButton);
    EXPECT_FALSE(pill->content().isPressed);
}

} // namespace
