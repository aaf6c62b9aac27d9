/*
 * Drives the update coordinator with in-memory settings, a fake updater and a fixed roll. A user's
 * choice goes from the updater through the recorder to the main thread, where it sets or removes
 * the deferred version and makes the footer choose its advice again. The stored version is checked
 * against the running one when it is read, so that an update already installed is no longer
 * offered. The updater exists only after startUpdater, and requests made before that do nothing.
 */
#include "shell/StatusFooterMessages.h"
#include "shell/UpdateCoordinator.h"

#include "support/FakeUpdater.h"
#include "support/MemoryDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
const QString key = UpdateCoordinator::deferredVersionKey;

// Builds a coordinator around test doubles that stay open to inspection. The services hold
// pointers into this object and the lambdas capture it, so a Harness must stay where it was made.
struct Harness {
    MemoryDefaults defaults;
    StatusFooterMessages footer;
    QRandomGenerator random{42};
    // Below the 0.8 share, so a pending version shows up in the footer unless a test raises the
    // roll.
    double roll = 0.5;
    int updatersMade = 0;
    // Borrowed from the coordinator, which receives the owning pointer. Null until startUpdater
    // has run.
    FakeUpdater *updater = nullptr;
    // Declared last and so destroyed first, while the settings, footer and generator it points to
    // are still alive.
    std::unique_ptr<UpdateCoordinator> coordinator;

    explicit Harness(std::optional<QString> currentVersion = QStringLiteral("1.0"))
    {
        coordinator = std::make_unique<UpdateCoordinator>(UpdateCoordinator::Services{
            &defaults,
            currentVersion,
            [this](UpdaterDelegate &delegate) {
                ++updatersMade;
                auto made = std::make_unique<FakeUpdater>(delegate);
                updater = made.get();
                return made;
            },
            &footer,
            &random,
            [this] { return roll; },
        });
    }
};

TEST(UpdateCoordinator, VersionToDeferKeepsOnlyAPutOffVersionWithoutAutomaticDownloads)
{
    struct Case {
        int choice;
        QString version;
        bool automatic;
        std::optional<QString> expected;
    };
    const QString v = QStringLiteral("1.2");
    // Only choice 2 puts a version off; the numbers next to it, 1 and 3, and the out-of-range -1
    // give nothing. The version is trimmed, and a blank one is not kept.
    const Case cases[] = {
        {0, v, false, std::nullopt},
        {1, v, false, std::nullopt},
        {2, v, true, std::nullopt},
        {2, QStringLiteral("  "), false, std::nullopt},
        {3, v, false, std::nullopt},
        {-1, v, false, std::nullopt},
        {2, QStringLiteral(" 1.2\n"), false, v},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.choice << " '" << c.version.toStdString() << "' " << c.automatic);
        EXPECT_EQ(UpdateCoordinator::versionToDefer(c.choice, c.version, c.automatic), c.expected);
    }
}

TEST(UpdateCoordinator, DeferredVersionIsDroppedOnceTheRunningVersionHasReachedIt)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
        std::optional<QString> current;
        std::optional<QString> expected;
        bool keyKept;
    };
    // Versions compare by number, so a stored 1.2.0 counts as reached when 1.2 is running. Where
    // no comparison is possible, because the running version is unknown or the text is no version
    // number, the entry stays and is still offered. A blank entry gives no version, yet its key is
    // left alone.
    const Case cases[] = {
        {"absent", std::nullopt, QStringLiteral("1.0"), std::nullopt, false},
        {"blank is kept", QStringLiteral("  \n"), QStringLiteral("1.0"), std::nullopt, true},
        {"trimmed newer", QStringLiteral(" 1.2\n"), QStringLiteral("1.0"), QStringLiteral("1.2"),
            true},
        {"equal to running", QStringLiteral("1.2"), QStringLiteral("1.2"), std::nullopt, false},
        {"same number, other spelling", QStringLiteral("1.2.0"), QStringLiteral("1.2"),
            std::nullopt, false},
        // Updated straight past the deferred version: it must not be advertised any more.
        {"older than running", QStringLiteral("1.2"), QStringLiteral("1.3"), std::nullopt, false},
        {"running version unknown", QStringLiteral("1.2"), std::nullopt, QStringLiteral("1.2"),
            true},
        {"not a version number", QStringLiteral("nightly"), QStringLiteral("1.3"),
            QStringLiteral("nightly"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.current);
        if (c.stored)
            h.defaults.setString(key, *c.stored);
        // Reading has a side effect: it removes a version that has been reached. The key must
        // therefore be checked after this call.
        EXPECT_EQ(h.coordinator->deferredUpdateVersion(), c.expected);
        EXPECT_EQ(h.defaults.contains(key), c.keyKept);
    }
}

TEST(UpdateCoordinator, StartsOneUpdaterAndThenChoosesTheFooterAdvice)
{
    Harness h;
    h.defaults.setString(key, QStringLiteral("1.2"));
    h.coordinator->checkForUpdates(); // before the updater exists: nothing to ask
    EXPECT_EQ(h.updatersMade, 0);

    h.coordinator->startUpdater();
    // A second start must neither make another updater nor start the first one again.
    h.coordinator->startUpdater();
    ASSERT_EQ(h.updatersMade, 1);
    EXPECT_EQ(h.updater->startCount, 1);
    EXPECT_EQ(h.coordinator->updaterController(), h.updater);
    // The start itself chose the advice, from the version stored before it and the roll of 0.5.
    EXPECT_EQ(h.footer.current(), StatusFooterAdvice::updateAvailable(QStringLiteral("1.2")));

    h.coordinator->checkForUpdates();
    EXPECT_EQ(h.updater->checkCount, 1);
}

TEST(UpdateCoordinator, FooterShowsATipAboveTheShareOrWithAutomaticDownloads)
{
    for (const auto &[roll, automatic] :
        {std::pair{0.8, false}, std::pair{0.95, false}, std::pair{0.1, true}}) {
        SCOPED_TRACE(testing::Message() << roll << " " << automatic);
        Harness h;
        h.roll = roll;
        h.defaults.setString(key, QStringLiteral("1.2"));
        h.coordinator->startUpdater();
        h.updater->automatic = automatic;
        // This stores 1.2 and has the footer choose again. The argument says no automatic
        // downloads, so in the third case, with a roll of 0.1, only the updater's own setting can
        // bring up the tip.
        h.coordinator->recordUpdateChoice(2, QStringLiteral("1.2"), false);
        EXPECT_NE(h.footer.current().kind, StatusFooterAdvice::Kind::updateAvailable);
    }
}

TEST(UpdateCoordinator, RecordedChoicesStoreOrRemoveTheDeferredVersion)
{
    Harness h;
    h.coordinator->startUpdater();

    h.coordinator->recordUpdateChoice(2, QStringLiteral(" 1.4\n"), false);
    EXPECT_EQ(h.defaults.string(key), QStringLiteral("1.4"));
    EXPECT_EQ(h.footer.current(), StatusFooterAdvice::updateAvailable(QStringLiteral("1.4")));

    for (int choice : {1, 0, 3}) {
        // Stored anew in each round, since the choice before it has removed the key and the
        // removal would otherwise go untested.
        h.defaults.setString(key, QStringLiteral("1.4"));
        h.coordinator->recordUpdateChoice(choice, QStringLiteral("1.4"), false);
        EXPECT_FALSE(h.defaults.contains(key)) << choice;
        EXPECT_NE(h.footer.current().kind, StatusFooterAdvice::Kind::updateAvailable);
    }

    h.defaults.setString(key, QStringLiteral("1.4"));
    // Putting 1.5 off while downloads are automatic also clears the 1.4 stored before; the old
    // entry does not survive a choice that defers nothing.
    h.coordinator->recordUpdateChoice(2, QStringLiteral("1.5"), true);
    EXPECT_FALSE(h.defaults.contains(key));
    h.coordinator->recordUpdateChoice(2, QStringLiteral("   "), false);
    EXPECT_FALSE(h.defaults.contains(key));
}

TEST(UpdateCoordinator, ChoiceReportedOnAnotherThreadIsRecordedOnTheMainThread)
{
    Harness h;
    h.coordinator->startUpdater();
    h.updater->automatic = false;

    std::unique_ptr<QThread> worker(
        QThread::create([&h] { h.updater->reportChoice(2, QStringLiteral(" 2.0 ")); }));
    worker->start();
    // Waiting for the thread does not run the main event loop, so the queued choice cannot have
    // been recorded when the next line looks.
    ASSERT_TRUE(worker->wait(10000));
    EXPECT_FALSE(h.defaults.contains(key)); // only queued so far

    EXPECT_TRUE(QTest::qWaitFor([&] { return h.defaults.contains(key); }, 5000));
    EXPECT_EQ(h.defaults.string(key), QStringLiteral("2.0"));
    // The settings remember which thread wrote last; it must be the main one although the worker
    // made the report.
    EXPECT_EQ(h.defaults.lastWriter, QCoreApplication::instance()->thread());
}

TEST(UpdateCoordinator, ChoiceAfterTheCoordinatorIsGoneIsDropped)
{
    Harness h;
    h.coordinator->startUpdater();
    UpdaterDelegate &recorder = h.coordinator->updateChoiceRecorder();
    FakeUpdater orphan(recorder);
    h.coordinator->recordUpdateChoice(1, QStringLiteral("1.1"), false);
    // Choice 2 would store 1.1 if it were carried out. It is still waiting in the event queue when
    // the coordinator is destroyed below.
    orphan.reportChoice(2, QStringLiteral("1.1"));
    // The coordinator owns this updater, so the borrowed pointer is cleared before its target goes
    // away.
    h.updater = nullptr;
    h.coordinator.reset();
    // Gives the queued choice its chance to run; the key must stay absent even so.
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.defaults.contains(key));
}

TEST(UpdateCommands, CheckForUpdatesItemAsksTheUpdater)
{
    Harness h;
    QObject owner;
    QAction *action = UpdateCommands::makeCheckForUpdatesAction(*h.coordinator, &owner);
    EXPECT_EQ(action->text(), QStringLiteral("Check for Updates…"));
    EXPECT_TRUE(action->shortcut().isEmpty());
    EXPECT_TRUE(action->isEnabled());
    action->trigger(); // before start: nothing happens
    h.coordinator->startUpdater();
    action->trigger();
    // Two triggers but one check, because the first came before there was an updater to ask.
    EXPECT_EQ(h.updater->checkCount, 1);
}

} // namespace
