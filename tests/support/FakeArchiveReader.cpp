/*
 * Holds archive reads open until a test answers or cancels them. readEvents appends to reads and
 * pending together, so one index finds both halves of a read, and the returned task keeps that
 * index. Cancelling goes through answer too, which settles a read once and queues its completion.
 */
#include "support/FakeArchiveReader.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

class FakeReadTask final : public LogArchiveReadTask {
public:
    FakeReadTask(std::weak_ptr<FakeArchiveReader *> reader, qsizetype index)
        : reader(std::move(reader))
        , index(index)
    {
    }
    void cancel() override
    {
        auto alive = reader.lock();
        // A read that already has its answer keeps it and is not marked cancelled.
        if (alive && !(*alive)->reads[index].answered) {
            (*alive)->reads[index].cancelled = true;
            (*alive)->answer(index, std::unexpected(LogArchiveReadError::cancellation()));
        }
    }

    std::weak_ptr<FakeArchiveReader *> reader;
    qsizetype index;
};

} // namespace

std::shared_ptr<LogArchiveReadTask> FakeArchiveReader::readEvents(const QString &archivePath,
    const LogArchiveQuery &query, QObject *context, Completion completion)
{
    reads.append({archivePath, query, false, false});
    pending.append({context, context != nullptr, std::move(completion)});
    return std::make_shared<FakeReadTask>(self, reads.size() - 1);
}

void FakeArchiveReader::answer(qsizetype index, const LogArchivePageResult &result)
{
    if (index < 0 || index >= reads.size() || reads[index].answered)
        return;
    reads[index].answered = true;
    Pending waiting = pending[index];
    // If the given context has died, the result is dropped but the read stays answered; without a
    // context the application object receives it.
    if (waiting.hasContext && !waiting.context)
        return;
    QObject *receiver = waiting.context ? waiting.context.data() : QCoreApplication::instance();
    // Queued, so the completion does not run inside the call to answer.
    QMetaObject::invokeMethod(
        receiver, [waiting, result] { waiting.completion(result); }, Qt::QueuedConnection);
}

void FakeArchiveReader::answerNext(const LogArchivePageResult &result)
{
    for (qsizetype i = 0; i < reads.size(); ++i) {
        if (!reads[i].answered) {
            answer(i, result);
            return;
        }
    }
}

qsizetype FakeArchiveReader::waitingCount() const
{
    return std::count_if(reads.begin(), reads.end(), [](const Read &r) { return !r.answered; });
}
