/*
 * Turns requests for a live log into runs of a single reused process object. Each start creates a
 * connected stream and sink: the process gets the sink, the caller owns the stream. Host streams
 * differ only in having their program and arguments chosen here.
 */
#include "sources/UnifiedLogStreamer.h"

#include "filter/PredicateText.h"
#include "sources/ToolPaths.h"

bool streamingDisabledByEnvironment()
{
    return qgetenv("QUILLMERE_DISABLE_STREAMING") == "1";
}

QStringList LogStreamProcess::streamArguments(
    LogStreamLevel level, const std::optional<QString> &predicate)
{
    QStringList arguments{QStringLiteral("stream"), QStringLiteral("--style"),
        QStringLiteral("ndjson"), QStringLiteral("--level"), rawValue(level),
        QStringLiteral("--source")};
    // A predicate that is absent or not meaningful adds no option at all.
    if (predicate && isMeaningfulPredicate(*predicate))
        arguments << QStringLiteral("--predicate") << *predicate;
    return arguments;
}

UnifiedLogStreamer::UnifiedLogStreamer(Scheduler &scheduler)
    : streamProcess(scheduler)
{
}

std::unique_ptr<LogLineStream> UnifiedLogStreamer::hostStream(
    LogStreamLevel level, const std::optional<QString> &predicate)
{
    return processStream(ToolPaths::logTool(), LogStreamProcess::streamArguments(level, predicate));
}

std::unique_ptr<LogLineStream> UnifiedLogStreamer::processStream(
    const QString &executable, const QStringList &arguments)
{
    auto [stream, sink] = LogLineSink::create();
    streamProcess.start(sink, executable, arguments);
    // The explicit move is needed because a structured binding is not moved implicitly on return.
    return std::move(stream);
}

void UnifiedLogStreamer::stop()
{
    // The generation is read at the time of the call, so the stop names the run that is current
    // then.
    streamProcess.stop(streamProcess.generation());
}

void UnifiedLogStreamer::setTerminationHandler(TerminationHandler handler)
{
    streamProcess.setTerminationHandler(std::move(handler));
}
