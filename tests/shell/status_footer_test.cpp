/*
 * Checks how the footer advice is chosen and when the object that holds it reports a change. The
 * choice takes a deferred version, the automatic-download setting and a roll, and falls back to a
 * randomly drawn tip unless all three favour the update notice. Roll and generator are passed in
 * by the tests, so every run gives the same result. The chosen advice is then a plain value, and
 * the holder compares values to decide whether to signal.
 */
#include "shell/StatusFooterMessages.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>

namespace {
using Kind = StatusFooterAdvice::Kind;

// A tip must not carry a version, so a notice that merely changed its kind would still fail here.
bool isTip(const StatusFooterAdvice &advice)
{
    return advice.kind != Kind::updateAvailable && advice.version.isEmpty();
}

TEST(
    StatusFooterAdvice, OffersTheUpdateOnlyForAPendingVersionWithoutAutomaticDownloadsBelowTheShare)
{
    struct Case {
        std::optional<QString> deferred;
        bool automatic;
        double roll;
        bool expectUpdate;
    };
    const QString pending = QStringLiteral(" 1.2\n");
    // The share is an exclusive bound: a roll of 0.79 still gives the update and 0.8 already gives
    // a tip. A version of only white space counts as no version.
    const Case cases[] = {
        {pending, false, 0.0, true},
        {pending, false, 0.79, true},
        {pending, false, 0.8, false},
        {pending, false, 0.99, false},
        {pending, true, 0.0, false},
        {pending, true, 0.79, false},
        {QStringLiteral(" \n\t"), false, 0.0, false},
        {QString(), false, 0.0, false},
        {std::nullopt, false, 0.0, false},
        {std::nullopt, true, 0.5, false},
    };
    QRandomGenerator random(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << "deferred=" << c.deferred.value_or("<none>").toStdString()
            << " automatic=" << c.automatic << " roll=" << c.roll);
        const StatusFooterAdvice advice
            = StatusFooterAdvice::choose(c.deferred, c.automatic, c.roll, random);
        if (c.expectUpdate) {
            // The stored " 1.2\n" is trimmed before it enters the advice, so neither the value nor
            // the text shows the white space.
            EXPECT_EQ(advice, StatusFooterAdvice::updateAvailable(QStringLiteral("1.2")));
            EXPECT_EQ(advice.plainText().toStdString(),
                "Update available. Click here to update to version 1.2.");
        } else {
            EXPECT_TRUE(isTip(advice)) << toString(advice.kind).toStdString();
        }
    }
}

TEST(StatusFooterAdvice, TipsAreDrawnUniformlyWhateverTheRoll)
{
    QRandomGenerator random(20261218);
    std::map<Kind, int> counts;
    constexpr int draws = 5000;
    for (int i = 0; i < draws; ++i) {
        // The roll is below the share, but without a version it must not steer the tip.
        const auto advice = StatusFooterAdvice::choose(std::nullopt, false, 0.1, random);
        ASSERT_TRUE(isTip(advice));
        ++counts[advice.kind];
    }
    // Equal sizes mean that every tip was drawn at least once. With five tips the expected count
    // is 1000 each, and 850 to 1150 is accepted.
    ASSERT_EQ(counts.size(), std::size(StatusFooterAdvice::tips));
    for (const auto &[kind, count] : counts)
        EXPECT_NEAR(count, draws / 5, draws / 5 * 0.15) << toString(kind).toStdString();
}

TEST(StatusFooterMessages, StartsWithDragDividersAndNotifiesOnlyOnChange)
{
    StatusFooterMessages messages;
    EXPECT_EQ(messages.current(), StatusFooterAdvice::tip(Kind::dragDividers));
    QSignalSpy changed(&messages, &StatusFooterMessages::currentChanged);

    messages.setCurrent(StatusFooterAdvice::tip(Kind::dragDividers));
    EXPECT_EQ(changed.count(), 0);

    messages.setCurrent(StatusFooterAdvice::updateAvailable(QStringLiteral("1.2")));
    // The second, equal advice must add no signal, so the count stays at 1.
    messages.setCurrent(StatusFooterAdvice::updateAvailable(QStringLiteral("1.2")));
    EXPECT_EQ(changed.count(), 1);

    // An update notice for another version is a different advice.
    messages.setCurrent(StatusFooterAdvice::updateAvailable(QStringLiteral("1.3")));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(messages.current().version, QStringLiteral("1.3"));

    messages.setCurrent(StatusFooterAdvice::tip(Kind::followMode));
    EXPECT_EQ(changed.count(), 3);
}

} // namespace
