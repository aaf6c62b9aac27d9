#pragma once

#include "filter/LogEventPredicateRecord.h"
#include "model/LaneModel.h"
#include "model/LogEvent.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Entries held by a window: shared immutable values, oldest first. Copying a buffer copies
// pointers (and QList shares them until one side changes); removing a run from the front only
// moves the list's start.
using LogEventBuffer = QList<LogEventPtr>;

// A lane's predicate, parsed once whenever the window's lanes change.
struct LanePredicateEvaluator {
    QUuid laneID;
    QString predicateString;
    // Absent when the text validated but did not parse: such a lane matches nothing.
    std::optional<Predicate> predicate;

    struct Evaluators {
        QList<LanePredicateEvaluator> evaluators; // valid lanes, in lane order
        QHash<QUuid, QString> errorByLane; // the validator's message per invalid lane
    };
    // Invalid lanes get an error and no evaluator, so they receive nothing.
    static Evaluators makeEvaluators(const QList<LaneModel> &lanes);
    static LanePredicateEvaluator make(const QUuid &laneID, const QString &predicateText);

    // The lane's ID when the entry matches.
    static std::optional<QUuid> evaluate(
        const LanePredicateEvaluator &evaluator, const LogEvent &entry);
    // The same against a record already set to the entry (the hot path shares one record).
    bool matches(const LogEventPredicateRecord &record) const
    {
        return predicate && predicate->evaluate(record);
    }
    // The same, with a match the regular expression engine could not decide as an error naming
    // the pattern.
    std::expected<bool, QString> decide(const LogEventPredicateRecord &record) const
    {
        if (!predicate)
            return false;
        return predicate->decide(record);
    }
};

struct LaneRetentionLimits {
    QHash<QUuid, qint64> laneLimits;
    qint64 sessionLimit = 0;
};

// The buffers one ingestion step works on.
struct LaneIngestionState {
    LogEventBuffer sessionBuffer;
    QHash<QUuid, LogEventBuffer> laneBuffers;
    // Set by a step: the lanes whose predicate could not be decided for one of the entries, with
    // the message. Such a lane takes no further entries of the batch; the ones it matched before
    // stay.
    QHash<QUuid, QString> undecidedByLane;

    // The window keeps this many of its most recent entries for refilling edited lanes.
    static constexpr qint64 windowSessionLimit = 32000;

    static QList<QUuid> matchingLaneIDs(
        const QList<LanePredicateEvaluator> &evaluators, const LogEvent &entry);
    // Every lane, paused or not, with its normalised retention limit.
    static LaneRetentionLimits retentionLimits(const QList<LaneModel> &lanes, qint64 sessionLimit);

    // The step is synchronous, so a window may move its buffers in and take them back afterwards;
    // a copy works too, but then every lane that receives entries copies its pointers once.
    //
    // Appends the batch to the session buffer and each entry to the buffers of the lanes it
    // matches, except lanes in `skip` (paused lanes keep their buffers exactly). A lane's limit
    // comes from `laneLimits` (1000 when missing) normalised again. Each lane that received
    // entries, and the session buffer, is cut from the front to its limit once, after the batch:
    // the same result as cutting after every entry, since a buffer is only ever cut when it
    // grows.
    static void ingest(LaneIngestionState &state, const LogEventBuffer &batch,
        const QList<LanePredicateEvaluator> &evaluators, const QHash<QUuid, qint64> &laneLimits,
        qint64 sessionLimit, const QSet<QUuid> &skip);
};

// The entries of `events`, in order, that match the lane's predicate; empty for an invalid
// lane. Used to refill an edited lane from the session buffer. When the predicate cannot be
// decided for an entry, the result is empty and `undecided` (when given) gets the message.
LogEventBuffer matchingEvents(
    const LogEventBuffer &events, const LaneModel &lane, QString *undecided = nullptr);
// An edited or duplicated lane's new buffer: its matches in the session buffer, the newest up to
// its normalised retention limit.
LogEventBuffer refilledLaneBuffer(
    const LogEventBuffer &sessionBuffer, const LaneModel &lane, QString *undecided = nullptr);
