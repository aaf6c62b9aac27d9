/*
 * Raises real signals in the test process and checks that they turn into Qt signals instead of
 * ending it. Installing replaces the process-wide handlers, the event loop later emits the
 * request, and destroying the installed object puts the earlier handlers back. Only one such
 * object may exist at a time, so each test must release its own.
 */
#include "shell/TerminationSignals.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Changed inside a signal handler, where a plain int would not be allowed.
std::atomic<int> earlierHandlerCalls = 0;
extern "C" void earlierHandler(int)
{
    ++earlierHandlerCalls;
}

TEST(TerminationSignals, EachSignalBecomesATerminateRequestOnTheMainThread)
{
    auto installed = TerminationSignals::install();
    ASSERT_TRUE(installed.has_value()) << installed.error().message.toStdString();
    std::unique_ptr<TerminationSignals> forwarder(*installed);
    QSignalSpy requested(forwarder.get(), &TerminationSignals::terminateRequested);

    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        ASSERT_EQ(std::raise(signalNumber), 0);
        // The handler only wrote to the pipe; the request comes from the event loop.
        EXPECT_EQ(requested.count(), 0);
        ASSERT_TRUE(requested.wait(5000));
        ASSERT_EQ(requested.count(), 1);
        // Taking the entry out empties the spy, so the next signal starts again from a count of
        // zero.
        EXPECT_EQ(requested.takeFirst().at(0).toInt(), signalNumber);
    }
}

TEST(TerminationSignals, OneInstallAtATimeAndTheEarlierHandlersComeBack)
{
    struct sigaction earlier{};
    earlier.sa_handler = earlierHandler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction original{};
    ASSERT_EQ(sigaction(SIGHUP, &earlier, &original), 0);

    {
        auto first = TerminationSignals::install();
        ASSERT_TRUE(first.has_value());
        std::unique_ptr<TerminationSignals> owner(*first);
        EXPECT_FALSE(TerminationSignals::install().has_value());
        std::raise(SIGHUP);
        EXPECT_EQ(earlierHandlerCalls.load(), 0);
    }
    // The owner went out of scope above, so this signal must reach the earlier handler again.
    std::raise(SIGHUP);
    EXPECT_EQ(earlierHandlerCalls.load(), 1);
    sigaction(SIGHUP, &original, nullptr);

    auto again = TerminationSignals::install();
    ASSERT_TRUE(again.has_value());
    delete *again;
}

} // namespace
