/*
 * Tests the two schedulers: ManualScheduler, whose time moves only through advance(), and
 * TimerScheduler, which fires from the Qt event loop. The manual one allows exact checks of due
 * times without waiting; the timer one needs events to be processed.
 */
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ManualScheduler, RunsTasksInDueOrderAndSkipsCancelledOnes)
{
    ManualScheduler clock;
    std::vector<int> ran;
    clock.schedule(400ms, nullptr, [&] { ran.push_back(400); });
    const auto cancelled = clock.schedule(100ms, nullptr, [&] { ran.push_back(100); });
    clock.schedule(40ms, nullptr, [&] { ran.push_back(40); });
    clock.cancel(cancelled);

    clock.advance(39ms);
    EXPECT_TRUE(ran.empty());
    // 39 ms plus 1 ms reaches 40 exactly, so a task runs at its due time and not only after it.
    clock.advance(1ms);
    EXPECT_EQ(ran, std::vector<int>({40}));
    // Now at 1040 ms, past both 100 and 400, yet only 400 is added because the other task was
    // cancelled.
    clock.advance(1s);
    EXPECT_EQ(ran, std::vector<int>({40, 400}));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ManualScheduler, TaskScheduledByATaskRunsInTheSameAdvanceWhenDue)
{
    ManualScheduler clock;
    std::vector<Scheduler::TimePoint> at;
    clock.schedule(40ms, nullptr, [&] {
        at.push_back(clock.now());
        // Runs at 80 ms, within the same advance to 100. now() must read the task's own due time,
        // since reading 100 in both tasks would give a difference of 0.
        clock.schedule(40ms, nullptr, [&] { at.push_back(clock.now()); });
    });
    clock.advance(100ms);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 40ms);
}

TEST(ManualScheduler, DestroyedContextDropsItsTasks)
{
    ManualScheduler clock;
    bool ran = false;
    auto *context = new QObject;
    clock.schedule(10ms, context, [&] { ran = true; });
    // The context dies before the task is due; running it anyway could touch a destroyed object.
    delete context;
    clock.advance(20ms);
    EXPECT_FALSE(ran);
}

TEST(TimerScheduler, FiresOnTheEventLoopAndHonoursCancel)
{
    TimerScheduler scheduler;
    bool fired = false;
    bool cancelledFired = false;
    scheduler.schedule(0ms, nullptr, [&] { fired = true; });
    scheduler.cancel(scheduler.schedule(0ms, nullptr, [&] { cancelledFired = true; }));
    QElapsedTimer guard;
    guard.start();
    // Waits in steps of up to 50 ms and gives up after about 5 seconds, so a timer that never
    // fires fails the test rather than hanging it.
    while (!fired && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more pass gives a wrongly kept cancelled task the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
    EXPECT_FALSE(cancelledFired);
}
