#pragma once

#include <QCoreApplication>
#include <QThread>

#include <type_traits>
#include <utility>

namespace MainThread {

inline bool isCurrent()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs `work` on the main thread and gives its result: directly when called there, otherwise
// as a queued call that the calling thread waits for without a time-out (the main thread is
// free to run it, since nothing on it ever waits for another thread). `fallback` is the answer
// when the call cannot be queued at all (no application object).
template <typename Work, typename Result = std::invoke_result_t<Work>>
    requires(!std::is_void_v<Result>)
Result runBlocking(Work &&work, Result fallback)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return fallback;
    if (QThread::currentThread() == app->thread())
        return std::forward<Work>(work)();
    Result result = std::move(fallback);
    QMetaObject::invokeMethod(
        app, [&result, &work] { result = std::forward<Work>(work)(); },
        Qt::BlockingQueuedConnection);
    return result;
}

template <typename Work>
    requires std::is_void_v<std::invoke_result_t<Work>>
void runBlocking(Work &&work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        std::forward<Work>(work)();
        return;
    }
    QMetaObject::invokeMethod(
        app, [&work] { std::forward<Work>(work)(); }, Qt::BlockingQueuedConnection);
}

} // namespace MainThread
