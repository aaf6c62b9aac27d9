/*
 * Checks handing work from another thread to the main thread, and reading the launch environment.
 * MainThread::runBlocking makes its caller wait while the main event loop runs the work, so the
 * test keeps that loop turning. LaunchEnvironment::from works on a given QProcessEnvironment,
 * which lets the test avoid the real one.
 */
#include "shell/LaunchEnvironment.h"
#include "shell/MainThread.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(MainThread, WorkFromAnotherThreadRunsOnTheMainThreadAndAnswersTheCaller)
{
    QThread *const mainThread = QCoreApplication::instance()->thread();
    EXPECT_EQ(MainThread::runBlocking([] { return 7; }, 1), 7); // on the main thread: directly

    std::atomic<bool> done = false;
    int answer = 0;
    QThread *ranOn = nullptr;
    QThread *voidRanOn = nullptr;
    std::unique_ptr<QThread> caller(QThread::create([&] {
        answer = MainThread::runBlocking(
            [&] {
                ranOn = QThread::currentThread();
                return 2;
            },
            1);
        MainThread::runBlocking([&] { voidRanOn = QThread::currentThread(); });
        done = true;
    }));
    // Waiting with qWaitFor first is essential: calling wait() at once would stop the event loop
    // that the caller depends on, and both threads would hang.
    caller->start();
    // The caller waits until the main thread's event loop has run its work.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    caller->wait();
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(voidRanOn, mainThread);
}

TEST(LaunchEnvironment, UnitTestHostIsThereWhenItsVariableIsWhateverItsValue)
{
    struct Case {
        std::optional<QString> value;
        bool expected;
    };
    // Presence alone decides: an absent variable gives false, and one set to an empty value gives
    // true.
    for (const Case &c : {Case{std::nullopt, false}, Case{QString(""), true},
             Case{QString("/tmp/config.xctestconfiguration"), true}}) {
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/bin");
        if (c.value)
            environment.insert(LaunchEnvironment::unitTestHostVariable, *c.value);
        EXPECT_EQ(LaunchEnvironment::from(environment).isRunningUnitTests, c.expected)
            << c.value.value_or("<absent>").toStdString();
    }
    EXPECT_FALSE(LaunchEnvironment::from(QProcessEnvironment()).isRunningUnitTests);
}

} // namespace
