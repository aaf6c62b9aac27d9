/*
 * Each start is recorded, then opens a sink and stream pair and makes that sink the current run,
 * unless an unfinished one already holds the shared slot. Stopping, ending by itself and losing
 * the consumer each empty that slot, which frees it for the next start.
 */
#include "support/FakeLogStreamer.h"

std::unique_ptr<LogLineStream> FakeLogStreamer::hostStream(
    LogStreamLevel level, const std::optional<QString> &predicate)
{
    hostCalls.append({level, predicate});
    return begin();
}

std::unique_ptr<LogLineStream> FakeLogStreamer::processStream(
    const QString &executable, const QStringList &arguments)
{
    processCalls.append({executable, arguments});
    return begin();
}

std::unique_ptr<LogLineStream> FakeLogStreamer::begin()
{
    auto [stream, sink] = LogLineSink::create();
    if (*running && !(*running)->isFinished()) {
        sink->finish();
        return std::move(stream);
    }
    *running = sink;
    // Both captures are weak, so the callback keeps neither the slot nor the sink alive. The
    // comparison stops an old stream's end from clearing a newer run.
    sink->onTermination([slot = std::weak_ptr(running), sink = std::weak_ptr(sink)] {
        // The consumer going away stops the stream, as it stops the real child.
        auto current = slot.lock();
        if (current && *current && *current == sink.lock())
            current->reset();
    });
    if (failLaunchWith)
        terminate(std::unexpected(*failLaunchWith));
    return std::move(stream);
}

void FakeLogStreamer::stop()
{
    ++stops;
    // The slot is emptied before the sink finishes, so a termination callback that runs meanwhile
    // finds nothing to reset.
    if (auto sink = std::exchange(*running, nullptr))
        sink->finish();
}

void FakeLogStreamer::terminate(const LogStreamResult &result)
{
    if (auto sink = std::exchange(*running, nullptr))
        sink->finish();
    if (installedHandler)
        installedHandler(result);
}
