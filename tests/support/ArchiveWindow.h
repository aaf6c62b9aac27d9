/*
 * Sets up a session over a log archive document whose reads the test answers. The constructor
 * points the document at the temporary folder and puts the fake reader into the harness's services
 * before it builds the session. A test then answers through the reader, calls deliver to run the
 * queued results, and checks bufferIDs against events made by stamped and range.
 */
#pragma once

#include "support/FakeArchiveReader.h"
#include "support/SessionHarness.h"

#include <QDir>
#include <QTemporaryDir>

// An archive window over a folder that exists, with a reader the test answers.
struct ArchiveWindow {
    // The harness, folder and reader come before session, so they are destroyed after it.
    SessionHarness h;
    QTemporaryDir folder;
    std::shared_ptr<FakeArchiveReader> reader = std::make_shared<FakeArchiveReader>();
    std::unique_ptr<WindowViewModel> session;

    explicit ArchiveWindow(QList<LaneModel> lanes = {allLane()})
    {
        WindowState document
            = makeDocument(SessionLogSource::logArchive, BaseFilter::Narrowing, std::move(lanes));
        document.logArchivePath = folder.path();
        WindowViewModel::Services services = h.services();
        services.archiveReader = reader;
        session = std::make_unique<WindowViewModel>(document, services);
    }
    const LaneModel &lane(qsizetype i = 0) const { return session->document().lanes[i]; }
    QStringList bufferIDs(qsizetype i = 0) const
    {
        return idsOf(session->laneBuffers().value(lane(i).id));
    }
    static void deliver() { QCoreApplication::processEvents(); }
};

inline LogEventPtr stamped(int n)
{
    LogEvent event;
    // Padded to six digits so that IDs sort like n: 42 gives e000042.
    event.id = QStringLiteral("e%1").arg(n, 6, 10, QChar(u'0'));
    event.timestamp = LogTimePoint(std::chrono::seconds(1'800'000'000 + n));
    event.timestampRaw = QStringLiteral("raw");
    event.messageType = QStringLiteral("Default");
    event.eventMessage = QStringLiteral("message %1").arg(n);
    event.subsystem = QStringLiteral("com.example");
    return std::make_shared<const LogEvent>(std::move(event));
}

// The end is excluded: range(2, 5) holds events 2, 3 and 4.
inline WindowViewModel::Events range(int from, int to)
{
    WindowViewModel::Events events;
    for (int n = from; n < to; ++n)
        events.append(stamped(n));
    return events;
}
