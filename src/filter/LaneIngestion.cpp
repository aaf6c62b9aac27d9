/*
 * Turns lane predicate texts into evaluators and runs batches of log entries through them into
 * bounded buffers, one per lane and one for the session. The evaluators are handed to ingest,
 * which first collects the matching batch indices for each lane and only then fills and trims the
 * buffers. Refilling a single lane uses the same validation, parsing and trimming, but reads
 * existing session entries instead of a new batch.
 */
#include "filter/LaneIngestion.h"

#include "base/ReleaseElsewhere.h"
#include "filter/PredicateText.h"
#include "filter/RawPredicateValidator.h"

#include <algorithm>
#include <vector>

namespace {

// The text is parsed as the validator read it, so that a predicate the validator accepts (curly
// quotes from a text editor included) is the predicate the lane is evaluated with.
std::expected<Predicate, QString> parseLanePredicate(const QString &predicateText)
{
    return LogEventPredicateRecord::parse(straightenPredicateQuotes(predicateText).trimmed());
}

} // namespace

// A parse failure is not reported here: the evaluator comes back without a predicate and matches
// nothing. makeEvaluators is the one that keeps the message.
LanePredicateEvaluator LanePredicateEvaluator::make(
    const QUuid &laneID, const QString &predicateText)
{
    LanePredicateEvaluator evaluator{laneID, predicateText, std::nullopt};
    if (auto parsed = parseLanePredicate(predicateText))
        evaluator.predicate = std::move(*parsed);
    return evaluator;
}

LanePredicateEvaluator::Evaluators LanePredicateEvaluator::makeEvaluators(
    const QList<LaneModel> &lanes)
{
    Evaluators result;
    result.evaluators.reserve(lanes.size());
    for (const LaneModel &lane : lanes) {
        // A text has to pass the validator before it is parsed, and either step can reject it.
        // Both leave the lane out of the evaluators, so that list can be shorter than the lane
        // list and its entries belong to lanes by ID, not by position.
        if (auto message = rawPredicateValidationError(lane.predicate)) {
            result.errorByLane.insert(lane.id, *message);
            continue;
        }
        auto parsed = parseLanePredicate(lane.predicate);
        if (!parsed) {
            // Shown on the lane rather than leaving it silently empty.
            result.errorByLane.insert(lane.id,
                parsed.error().isEmpty() ? QStringLiteral("Unable to parse the format string.")
                                         : parsed.error());
            continue;
        }
        result.evaluators.append({lane.id, lane.predicate, std::move(*parsed)});
    }
    return result;
}

std::optional<QUuid> LanePredicateEvaluator::evaluate(
    const LanePredicateEvaluator &evaluator, const LogEvent &entry)
{
    LogEventPredicateRecord record;
    record.reset(entry);
    if (evaluator.matches(record))
        return evaluator.laneID;
    return std::nullopt;
}

QList<QUuid> LaneIngestionState::matchingLaneIDs(
    const QList<LanePredicateEvaluator> &evaluators, const LogEvent &entry)
{
    LogEventPredicateRecord record;
    record.reset(entry);
    QList<QUuid> ids;
    for (const LanePredicateEvaluator &evaluator : evaluators) {
        if (evaluator.matches(record))
            ids.append(evaluator.laneID);
    }
    return ids;
}

LaneRetentionLimits LaneIngestionState::retentionLimits(
    const QList<LaneModel> &lanes, qint64 sessionLimit)
{
    LaneRetentionLimits limits;
    limits.sessionLimit = sessionLimit;
    limits.laneLimits.reserve(lanes.size());
    for (const LaneModel &lane : lanes)
        limits.laneLimits.insert(
            lane.id, LaneModel::normalizedHistoryLimit(lane.retentionHistoryLimit));
    return limits;
}

namespace {

using Released = std::vector<LogEventPtr>;

// Keeps the newest `limit` entries; one cut from the front. With `released`, the cut pointers
// are moved there instead of being dropped here.
void trimFront(LogEventBuffer &buffer, qint64 limit, Released *released = nullptr)
{
    limit = std::max<qint64>(limit, 0);
    if (buffer.size() <= limit)
        return;
    const qsizetype cut = buffer.size() - limit;
    if (released) {
        // With 1003 entries and a limit of 1000, the three oldest are moved out. Their slots hold
        // moved-from pointers until the remove below takes them away.
        for (qsizetype i = 0; i < cut; ++i)
            released->push_back(std::move(buffer[i]));
    }
    buffer.remove(0, cut);
}

// Reused from batch to batch so that steady streaming allocates nothing here.
struct IngestScratch {
    LogEventPredicateRecord record;
    std::vector<const LanePredicateEvaluator *> active;
    std::vector<QUuid> laneIDs; // of the active evaluators
    std::vector<std::vector<qsizetype>> matches; // batch indices per active evaluator
};

} // namespace

void LaneIngestionState::ingest(LaneIngestionState &state, const LogEventBuffer &batch,
    const QList<LanePredicateEvaluator> &evaluators, const QHash<QUuid, qint64> &laneLimits,
    qint64 sessionLimit, const QSet<QUuid> &skip)
{
    // One scratch per thread, so steps on different threads do not share it. Its evaluator
    // pointers refer to the list of the current call, which is why the active list is emptied
    // before use.
    thread_local IngestScratch scratch;
    Released released;

    // Skipped lanes are not evaluated at all: evaluation has no effect besides the match.
    scratch.active.clear();
    for (const LanePredicateEvaluator &evaluator : evaluators) {
        if (evaluator.predicate && !skip.contains(evaluator.laneID))
            scratch.active.push_back(&evaluator);
    }
    // Grows only, so the inner vectors keep their capacity. Slots beyond the active count may hold
    // indices of an earlier batch, but no loop here reads them.
    if (scratch.matches.size() < scratch.active.size())
        scratch.matches.resize(scratch.active.size());
    for (std::size_t i = 0; i < scratch.active.size(); ++i)
        scratch.matches[i].clear();
    // An undecided lane leaves the active list but still takes what it matched before.
    scratch.laneIDs.clear();
    for (const LanePredicateEvaluator *evaluator : scratch.active)
        scratch.laneIDs.push_back(evaluator->laneID);

    state.undecidedByLane.clear();
    for (qsizetype index = 0; index < batch.size(); ++index) {
        const LogEventPtr &entry = batch[index];
        // An empty pointer matches no lane, yet it still goes into the session buffer with the
        // rest of the batch.
        if (!entry)
            continue;
        scratch.record.reset(*entry);
        for (std::size_t i = 0; i < scratch.active.size(); ++i) {
            const LanePredicateEvaluator *evaluator = scratch.active[i];
            if (!evaluator)
                continue;
            const auto matched = evaluator->decide(scratch.record);
            if (!matched) {
                state.undecidedByLane.insert(evaluator->laneID, matched.error());
                // The slot is emptied, not erased, so that i keeps standing for the same lane in
                // laneIDs and matches. The ID was copied beforehand because this pointer is gone
                // by the time the buffers are filled.
                scratch.active[i] = nullptr;
            } else if (*matched) {
                scratch.matches[i].push_back(index);
            }
        }
    }
    scratch.record.clear();

    for (std::size_t i = 0; i < scratch.active.size(); ++i) {
        const std::vector<qsizetype> &matched = scratch.matches[i];
        if (matched.empty())
            continue;
        const QUuid &laneID = scratch.laneIDs[i];
        const qint64 limit = LaneModel::normalizedHistoryLimit(laneLimits.value(laneID, 1000));
        LogEventBuffer &buffer = state.laneBuffers[laneID];
        // Entries that the cut would drop again at once are not appended.
        const std::size_t keep = std::min<std::size_t>(matched.size(), std::size_t(limit));
        // With 1500 matches and a limit of 1000, first is 500 and the newest 1000 matches are
        // appended; the trim then removes what the buffer held before.
        const std::size_t first = matched.size() - keep;
        for (std::size_t m = first; m < matched.size(); ++m)
            buffer.append(batch[matched[m]]);
        trimFront(buffer, limit, &released);
    }

    const qint64 sessionKeep = std::max<qint64>(sessionLimit, 0);
    // A batch that fills the limit alone replaces the buffer: at a limit of 32000, a batch of
    // 40000 keeps its entries from index 8000 on. A limit of 0 also comes here and leaves the
    // buffer empty.
    if (batch.size() >= sessionKeep) {
        for (LogEventPtr &entry : state.sessionBuffer)
            released.push_back(std::move(entry));
        state.sessionBuffer = batch.mid(batch.size() - sessionKeep);
    } else {
        state.sessionBuffer.append(batch);
        trimFront(state.sessionBuffer, sessionKeep, &released);
    }
    // The cut entries are freed on the release thread.
    ReleaseElsewhere::release(std::move(released));
}

LogEventBuffer matchingEvents(
    const LogEventBuffer &events, const LaneModel &lane, QString *undecided)
{
    if (rawPredicateValidationError(lane.predicate))
        return {};
    const LanePredicateEvaluator evaluator = LanePredicateEvaluator::make(lane.id, lane.predicate);
    if (!evaluator.predicate)
        return {};
    LogEventBuffer result;
    LogEventPredicateRecord record;
    for (const LogEventPtr &entry : events) {
        if (!entry)
            continue;
        record.reset(*entry);
        const auto matched = evaluator.decide(record);
        // One undecided entry discards the matches found so far, unlike in ingest, which keeps
        // them. The caller's string is written only here, so it has to be empty beforehand if it
        // is to tell this case from a lane without matches.
        if (!matched) {
            if (undecided)
                *undecided = matched.error();
            return {};
        }
        if (*matched)
            result.append(entry);
    }
    return result;
}

LogEventBuffer refilledLaneBuffer(
    const LogEventBuffer &sessionBuffer, const LaneModel &lane, QString *undecided)
{
    LogEventBuffer buffer = matchingEvents(sessionBuffer, lane, undecided);
    // Cutting after the whole session buffer has been tested is what leaves the newest matches.
    trimFront(buffer, LaneModel::normalizedHistoryLimit(lane.retentionHistoryLimit));
    return buffer;
}
