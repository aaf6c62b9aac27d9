#pragma once

#include "sources/LogArchiveReading.h"

#include <QList>
#include <QPointer>

// An in-memory archive reader for session tests. Every read is recorded and waits until the
// test answers it; answers reach the caller through the event loop, as real pages do
// (`QCoreApplication::processEvents` delivers them). A cancelled read is answered with
// a cancellation.
class FakeArchiveReader final : public LogArchiveReading {
public:
    struct Read {
        QString archivePath;
        LogArchiveQuery query;
        bool cancelled = false;
        bool answered = false;
    };

    std::shared_ptr<LogArchiveReadTask> readEvents(const QString &archivePath,
        const LogArchiveQuery &query, QObject *context, Completion completion) override;

    // Answers the read at `index` (in the order of the calls).
    void answer(qsizetype index, const LogArchivePageResult &result);
    // Answers the oldest read that is still waiting.
    void answerNext(const LogArchivePageResult &result);
    qsizetype waitingCount() const;

    QList<Read> reads;
    // Tasks that outlive the fake do nothing.
    std::shared_ptr<FakeArchiveReader *> self = std::make_shared<FakeArchiveReader *>(this);

private:
    struct Pending {
        QPointer<QObject> context;
        bool hasContext = false;
        Completion completion;
    };
    QList<Pending> pending;
};
