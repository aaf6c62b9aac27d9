#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <map>

// Delayed work on the thread that owns the scheduler. The application uses precise QTimers;
// tests substitute a manual clock so that timing behaviour is checked without waiting.
class Scheduler {
public:
    using Duration = std::chrono::microseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
    using TaskID = quint64;

    virtual ~Scheduler() = default;

    // Runs `task` once, `delay` from now, unless it is cancelled first or `context` has been
    // destroyed by then. Returns an ID that is never 0 and never reused.
    virtual TaskID schedule(Duration delay, QObject *context, std::function<void()> task) = 0;
    // Cancelling an unknown, finished or already cancelled task does nothing.
    virtual void cancel(TaskID id) = 0;
    virtual TimePoint now() const = 0;
};

// The application's scheduler: one single-shot precise timer per task.
class TimerScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit TimerScheduler(QObject *parent = nullptr);
    ~TimerScheduler() override;

    TaskID schedule(Duration delay, QObject *context, std::function<void()> task) override;
    void cancel(TaskID id) override;
    TimePoint now() const override;

private:
    std::map<TaskID, class QTimer *> timers;
    TaskID nextID = 1;
};
