#include "sources/LogLineStream.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <mutex>

// State shared by both ends. `receiver` is cleared by the stream's destructor under the lock, so
// a producer never posts to a destroyed stream.
struct LogLineChannel {
    std::mutex mutex;
    LogLines queue;
    // Set once by the consumer; the producer reads it without the lock so that it parses
    // outside it.
    std::atomic<bool> parse = false;
    // Entries come after every line queued: lines are queued only before `parse` is seen set.
    LogEntries entries;
    LogLineStream *receiver = nullptr;
    bool finished = false;
    bool deliveryPosted = false;
    std::function<void()> onTermination;

    // Appends a batch to `pending` (the lines or the entries) unless the stream has ended.
    template <typename Batch> void add(Batch &pending, Batch &&batch)
    {
        std::lock_guard guard(mutex);
        if (finished || !receiver)
            return;
        if (pending.isEmpty())
            pending = std::move(batch);
        else
            pending.append(std::move(batch));
        postDelivery();
    }

    // Caller holds the lock.
    void postDelivery()
    {
        if (deliveryPosted || !receiver)
            return;
        deliveryPosted = true;
        QMetaObject::invokeMethod(
            receiver, [stream = receiver] { stream->deliver(); }, Qt::QueuedConnection);
    }
};

LogLineStream::LogLineStream(std::shared_ptr<LogLineChannel> channel)
    : channel(std::move(channel))
{
}

LogLineStream::~LogLineStream()
{
    {
        std::lock_guard guard(channel->mutex);
        channel->receiver = nullptr;
    }
    cancel();
}

void LogLineStream::parseIntoEntries()
{
    channel->parse = true;
}

void LogLineStream::deliver()
{
    LogLines batch;
    LogEntries entries;
    bool finishNow = false;
    {
        std::lock_guard guard(channel->mutex);
        channel->deliveryPosted = false;
        batch.swap(channel->queue);
        entries.swap(channel->entries);
        finishNow = channel->finished;
    }
    if (ended)
        return;
    QPointer<LogLineStream> alive(this);
    if (!batch.isEmpty())
        emit linesReceived(batch);
    if (!alive || ended)
        return;
    if (!entries.isEmpty())
        emit entriesReceived(entries);
    if (!alive || !finishNow || ended)
        return;
    end();
    emit finished();
}

void LogLineStream::end()
{
    ended = true;
    std::function<void()> callback;
    {
        std::lock_guard guard(channel->mutex);
        channel->finished = true;
        channel->queue.clear();
        channel->entries.clear();
        callback = std::move(channel->onTermination);
        channel->onTermination = nullptr;
    }
    if (callback)
        callback();
}

void LogLineStream::cancel()
{
    if (!ended)
        end();
}

std::pair<std::unique_ptr<LogLineStream>, std::shared_ptr<LogLineSink>> LogLineSink::create()
{
    auto channel = std::make_shared<LogLineChannel>();
    std::unique_ptr<LogLineStream> stream(new LogLineStream(channel));
    channel->receiver = stream.get();
    return {std::move(stream), std::shared_ptr<LogLineSink>(new LogLineSink(channel))};
}

void LogLineSink::yield(LogLines lines)
{
    if (lines.isEmpty())
        return;
    if (channel->parse) {
        LogEntries entries;
        entries.reserve(lines.size());
        for (const QByteArray &line : std::as_const(lines)) {
            if (auto entry = LogEvent::fromNdjsonLine(QByteArrayView(line)))
                entries.append(std::make_shared<const LogEvent>(std::move(*entry)));
        }
        if (!entries.isEmpty())
            channel->add(channel->entries, std::move(entries));
        return;
    }
    channel->add(channel->queue, std::move(lines));
}

void LogLineSink::finish()
{
    std::lock_guard guard(channel->mutex);
    if (channel->finished)
        return;
    channel->finished = true;
    channel->postDelivery();
}

bool LogLineSink::isFinished() const
{
    std::lock_guard guard(channel->mutex);
    return channel->finished;
}

void LogLineSink::onTermination(std::function<void()> callback)
{
    std::lock_guard guard(channel->mutex);
    channel->onTermination = std::move(callback);
}
