/*
 * Checks that a footer advice line is shown whole or not at all, and that the view follows its
 * width, its messages and the chosen advice. StatusFooterAdviceFit measures an advice and decides
 * whether it fits; the view must agree with it each time its advice or maximum width changes. The
 * tests therefore take widths from the measured text and step just below and onto the limit. Later
 * tests let a messages object or a watched widget supply those inputs in place of direct setter
 * calls.
 */
#include "views/window/StatusFooterAdviceView.h"

#include "shell/StatusFooterMessages.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

using Kind = StatusFooterAdvice::Kind;

// The measuring test runs over this list, so a kind that is not entered here goes unmeasured.
const StatusFooterAdvice everyAdvice[] = {
    StatusFooterAdvice::updateAvailable(QStringLiteral("2.4.1")),
    StatusFooterAdvice::tip(Kind::dragDividers),
    StatusFooterAdvice::tip(Kind::followMode),
    StatusFooterAdvice::tip(Kind::lanePillsVisibility),
    StatusFooterAdvice::tip(Kind::detailsPanel),
    StatusFooterAdvice::tip(Kind::saveWindowLayout),
};

// The width of the words alone; the follow-mode tip needs its glyph's width added by the caller.
double plainWidth(const StatusFooterAdvice &advice)
{
    return QFontMetricsF(StatusFooterAdviceFit::measuringFont())
        .horizontalAdvance(advice.plainText());
}

// Collects the labels that would be visible with the view shown, so hidden ones left in the tree
// do not count as shown text.
QStringList shownTexts(const QWidget &view)
{
    QStringList texts;
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&view))
            texts << label->text();
    }
    return texts;
}

TEST(StatusFooterAdviceFit, WholeTextOrNothingWithTheFollowModeGlyph)
{
    // This is 8.25 points, a value a double holds exactly, so plain equality is enough.
    EXPECT_EQ(StatusFooterAdviceFit::measuringFont().pointSizeF(), 11 * 72.0 / 96.0);
    for (const StatusFooterAdvice &advice : everyAdvice) {
        const double extra = advice.kind == Kind::followMode ? 14 : 0;
        const double needed = plainWidth(advice) + extra;
        const std::string name = toString(advice.kind).toStdString();
        EXPECT_DOUBLE_EQ(StatusFooterAdviceFit::measuredWidth(advice), needed) << name;
        struct Case {
            double maxWidth;
            bool fits;
        };
        // The limit is inclusive: the needed width itself fits and half a unit less does not. Zero
        // and negative widths, which a narrow footer can produce, are refused.
        const Case cases[] = {
            {.maxWidth = -20, .fits = false},
            {.maxWidth = 0, .fits = false},
            {.maxWidth = needed - 0.5, .fits = false},
            {.maxWidth = needed, .fits = true},
            {.maxWidth = needed + 200, .fits = true},
        };
        for (const Case &c : cases)
            EXPECT_EQ(StatusFooterAdviceFit::fits(advice, c.maxWidth), c.fits)
                << name << " at " << c.maxWidth;
    }
    // The follow-mode tip does not fit in the width its plain text alone needs.
    const auto follow = StatusFooterAdvice::tip(Kind::followMode);
    // If the words take 200, the tip needs 214, so 213.5 must still be refused.
    EXPECT_FALSE(StatusFooterAdviceFit::fits(follow, plainWidth(follow) + 13.5));
}

TEST(StatusFooterAdviceView, ShowsTheAdviceOnlyWhileItFits)
{
    StatusFooterAdviceView view({});
    const auto tip = StatusFooterAdvice::tip(Kind::detailsPanel);
    view.setAdvice(tip);
    view.show();
    // Until a maximum width is set there is no room for any advice, so the view takes up no width
    // either.
    EXPECT_FALSE(view.isShowingAdvice()) << "no width yet";
    EXPECT_EQ(view.sizeHint().width(), 0);
    EXPECT_TRUE(shownTexts(view).isEmpty());

    const double needed = StatusFooterAdviceFit::measuredWidth(tip);
    view.setMaxWidth(needed + 40);
    EXPECT_TRUE(view.isShowingAdvice());
    EXPECT_EQ(shownTexts(view),
        QStringList{"The details panel shows all information for a selected log message."});
    EXPECT_GT(view.sizeHint().width(), 0);
    // The conversion to int rounds down, so with room for 240.6 the hint may be at most 240.
    EXPECT_LE(view.sizeHint().width(), int(needed + 40));
    for (const QLabel *label : view.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // The same view goes through too narrow and back to the exact width, so hiding the line must
    // not lose the advice.
    view.setMaxWidth(needed - 1);
    EXPECT_FALSE(view.isShowingAdvice());
    EXPECT_EQ(view.sizeHint().width(), 0);
    view.setMaxWidth(needed);
    EXPECT_TRUE(view.isShowingAdvice()) << "a footer that grows shows the line again";

    // The follow-mode tip needs its glyph's width as well.
    const auto follow = StatusFooterAdvice::tip(Kind::followMode);
    view.setAdvice(follow);
    view.setMaxWidth(plainWidth(follow) + 10);
    EXPECT_FALSE(view.isShowingAdvice());
    // Ten extra units were too few for the glyph; exactly fourteen are enough.
    view.setMaxWidth(plainWidth(follow) + 14);
    EXPECT_TRUE(view.isShowingAdvice());
    // The sentence is split over two labels, unlike the single label of the details tip.
    EXPECT_EQ(
        shownTexts(view), (QStringList{"Follow mode", "tracks the more recent log in the lane."}));
    EXPECT_NE(view.findChild<QWidget *>(QStringLiteral("followModeGlyph")), nullptr);
}

TEST(StatusFooterAdviceView, UpdateNoticeClickAsksForTheUpdate)
{
    int updates = 0;
    StatusFooterAdviceView view([&] { ++updates; });
    // The ampersand in the version tests the escaping: doubled in the button's text, single in the
    // name read by assistive tools.
    const auto notice = StatusFooterAdvice::updateAvailable(QStringLiteral("2.4&1"));
    view.setAdvice(notice);
    // Exactly the measured width, so doubling the ampersand must not make the notice count as
    // wider.
    view.setMaxWidth(StatusFooterAdviceFit::measuredWidth(notice));
    view.show();
    ASSERT_TRUE(view.isShowingAdvice());
    auto *button = view.findChild<QAbstractButton *>();
    ASSERT_NE(button, nullptr);
    // The version is the feed's text: its "&" is no mnemonic.
    EXPECT_EQ(button->text(), "Update available. Click here to update to version 2.4&&1.");
    EXPECT_EQ(button->accessibleName(), "Update available. Click here to update to version 2.4&1.");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(updates, 1);

    view.setAdvice(StatusFooterAdvice::tip(Kind::dragDividers));
    // Checked straight after the change, so the old button must already be out of the view and not
    // merely waiting for deletion.
    EXPECT_EQ(view.findChild<QAbstractButton *>(), nullptr);
}

TEST(StatusFooterAdviceView, FollowsTheSharedAdviceOnlyWhenItChanges)
{
    // Declared before the view so that it outlives the view that follows it.
    StatusFooterMessages messages;
    StatusFooterAdviceView view({});
    view.followMessages(messages);
    view.setMaxWidth(1000);
    // The view takes the current advice as soon as it follows, without waiting for a change.
    EXPECT_EQ(view.advice(), StatusFooterAdvice::tip(Kind::dragDividers));
    QSignalSpy changes(&messages, &StatusFooterMessages::currentChanged);
    // The address of the content widget shows later whether the view was rebuilt.
    const QWidget *content = view.findChild<QWidget *>(QStringLiteral("adviceContent"));

    messages.setCurrent(StatusFooterAdvice::tip(Kind::dragDividers));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("adviceContent")), content)
        << "the same advice again rebuilds nothing";

    messages.setCurrent(StatusFooterAdvice::updateAvailable(QStringLiteral("3.0")));
    messages.setCurrent(StatusFooterAdvice::updateAvailable(QStringLiteral("3.1")));
    // Both notices are of the same kind, yet each counts as a change because the versions differ.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(view.advice(), StatusFooterAdvice::updateAvailable(QStringLiteral("3.1")));
}

// The advice a seeded source chooses, shown by the view: the notice for a pending update on a
// low roll, otherwise every tip in turn.
TEST(StatusFooterAdviceView, ShowsWhatTheChoiceGives)
{
    // A fixed seed makes the draws the same on every run.
    QRandomGenerator random(7);
    StatusFooterAdviceView view({});
    view.setMaxWidth(1000);
    // The roll is passed in, so it is not left to the generator: 0.5 gives the notice, and 0.8
    // below gives tips. The spaces and line break around the version must be trimmed off.
    view.setAdvice(StatusFooterAdvice::choose(QStringLiteral(" 2.4.1\n"), false, 0.5, random));
    EXPECT_EQ(view.advice(), StatusFooterAdvice::updateAvailable(QStringLiteral("2.4.1")));
    std::map<Kind, int> seen;
    // Five hundred draws leave ample room for each of the five tips to turn up, and 1000 is wide
    // enough to show every one of them.
    for (int i = 0; i < 500; ++i) {
        view.setAdvice(StatusFooterAdvice::choose(QStringLiteral("2.4.1"), false, 0.8, random));
        ASSERT_TRUE(view.isShowingAdvice());
        ++seen[view.advice().kind];
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.count(Kind::updateAvailable), 0u);
}

TEST(StatusFooterAdviceView, FollowsTheWidthOfTheWidgetItWatches)
{
    // A footer inside a shown window: hidden widgets get their resize events only when shown.
    QWidget window;
    // Created before the window is shown so that it is shown with it, and declared after it so
    // that it is destroyed first.
    QWidget footer(&window);
    footer.resize(100, 20);
    window.show();
    StatusFooterAdviceView view({}, &footer);
    view.setAdvice(StatusFooterAdvice::tip(Kind::dragDividers));
    // The width is worked out at once and again on each resize: 100 - 24 = 76, then 600 - 24 =
    // 576. At 30 only 6 is left, too little for the tip.
    view.followWidth(&footer, [&] { return footer.width() - 24.0; });
    EXPECT_EQ(view.maxWidth(), 76);
    footer.resize(600, 20);
    EXPECT_EQ(view.maxWidth(), 576);
    EXPECT_TRUE(view.isShowingAdvice());
    footer.resize(30, 20);
    EXPECT_FALSE(view.isShowingAdvice());
}

} // namespace
