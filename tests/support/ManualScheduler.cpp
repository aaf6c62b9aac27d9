/*
 * Tasks wait in an unsorted list, and advancing repeatedly picks the earliest one due, moves the
 * clock to its time and runs it until none is left before the target. The list is searched afresh
 * each round because a task may schedule or cancel others.
 */
#include "ManualScheduler.h"

#include <algorithm>

Scheduler::TaskID ManualScheduler::schedule(
    Duration delay, QObject *context, std::function<void()> task)
{
    const TaskID id = nextID++;
    // A negative delay counts as zero, so no task is due before the present.
    pending.push_back({id, current + std::max(delay, Duration::zero()), QPointer<QObject>(context),
        context != nullptr, std::move(task)});
    return id;
}

void ManualScheduler::cancel(TaskID id)
{
    std::erase_if(pending, [id](const Pending &p) { return p.id == id; });
}

std::optional<Scheduler::Duration> ManualScheduler::nextDelay() const
{
    if (pending.empty())
        return std::nullopt;
    auto earliest = std::min_element(pending.begin(), pending.end(),
        [](const Pending &a, const Pending &b) { return a.due < b.due; });
    return earliest->due - current;
}

void ManualScheduler::advance(Duration by)
{
    const TimePoint target = current + by;
    for (;;) {
        auto next = pending.end();
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->due <= target
                && (next == pending.end() || it->due < next->due
                    || (it->due == next->due && it->id < next->id)))
                next = it;
        }
        if (next == pending.end())
            break;
        // The task leaves the list before it runs, since scheduling from inside it may reallocate
        // the vector and invalidate `next`.
        Pending task = std::move(*next);
        pending.erase(next);
        current = std::max(current, task.due);
        // A task whose context was destroyed is dropped, though the clock has already moved to its
        // due time.
        if (task.hasContext && task.context.isNull())
            continue;
        task.task();
    }
    current = target;
}
