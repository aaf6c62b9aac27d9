#include "support/FakeLogStreamer.h"

std::unique_ptr<LogLineStream> FakeLogStreamer::hostStream(LogStreamLevel level,
                                                           const std::optional<QString> &predicate)
{
    return begin({true, level, predicate, {}, {}});
}

std::unique_ptr<LogLineStream> FakeLogStreamer::processStream(const QString &executable,
                                                              const QStringList &arguments)
{
    return begin({false, LogStreamLevel::Debug, std::nullopt, executable, arguments});
}

std::unique_ptr<LogLineStream> FakeLogStreamer::begin(Start start)
{
    starts.append(std::move(start));
    auto [stream, sink] = LogLineSink::create();
    if (*running && !(*running)->isFinished()) {
        sink->finish();
        return std::move(stream);
    }
    *running = sink;
    sink->onTermination([slot = std::weak_ptr(running), sink = std::weak_ptr(sink)] {
        // The consumer going away stops the stream, as it stops the real child.
        auto current = slot.lock();
        if (current && *current && *current == sink.lock())
            current->reset();
    });
    return std::move(stream);
}

void FakeLogStreamer::stop()
{
    ++stopCount;
    if (auto sink = std::exchange(*running, nullptr))
        sink->finish();
}

void FakeLogStreamer::emitLines(const LogLines &lines)
{
    if (*running)
        (*running)->yield(lines);
}

void FakeLogStreamer::end(const LogStreamResult &result)
{
    auto sink = std::exchange(*running, nullptr);
    if (!sink)
        return;
    sink->finish();
    if (handler)
        handler(result);
}
