/*
 * Builds command lines for the log tool's `show` and drives the runs that fill one archive page.
 * `readEvents` moves the read to the sources thread pool, where `readPage` picks the side of the
 * anchor to read and `runWidening` repeats the run with wider time bounds, one run at a time.
 * Cancellation reaches the pool through two atomic flags, and the result is posted back to the
 * caller's context.
 */
#include "sources/LogShowArchiveReader.h"

#include "base/Scheduler.h"
#include "sources/PostTarget.h"
#include "sources/SourcesThreadPool.h"
#include "sources/ToolPaths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThreadPool>

namespace {

const QString falsePredicate = QStringLiteral("FALSEPREDICATE");
const QString truePredicate = QStringLiteral("TRUEPREDICATE");

// With a limit of 100 and runs that give 12, 40 and 100 entries, the third page is returned and no
// wider run starts. The pass after the last span has no time bound, so its page is returned
// however short it is. A failed run ends the read at once.
LogArchivePageResult runWidening(const QString &archivePath, const LogArchiveQuery &query,
    const LogShowArchiveReader::Runner &run, const std::function<bool()> &cancelled)
{
    std::optional<qint64> span;
    for (size_t step = 0; step <= LogShowArchiveReader::spans.size(); ++step) {
        if (cancelled())
            return std::unexpected(LogArchiveReadError::cancellation());
        const bool last = step == LogShowArchiveReader::spans.size();
        span = last ? std::nullopt : std::optional(LogShowArchiveReader::spans[step]);
        auto page = run(LogShowArchiveReader::showArguments(archivePath, query, span), query);
        if (!page)
            return page;
        // Each run covers the time of the earlier ones, so only the last run's entries count.
        if (page->size() >= query.limit || last)
            return page;
    }
    return QList<LogEventPtr>();
}

class ShowReadTask final : public LogArchiveReadTask {
public:
    explicit ShowReadTask(Scheduler &scheduler)
        : scheduler(&scheduler)
    {
    }

    void cancel() override
    {
        // The exchange lets just the first cancel schedule a kill. The scheduled call holds the
        // control, not the task, so the flag stays valid if the task is gone by then.
        if (finished || control->cancelled.exchange(true))
            return;
        scheduler->schedule(LogShowArchiveReader::killDelay, nullptr,
            [control = control] { control->kill = true; });
    }

    std::shared_ptr<LogShowRunControl> control = std::make_shared<LogShowRunControl>();
    // Set on the caller's thread once the result is in.
    bool finished = false;

private:
    Scheduler *scheduler;
};

} // namespace

LogShowArchiveReader::LogShowArchiveReader(Scheduler &scheduler)
    : scheduler(scheduler)
{
}

QString LogShowArchiveReader::dateArgument(LogArchiveTime time)
{
    // Rounds to the earlier second also before 1970: half a second before the epoch becomes -1,
    // where a plain cast would give 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The largest unit that fits is used alone: 300 gives "5m", 14400 "4h", 604800 "7d", and 90000 is
// cut to "1d". Under a minute it is still "1m".
QString LogShowArchiveReader::durationArgument(qint64 seconds)
{
    if (seconds >= 86400)
        return QString::number(seconds / 86400) + u'd';
    if (seconds >= 3600)
        return QString::number(seconds / 3600) + u'h';
    return QString::number(std::max<qint64>(seconds / 60, 1)) + u'm';
}

QStringList LogShowArchiveReader::showArguments(
    const QString &archivePath, const LogArchiveQuery &query, std::optional<qint64> spanSeconds)
{
    QStringList arguments{QStringLiteral("show"), QStringLiteral("--archive"), archivePath,
        QStringLiteral("--style"), QStringLiteral("ndjson")};
    switch (query.level) {
    case LogStreamLevel::Info:
        arguments << QStringLiteral("--info");
        break;
    case LogStreamLevel::Debug:
        arguments << QStringLiteral("--debug") << QStringLiteral("--info");
        break;
    case LogStreamLevel::Default:
        break;
    }
    const QString predicate = query.predicate.trimmed();
    // A blank predicate and the one that is true for every entry narrow nothing, so neither is
    // passed on.
    if (!predicate.isEmpty() && predicate != truePredicate)
        arguments << QStringLiteral("--predicate") << predicate;

    const auto span = spanSeconds.transform([](qint64 s) { return std::chrono::seconds(s); });
    switch (query.anchor.kind()) {
    case LogArchiveAnchor::Kind::Before: {
        const LogArchiveTime time = query.anchor.cursor().timestamp;
        arguments << QStringLiteral("--end") << dateArgument(time);
        if (span)
            arguments << QStringLiteral("--start") << dateArgument(time - *span);
        break;
    }
    case LogArchiveAnchor::Kind::After: {
        // The start may lie up to a second before the cursor: 12:00:00.7 gives 12:00:00.
        // `LineCollector` drops the entries this lets in.
        const LogArchiveTime time = query.anchor.cursor().timestamp;
        arguments << QStringLiteral("--start") << dateArgument(time);
        if (span)
            arguments << QStringLiteral("--end") << dateArgument(time + *span);
        break;
    }
    case LogArchiveAnchor::Kind::End:
        if (spanSeconds)
            arguments << QStringLiteral("--last") << durationArgument(*spanSeconds);
        break;
    // `readPage` splits this kind into a before and an after query, so no bound is built for it.
    case LogArchiveAnchor::Kind::Around:
        break;
    }
    return arguments;
}

LogArchivePageResult LogShowArchiveReader::readPage(const QString &archivePath,
    const LogArchiveQuery &query, const Runner &run, const std::function<bool()> &cancelled)
{
    if (!QFileInfo::exists(archivePath))
        return std::unexpected(LogArchiveError::missingArchive());
    // Nothing can match, so the tool is not run; a missing archive is still reported first.
    if (query.predicate.trimmed() == falsePredicate)
        return QList<LogEventPtr>();
    if (query.anchor.kind() != LogArchiveAnchor::Kind::Around)
        return runWidening(archivePath, query, run, cancelled);

    // The largest event ID puts entries at exactly the anchor's date on the older side, so the two
    // reads do not overlap.
    const LogArchiveCursor middle{query.anchor.date(), LogArchiveCursor::maxEventIDSentinel()};
    LogArchiveQuery older = query;
    older.anchor = LogArchiveAnchor::before(middle);
    auto atOrBefore = runWidening(archivePath, older, run, cancelled);
    if (!atOrBefore || atOrBefore->size() >= query.limit)
        return atOrBefore;
    LogArchiveQuery newer = query;
    newer.anchor = LogArchiveAnchor::after(middle);
    // Newer entries fill just what the older ones left: with a limit of 100 and 70 older entries,
    // 30 are asked for. Both pages are oldest first, so joining them keeps the order.
    newer.limit = query.limit - atOrBefore->size();
    auto later = runWidening(archivePath, newer, run, cancelled);
    if (!later)
        return later;
    return *atOrBefore + *later;
}

std::shared_ptr<LogArchiveReadTask> LogShowArchiveReader::readEvents(const QString &archivePath,
    const LogArchiveQuery &query, QObject *context, Completion completion)
{
    auto task = std::make_shared<ShowReadTask>(scheduler);
    auto receiver = std::make_shared<ContextTarget>(ContextTarget::watching(context));
    // Holding the task here keeps it alive until delivery, so a caller may drop its pointer
    // without ending the read. A cancelled read also completes, normally with the cancellation
    // error.
    auto deliver
        = [task, receiver, completion = std::move(completion)](const LogArchivePageResult &result) {
              task->finished = true;
              receiver->release();
              completion(result);
          };
    sourcesThreadPool().start([archivePath, query, control = task->control, receiver,
                                  tool = ToolPaths::logTool(), deliver = std::move(deliver)] {
        // Capturing by reference is enough, since `readPage` makes all its runs before it returns.
        const Runner run = [&](const QStringList &arguments, const LogArchiveQuery &runQuery) {
            return runLogShow(tool, arguments, runQuery, *control);
        };
        const LogArchivePageResult result
            = readPage(archivePath, query, run, [&] { return control->cancelled.load(); });
        receiver->target->post([deliver, result](QObject *) { deliver(result); });
    });
    return task;
}
