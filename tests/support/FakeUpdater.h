#pragma once

#include "shell/Updater.h"

#include <atomic>

// An updater that does nothing by itself: tests count its calls and make it report choices.
class FakeUpdater final : public Updater {
public:
    explicit FakeUpdater(UpdaterDelegate &delegate)
        : delegate(delegate)
    {
    }

    void start() override { ++startCount; }
    void checkForUpdates() override { ++checkCount; }
    bool automaticallyDownloadsUpdates() const override { return automatic.load(); }

    // As the update framework would: on whatever thread the test calls it.
    void reportChoice(int choice, const QString &version)
    {
        delegate.updaterDidMakeChoice(*this, choice, version);
    }

    UpdaterDelegate &delegate;
    std::atomic<bool> automatic = false;
    int startCount = 0;
    int checkCount = 0;
};
