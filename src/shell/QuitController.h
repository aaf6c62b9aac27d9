#pragma once

#include <QObject>

#include <functional>

// The three answers to a request to quit.
enum class TerminateReply : int {
    cancel = 0,
    now = 1,
    // The answer comes later through `QuitController::replyToApplicationShouldTerminate`.
    later = 2,
};

// The application's quit path. Every quit, from the menu, the last window closing, a session
// logout or a termination signal, ends here, so that the windows are asked once, saved once,
// and the event loop ends only after that.
class QuitController final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Asks the windows (the coordinator's terminate reply); may show prompts.
        std::function<TerminateReply()> shouldTerminate;
        // Stops the streams and saves the windows still open at quit. Runs once.
        std::function<void()> willTerminate;
        // Ends the event loop with `status`.
        std::function<void(int status)> exit;
    };

    explicit QuitController(Hooks hooks, QObject *parent = nullptr);

    // Asks, then quits, stays, or waits for the later reply. Ignored while a quit is waiting for
    // its reply or already under way.
    void requestTerminate();
    // The later answer to a quit that was answered `later`; nothing when none is waiting.
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    // Quits without asking anyone (termination signals): the windows open at quit are saved,
    // the exit status is 0. Also ends a quit that is waiting for its reply.
    void terminateWithoutPrompts();

    bool isAwaitingReply() const { return awaitingReply; }
    bool isTerminating() const { return terminating; }

signals:
    // The quit is decided; windows closing from now on must not ask anything.
    void terminationStarted();

private:
    void finish();

    Hooks hooks;
    bool awaitingReply = false;
    bool asking = false;
    bool terminating = false;
};
