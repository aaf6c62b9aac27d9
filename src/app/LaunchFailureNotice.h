#pragma once

#include <QString>

#include <functional>
#include <optional>

class SingleInstanceGuard;

// How a launch that cannot go on says why before the application exits: always on standard
// error, and in a message box when the application has a desktop to show it on, since a user
// who started it from the desktop never sees standard error. Both are replaceable, so that tests
// neither block on a modal box nor write to the terminal.
struct LaunchFailureNotice {
    static inline const QString title = QStringLiteral("Quillmere cannot start");

    std::function<void(const QString &message)> writeError;
    // Modal: returns once the user has dismissed the box. None: no box is shown.
    std::function<void(const QString &title, const QString &message)> showMessage;

    // Standard error, and a message box unless Qt draws to no screen (the offscreen and minimal
    // platforms of scripts and tests).
    static LaunchFailureNotice forThisProcess();

    void report(const QString &message) const;
};

// Takes this store for this process or hands over to the instance that has it. Nothing when the
// launch goes on; otherwise the exit status, after a failure has been reported through `notice`.
std::optional<int> claimStoreOrExit(SingleInstanceGuard &guard, const LaunchFailureNotice &notice);
