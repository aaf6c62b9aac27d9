/*
 * Runs a live log child on the I/O thread for an object on the main thread. `start` registers a
 * launch under a new generation and posts a `StreamLaunchWorker`, which owns the process and
 * yields its lines to the sink. A launch is closed either by `LogStreamCore::stop` or by the
 * worker through `retire`; whichever comes first moves the generation on, and the other then finds
 * its number stale. The core's mutex guards this shared state.
 */
#include "sources/LogStreamProcess.h"

#include "base/Scheduler.h"
#include "sources/ChildProcess.h"
#include "sources/PostTarget.h"
#include "sources/StreamIOThread.h"
#include "sources/Utf8Chunks.h"

#include <QProcess>
#include <mutex>

namespace {

// What the main thread and the I/O thread share about one launch.
struct LaunchHandle {
    // This and `sink` are set in `start` before the worker is posted and do not change afterwards,
    // so the worker reads them without the lock.
    quint64 generation = 0;
    std::shared_ptr<LogLineSink> sink;
    // The worker serving the launch on the I/O thread, once it exists.
    PostTargetPtr worker = std::make_shared<PostTarget>();
};

} // namespace

// `mutex` guards the generation, the running launch, the handler and the scheduler.
// `LogStreamProcess` owns the core; workers and termination callbacks hold it weakly, so they
// cannot prolong its life beyond a call.
struct LogStreamCore {
    mutable std::mutex mutex;
    quint64 generation = 0;
    std::shared_ptr<LaunchHandle> running;
    LogStreamProcess::TerminationHandler handler;
    Scheduler *scheduler = nullptr;
    // The owning LogStreamProcess, on whose thread the handler runs.
    PostTargetPtr owner = std::make_shared<PostTarget>();

    void stop(quint64 stopped);

    // Ends the launch of `launch` if it is still current: returns the handler to call, or
    // nothing when the launch had already been stopped or replaced.
    std::optional<LogStreamProcess::TerminationHandler> retire(const LaunchHandle &launch)
    {
        // Comparing and advancing under one lock lets just one side close a launch. If launch 5
        // ends as it is stopped, the first to lock moves the number to 6 and the second does
        // nothing. An empty handler is still returned, so it differs from a stale launch.
        std::lock_guard guard(mutex);
        if (generation != launch.generation)
            return std::nullopt;
        ++generation;
        running.reset();
        return handler;
    }

    void report(LogStreamProcess::TerminationHandler handler, LogStreamResult result)
    {
        if (!handler)
            return;
        owner->post([handler = std::move(handler), result = std::move(result)](
                        QObject *) { handler(result); });
    }
};

namespace {

// Serves one launch on the I/O thread: owns the child, cuts its output into lines and reports
// its end.
class StreamLaunchWorker final : public QObject {
public:
    StreamLaunchWorker(
        std::weak_ptr<LogStreamCore> core, std::shared_ptr<LaunchHandle> launch, QObject *root)
        : QObject(root)
        , core(std::move(core))
        , launch(std::move(launch))
    {
        this->launch->worker->set(this);
    }
    // The delayed kill keeps its own pointer to this target and may post after the worker is gone.
    ~StreamLaunchWorker() override { launch->worker->clear(); }

    void run(const QString &executable, const QStringList &arguments)
    {
        if (!isCurrent()) {
            // Stopped before it started: the child is never launched.
            deleteLater();
            return;
        }
        // QProcess would find out only in the child, as a failed exec; a runner that starts the
        // log tool in turn would report it as the tool's exit, not as a launch failure.
        if (const auto tooLong = argumentsTooLongReason(executable, arguments)) {
            failLaunch(*tooLong);
            return;
        }
        prepareChildProcess(process);
        connect(
            &process, &QProcess::readyReadStandardOutput, this, &StreamLaunchWorker::readOutput);
        connect(&process, &QProcess::readyReadStandardError, this,
            [this] { appendErrorBytes(errorBytes, process.readAllStandardError()); });
        connect(&process, &QProcess::finished, this, &StreamLaunchWorker::childEnded);
        connect(&process, &QProcess::errorOccurred, this, &StreamLaunchWorker::childError);
        process.start(executable, arguments, QIODevice::ReadOnly);
    }

    void terminateChild()
    {
        // The child may have ended before the posted request gets here.
        if (process.state() != QProcess::NotRunning)
            process.terminate();
    }
    void killChild()
    {
        if (process.state() != QProcess::NotRunning)
            process.kill();
    }

private:
    // Also false once the owner is destroyed. The answer can be outdated as soon as the lock is
    // released, but a stop finishes the sink, which then drops late lines.
    bool isCurrent() const
    {
        auto shared = core.lock();
        if (!shared)
            return false;
        std::lock_guard guard(shared->mutex);
        return shared->generation == launch->generation;
    }

    // Gives one batch per chunk. Empty lines are passed on: "a\n\nb" yields "a" and "", while "b"
    // waits in `pending` for its line feed.
    void readOutput()
    {
        const QByteArray chunk = process.readAllStandardOutput();
        if (chunk.isEmpty())
            return;
        const QByteArray text = decodeUTF8Chunk(chunk, carry);
        LogLines lines;
        qsizetype start = 0;
        for (qsizetype newline; (newline = text.indexOf('\n', start)) >= 0; start = newline + 1) {
            if (pending.isEmpty()) {
                lines.append(text.sliced(start, newline - start));
            } else {
                pending.append(text.constData() + start, newline - start);
                lines.append(pending);
                pending.clear();
            }
        }
        pending.append(text.constData() + start, text.size() - start);
        if (!lines.isEmpty() && isCurrent())
            launch->sink->yield(std::move(lines));
    }

    void childEnded()
    {
        // Output and error text written just before the end are read before the end counts.
        readOutput();
        appendErrorBytes(errorBytes, process.readAllStandardError());
        // Deletion waits for the event loop, so the members stay usable below and each early
        // return is covered.
        deleteLater();
        auto shared = core.lock();
        if (!shared)
            return;
        // Must come after `readOutput`, which drops its lines once the generation has moved on. A
        // stopped launch returns here, before its unfinished last line is yielded.
        auto handler = shared->retire(*launch);
        if (!handler)
            return;
        if (!pending.isEmpty())
            launch->sink->yield({pending});
        launch->sink->finish();
        const ChildExit exit = childExit(process);
        if (exit.succeeded())
            shared->report(*handler, {});
        else
            shared->report(*handler,
                std::unexpected(
                    LogStreamError::processExited(exit.status, trimmedErrorText(errorBytes))));
    }

    void childError(QProcess::ProcessError error)
    {
        // QProcess emits no `finished` for a failed start, so this case is handled here. A crash
        // emits both signals and is left to `childEnded`.
        if (error == QProcess::FailedToStart)
            failLaunch(process.errorString());
    }

    void failLaunch(const QString &reason)
    {
        deleteLater();
        // Finishing comes before the check for a stale launch, so the consumer sees an end in
        // either case; after a stop this does nothing more.
        launch->sink->finish();
        auto shared = core.lock();
        if (!shared)
            return;
        if (auto handler = shared->retire(*launch))
            shared->report(*handler, std::unexpected(LogStreamError::launchFailed(reason)));
    }

    std::weak_ptr<LogStreamCore> core;
    std::shared_ptr<LaunchHandle> launch;
    QProcess process;
    QByteArray pending;
    QByteArray carry;
    QByteArray errorBytes;
};

} // namespace

// State changes under the lock, while the sink and the worker are called after it is released. The
// sink's termination callback calls back in here with the same number, finds it outdated and
// returns.
void LogStreamCore::stop(quint64 stopped)
{
    std::shared_ptr<LaunchHandle> launch;
    Scheduler *timer = nullptr;
    {
        std::lock_guard guard(mutex);
        if (stopped != generation)
            return;
        ++generation;
        launch = std::move(running);
        running.reset();
        timer = scheduler;
    }
    // The number also matches when nothing runs, as when an idle object is destroyed; then just
    // the generation moves on.
    if (!launch)
        return;
    launch->sink->finish();
    launch->worker->post(
        [](QObject *worker) { static_cast<StreamLaunchWorker *>(worker)->terminateChild(); });
    const auto kill = [target = launch->worker] {
        target->post(
            [](QObject *worker) { static_cast<StreamLaunchWorker *>(worker)->killChild(); });
    };
    if (timer)
        timer->schedule(LogStreamProcess::killDelay, nullptr, kill);
}

LogStreamProcess::LogStreamProcess(Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , core(std::make_shared<LogStreamCore>())
{
    core->scheduler = &scheduler;
    core->owner->set(this);
}

LogStreamProcess::~LogStreamProcess()
{
    // Stopping comes first because it needs the scheduler for the delayed kill. A worker may hold
    // the core a little longer, so the pointer is cleared afterwards. The guard is released before
    // the `core` member is destroyed.
    core->stop(generation());
    core->owner->clear();
    std::lock_guard guard(core->mutex);
    core->scheduler = nullptr;
}

void LogStreamProcess::start(const std::shared_ptr<LogLineSink> &sink, const QString &executable,
    const QStringList &arguments)
{
    auto launch = std::make_shared<LaunchHandle>();
    {
        std::lock_guard guard(core->mutex);
        // A refused sink gets no termination callback, so its end cannot stop the child that is
        // running.
        if (core->running) {
            sink->finish();
            return;
        }
        // The first launch gets 1, a stop moves the number to 2, and the next launch gets 3.
        launch->generation = ++core->generation;
        launch->sink = sink;
        core->running = launch;
    }
    // Set before the worker is posted, since a launch that fails could end the stream at once.
    // Passing the generation keeps the late end of an old stream from stopping a newer launch.
    sink->onTermination([weak = std::weak_ptr(core), generation = launch->generation] {
        if (auto shared = weak.lock())
            shared->stop(generation);
    });
    // The worker is created inside the posted call so that its QProcess belongs to the I/O thread.
    StreamIOThread::post(
        [weak = std::weak_ptr(core), launch, executable, arguments](QObject *root) {
            (new StreamLaunchWorker(weak, launch, root))->run(executable, arguments);
        });
}

void LogStreamProcess::stop(quint64 generation)
{
    core->stop(generation);
}

quint64 LogStreamProcess::generation() const
{
    std::lock_guard guard(core->mutex);
    return core->generation;
}

// Can turn false before the termination handler runs, because the I/O thread retires the launch
// first and then posts the call.
bool LogStreamProcess::isRunning() const
{
    std::lock_guard guard(core->mutex);
    return core->running != nullptr;
}

// The handler is read when a launch retires, so a change also applies to the child already
// running.
void LogStreamProcess::setTerminationHandler(TerminationHandler handler)
{
    std::lock_guard guard(core->mutex);
    core->handler = std::move(handler);
}
