/*
 * Runs a quit as a small state machine: a request asks through a hook, and the answer ends the
 * application, leaves it running or parks the quit until a reply arrives. All ways of quitting
 * meet in finish(), which runs its steps once, in a fixed order.
 */
#include "shell/QuitController.h"

QuitController::QuitController(Hooks hooks, QObject *parent)
    : QObject(parent)
    , hooks(std::move(hooks))
{
}

void QuitController::requestTerminate()
{
    // `asking` covers a second request from inside the first one's prompt (its nested loop).
    if (terminating || awaitingReply || asking)
        return;
    asking = true;
    const TerminateReply reply
        = hooks.shouldTerminate ? hooks.shouldTerminate() : TerminateReply::now;
    asking = false;
    if (terminating)
        return; // a termination signal arrived while the prompt was up
    switch (reply) {
    case TerminateReply::now:
        finish();
        return;
    case TerminateReply::later:
        awaitingReply = true;
        return;
    case TerminateReply::cancel:
        return;
    }
}

void QuitController::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (!awaitingReply || terminating)
        return;
    // Cleared first, so a second reply to the same quit is ignored.
    awaitingReply = false;
    if (shouldTerminate)
        finish();
}

void QuitController::terminateWithoutPrompts()
{
    awaitingReply = false;
    finish();
}

void QuitController::finish()
{
    if (terminating)
        return;
    // Set before the signal and the hooks, so a quit requested from inside one of them returns
    // early instead of saving twice.
    terminating = true;
    emit terminationStarted();
    if (hooks.willTerminate)
        hooks.willTerminate();
    if (hooks.exit)
        hooks.exit(0);
}
