#pragma once

#include "base/Scheduler.h"

#include <vector>

// A scheduler whose clock moves only when a test advances it. Tasks run in order of their due
// time (ties in the order they were scheduled), including tasks scheduled by tasks that run
// during the same advance.
class ManualScheduler final : public Scheduler {
public:
    TaskID schedule(Duration delay, QObject *context, std::function<void()> task) override;
    void cancel(TaskID id) override;
    TimePoint now() const override { return current; }

    // Moves the clock forward by `by`, running every task that falls due on the way.
    void advance(Duration by);
    // Runs every task due now without moving the clock.
    void runDue() { advance(Duration::zero()); }
    // Tasks scheduled and neither run nor cancelled.
    std::size_t pendingCount() const { return pending.size(); }
    // Delay from now until the earliest pending task, or nothing when none is pending.
    std::optional<Duration> nextDelay() const;

private:
    struct Pending {
        TaskID id;
        TimePoint due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> task;
    };
    std::vector<Pending> pending;
    TimePoint current{};
    TaskID nextID = 1;
};
