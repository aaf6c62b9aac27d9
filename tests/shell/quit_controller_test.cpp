/*
 * Drives QuitController through hooks that log "ask", "save" and "exit", so the order of the log
 * shows the path a quit took. A request asks first; the reply now saves and exits, cancel returns
 * to normal, and later leaves the request open until replyToApplicationShouldTerminate settles it.
 * A termination signal skips the question and goes straight to saving and exiting.
 */
#include "shell/QuitController.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// The hooks capture this, so a harness must stay where it was built. The controller is declared
// last, so the members its hooks use exist before it and outlive it.
struct QuitHarness {
    std::deque<TerminateReply> replies;
    std::vector<QString> events;
    std::function<void()> duringPrompt;
    QuitController controller{QuitController::Hooks{
        [this] {
            events.emplace_back("ask");
            // Runs after "ask" is logged and before the reply is chosen, which imitates events
            // that arrive while the prompt is still on screen.
            if (duringPrompt)
                duringPrompt();
            // An empty queue answers now, so a case that asks more often than planned shows up as
            // an extra "ask" followed by "save" and "exit 0".
            const TerminateReply reply = replies.empty() ? TerminateReply::now : replies.front();
            if (!replies.empty())
                replies.pop_front();
            return reply;
        },
        [this] { events.emplace_back("save"); },
        [this](int status) { events.emplace_back(QStringLiteral("exit %1").arg(status)); },
    }};
};

TEST(QuitController, EachReplyQuitsStaysOrWaits)
{
    struct Case {
        const char *name;
        std::vector<TerminateReply> replies;
        std::function<void(QuitController &)> then;
        std::vector<QString> expected;
    };
    const auto quitAgain = [](QuitController &c) { c.requestTerminate(); };
    const Case cases[] = {
        {"now", {TerminateReply::now}, {}, {"ask", "save", "exit 0"}},
        {"cancel, then asked again", {TerminateReply::cancel, TerminateReply::now}, quitAgain,
            {"ask", "ask", "save", "exit 0"}},
        {"later, then yes", {TerminateReply::later},
            [](QuitController &c) { c.replyToApplicationShouldTerminate(true); },
            {"ask", "save", "exit 0"}},
        {"later, then no, then asked again", {TerminateReply::later, TerminateReply::cancel},
            [](QuitController &c) {
                // A refusal clears the pending state, so the next request asks again; the second
                // queued reply is cancel, which ends the log at two asks.
                c.replyToApplicationShouldTerminate(false);
                c.requestTerminate();
            },
            {"ask", "ask"}},
        // While the answer is pending, another Quit asks nobody.
        {"later, quit again", {TerminateReply::later}, quitAgain, {"ask"}},
        {"later, then a termination signal", {TerminateReply::later},
            [](QuitController &c) { c.terminateWithoutPrompts(); }, {"ask", "save", "exit 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QuitHarness h;
        h.replies.assign(c.replies.begin(), c.replies.end());
        h.controller.requestTerminate();
        if (c.then)
            c.then(h.controller);
        EXPECT_EQ(h.events, c.expected);
    }
}

TEST(QuitController, TerminationSignalSavesWithoutAskingAndOnlyOnce)
{
    QuitHarness h;
    QSignalSpy started(&h.controller, &QuitController::terminationStarted);
    h.controller.terminateWithoutPrompts();
    // Once termination has begun the three further calls do nothing, whatever their kind, so the
    // state is saved once and the signal is emitted once.
    h.controller.terminateWithoutPrompts();
    h.controller.requestTerminate();
    h.controller.replyToApplicationShouldTerminate(true);
    EXPECT_EQ(h.events, (std::vector<QString>{"save", "exit 0"}));
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(h.controller.isTerminating());
}

TEST(QuitController, RequestsDuringAPromptAreNotAskedTwice)
{
    QuitHarness h;
    h.replies = {TerminateReply::cancel};
    // The nested request must return without asking; if it asked, this callback would run again
    // and recurse without end.
    h.duringPrompt = [&] { h.controller.requestTerminate(); };
    h.controller.requestTerminate();
    EXPECT_EQ(h.events, std::vector<QString>{"ask"});

    // A signal while the prompt is up ends the application; the prompt's late answer is moot.
    QuitHarness signalled;
    signalled.replies = {TerminateReply::cancel};
    signalled.duringPrompt = [&] { signalled.controller.terminateWithoutPrompts(); };
    signalled.controller.requestTerminate();
    // The nested signal logs "save" and "exit 0" while the outer call is still waiting. The cancel
    // that the prompt then returns adds nothing and does not undo the termination.
    EXPECT_EQ(signalled.events, (std::vector<QString>{"ask", "save", "exit 0"}));
}

} // namespace
