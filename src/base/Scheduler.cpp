/*
 * Holds each pending task as a single-shot timer in a map keyed by ID. Firing and cancelling both
 * remove the entry, so whichever comes first settles the task and the other finds nothing to do.
 */
#include "base/Scheduler.h"

#include <QTimer>

TimerScheduler::TimerScheduler(QObject *parent)
    : QObject(parent)
{
}

TimerScheduler::~TimerScheduler()
{
    for (auto &[id, timer] : timers)
        delete timer;
}

Scheduler::TaskID TimerScheduler::schedule(
    Duration delay, QObject *context, std::function<void()> task)
{
    const TaskID id = nextID++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QObject> guard(context);
    // A null QPointer can mean a destroyed context or none given; this flag keeps tasks scheduled
    // without a context running.
    const bool hasContext = context != nullptr;
    connect(timer, &QTimer::timeout, this, [this, id, guard, hasContext, task = std::move(task)] {
        auto found = timers.find(id);
        if (found == timers.end())
            return;
        // Deferred deletion, because this runs inside the timer's own signal. The entry goes
        // before the task runs, so a task that cancels its own ID does nothing.
        found->second->deleteLater();
        timers.erase(found);
        if (hasContext && guard.isNull())
            return;
        task();
    });
    timers.emplace(id, timer);
    // Rounding up keeps the interval from falling short of the delay: 1200 microseconds become 2
    // ms, and a negative delay becomes 0.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero()));
    timer->start(ms);
    return id;
}

void TimerScheduler::cancel(TaskID id)
{
    auto found = timers.find(id);
    if (found == timers.end())
        return;
    found->second->stop();
    found->second->deleteLater();
    timers.erase(found);
}

Scheduler::TimePoint TimerScheduler::now() const
{
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}
