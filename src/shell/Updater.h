#pragma once

#include <QString>

class Updater;

// What the user answered when an update was offered, as the updater reports it. Values other
// than these three are read as `skip`.
enum class UpdateChoice : int {
    skip = 0,
    install = 1,
    dismiss = 2,
};

// Told what the user chose when an update was offered. May be called on any thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    virtual void updaterDidMakeChoice(Updater &updater, int choice, const QString &displayVersion)
        = 0;
};

// The application's software updater: the only operations the shell relies on.
class Updater {
public:
    virtual ~Updater() = default;

    // Starts the updater; it may look for an update in the background.
    virtual void start() = 0;
    // The user asked to look for an update now; answers are the updater's own.
    virtual void checkForUpdates() = 0;
    // Whether the user lets the updater fetch updates without asking. Safe on any thread.
    virtual bool automaticallyDownloadsUpdates() const = 0;
};
