/*
 * The harness owns the fakes and wires them into a session, while the free functions build the
 * documents, lanes and entries to give it and reduce recorded signals and rows to values that are
 * easy to compare. A typical test makes a document, has the harness make the session, feeds
 * entries, which moves the manual clock, and then inspects the result. The session works on the
 * harness's own objects, so the harness must outlive it.
 */
#pragma once

#include "session/WindowViewModel.h"
#include "support/FakeLogStreamer.h"
#include "support/InMemoryWindowStateStore.h"
#include "support/ManualScheduler.h"
#include "support/SessionFakes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

// Everything a window session talks to, faked, with a clock that moves only when told.
struct SessionHarness {
    ManualScheduler clock;
    InMemoryWindowStateStore store;
    // Shared because the services take the streamer as a shared pointer, unlike the other fakes,
    // which are passed by address.
    std::shared_ptr<FakeLogStreamer> streamer = std::make_shared<FakeLogStreamer>();
    FakeSessionSettings settings;
    FakeEnvironment environment;
    FakeClipboard clipboard;

    // Every call hands out the same fakes, so two sessions made from one harness share their
    // store, clock and streamer.
    WindowViewModel::Services services()
    {
        WindowViewModel::Services s;
        s.store = &store;
        s.logStreamer = streamer;
        s.scheduler = &clock;
        s.settings = &settings;
        s.environment = &environment;
        s.clipboard = &clipboard;
        s.simulatorRunnerPath = [] { return QStringLiteral("/opt/runner/xcrun"); };
        return s;
    }

    std::unique_ptr<WindowViewModel> make(const WindowState &document)
    {
        return std::make_unique<WindowViewModel>(document, services());
    }

    // Queues the entries and lets the flush delay pass, so that they reach the lanes.
    void feed(WindowViewModel &session, const QList<LogEventPtr> &events)
    {
        for (const LogEventPtr &event : events)
            session.enqueue(event);
        // Advancing runs whatever else falls due on this clock within the flush delay too, not
        // just this session's flush.
        clock.advance(WindowViewModel::flushDelay);
    }

    // Delivers queued calls, such as stream termination reports.
    static void deliverQueued() { QCoreApplication::sendPostedEvents(); }
};

// A lane that takes entries matching a raw predicate.
inline LaneModel rawLane(const QString &title, const QString &predicate, int order = 0)
{
    LaneModel lane;
    // A new ID each time, so lanes made with equal arguments still differ; keep the returned lane
    // to refer to it later.
    lane.id = QUuid::createUuid();
    lane.title = title;
    lane.colorHex = QStringLiteral("#0090ff");
    lane.width = 336;
    lane.order = order;
    // The predicate is written both to the field configuration, marked as raw, and to the lane
    // itself, so that the two agree.
    lane.fieldConfig.usesRawPredicate = true;
    lane.fieldConfig.rawPredicate = predicate;
    lane.predicate = predicate;
    lane.retentionHistoryLimit = 1000;
    return lane;
}

// The predicate holds for every entry, so only the base filter can keep one out of this lane.
inline LaneModel allLane(const QString &title = QStringLiteral("All"), int order = 0)
{
    return rawLane(title, QStringLiteral("TRUEPREDICATE"), order);
}

inline LaneModel subsystemLane(const QString &subsystem, int order = 0)
{
    // The text goes between the quotes as it is: com.example gives subsystem == "com.example". It
    // also serves as the lane's title.
    return rawLane(subsystem, QStringLiteral("subsystem == \"%1\"").arg(subsystem), order);
}

// The kinds of window-wide filter a test can choose: nothing set, a raw predicate that accepts
// everything, or a restriction to one subsystem.
enum class BaseFilter { Empty, RawTrue, Narrowing };

inline FieldConfig baseFilter(BaseFilter kind)
{
    FieldConfig config;
    switch (kind) {
    case BaseFilter::Empty:
        break;
    case BaseFilter::RawTrue:
        config.usesRawPredicate = true;
        config.rawPredicate = QStringLiteral("TRUEPREDICATE");
        break;
    case BaseFilter::Narrowing:
        // This matches the default subsystem of `entry`, so default entries pass the narrowing
        // filter.
        config.subsystem = QStringLiteral("com.example");
        break;
    }
    return config;
}

// The default lane list is built anew for each call, so documents made without lanes do not share
// a lane ID.
inline WindowState makeDocument(
    SessionLogSource source, BaseFilter base, QList<LaneModel> lanes = {allLane()})
{
    WindowState state;
    state.formatVersion = 5;
    state.id = QUuid::createUuid();
    state.name = QStringLiteral("Untitled Window 1");
    state.logSource = source;
    // The device ID and the archive path are filled in only for the source that goes with them; a
    // host document gets neither.
    if (source == SessionLogSource::simulatorStub)
        state.simulatorDeviceID = QStringLiteral("5D5C2F43-1A3B-4E0A-9C1D-2B7F3E8A9C01");
    if (source == SessionLogSource::logArchive)
        state.logArchivePath = QStringLiteral("/tmp/example.logarchive");
    state.baseFieldConfig = baseFilter(base);
    state.lanes = std::move(lanes);
    return state;
}

inline WindowState liveDocument(QList<LaneModel> lanes = {allLane()})
{
    return makeDocument(SessionLogSource::host, BaseFilter::Narrowing, std::move(lanes));
}

// Entries share one fixed raw time and process path, so the ID is what tells them apart; pass a
// different one for each.
inline LogEventPtr entry(const QString &id,
    const QString &subsystem = QStringLiteral("com.example"),
    const QString &message = QStringLiteral("hello"))
{
    LogEvent event;
    event.id = id;
    event.timestampRaw = QStringLiteral("2026-12-18 10:00:00.000000+0000");
    event.messageType = QStringLiteral("Default");
    event.eventMessage = message;
    event.subsystem = subsystem;
    event.processImagePath = QStringLiteral("/usr/bin/example");
    return std::make_shared<const LogEvent>(std::move(event));
}

// Of the `laneChanged` signals a spy recorded, how many name `what` (for `lane` only, if given).
inline qsizetype laneChanges(const QSignalSpy &spy, WindowViewModel::LaneChange what,
    const std::optional<QUuid> &lane = std::nullopt)
{
    return std::count_if(spy.cbegin(), spy.cend(), [&](const QList<QVariant> &signal) {
        // One signal can carry several change flags, and it counts if `what` is among them.
        // Argument 0 is the lane and argument 1 the flags, so three matching signals, two of them
        // for lane A, give 3 without a lane and 2 with A.
        return signal.at(1).value<WindowViewModel::LaneChanges>().testFlag(what)
            && (!lane || signal.at(0).value<QUuid>() == *lane);
    });
}

// Of the `laneRowsChanged` signals a spy recorded, the lanes and deltas of those that are (or,
// with `resets` false, are not) resets.
inline QList<std::pair<QUuid, WindowViewModel::RowsDelta>> rowsChanges(
    const QSignalSpy &spy, bool resets)
{
    QList<std::pair<QUuid, WindowViewModel::RowsDelta>> found;
    for (const QList<QVariant> &signal : spy) {
        const auto delta = signal.at(1).value<WindowViewModel::RowsDelta>();
        // Matches are kept in the order the signals were recorded, so a test can follow the deltas
        // one after another.
        if (delta.reset == resets)
            found.append({signal.at(0).value<QUuid>(), delta});
    }
    return found;
}

// The IDs keep the order of the events and any duplicates, so comparing lists checks order and
// count as well as content.
inline QStringList idsOf(const WindowViewModel::Events &events)
{
    QStringList ids;
    for (const LogEventPtr &event : events)
        ids.append(event->id);
    return ids;
}

// The same for displayed rows, using each row's own ID.
inline QStringList rowIDs(const QList<LogCellRow> &rows)
{
    QStringList ids;
    for (const LogCellRow &row : rows)
        ids.append(row.id);
    return ids;
}
