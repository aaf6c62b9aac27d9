/*
 * Decides which archive page a lane needs, reads it, and merges it into the entries held. A
 * request from newestPage, pageNearView or edgePage goes through query to start, and its result is
 * later given to merge with the same request, whose kind and limits steer the merge. Cursor and
 * pager share the generation number: start and cancel move it on, and isCurrent tells a late
 * answer from the awaited one.
 */
#include "session/WindowArchivePager.h"

#include "filter/MessageSearch.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace {

qint64 edgePageLimit(qint64 limit)
{
    // Half the lane's limit, so a full lane keeps some old entries beside the new page: 1000 gives
    // 500, while 1 or less gives 1.
    return limit > 1 ? limit / 2 : 1;
}

} // namespace

WindowArchivePager::WindowArchivePager(std::shared_ptr<LogArchiveReading> reader)
    : reader(std::move(reader))
{
}

WindowArchivePager::Request WindowArchivePager::newestPage(const LaneModel &lane)
{
    return {LogArchiveAnchor::end(), LaneArchiveLoadKind::Rescan, lane.retentionHistoryLimit,
        lane.retentionHistoryLimit};
}

WindowArchivePager::Request WindowArchivePager::pageNearView(
    const LaneModel &lane, const LaneArchiveCursor &cursor)
{
    Request request = newestPage(lane);
    // An absent pinnedToTail counts as being at the tail, so the newest page is used.
    if (cursor.pinnedToTail && !*cursor.pinnedToTail && cursor.visibleAnchorDate)
        request.anchor = LogArchiveAnchor::around(*cursor.visibleAnchorDate);
    return request;
}

std::optional<WindowArchivePager::Request> WindowArchivePager::edgePage(const LaneModel &lane,
    const LaneArchiveCursor &cursor, const Events &held, double offset, double contentHeight,
    double viewportHeight)
{
    // Nothing is paged while another load or tail scroll is pending, or when the content barely
    // exceeds the viewport and cannot really be scrolled.
    if (cursor.cleared || cursor.awaitingTailPin || cursor.loading
        || !(contentHeight > viewportHeight + 0.5) || held.isEmpty())
        return std::nullopt;
    // A viewport 800 high gives 120; one 200 high would give 30 and gets 48.
    const double threshold = std::max(0.15 * viewportHeight, 48.0);
    const qint64 limit = lane.retentionHistoryLimit;
    // The older edge is tested first, so it wins when both edges are within the threshold; an
    // unknown edge counts as not reached.
    if (offset <= threshold && !cursor.reachedStart.value_or(false)) {
        const LogEventPtr &first = held.first();
        return Request{LogArchiveAnchor::before({first->timestamp, first->id}),
            LaneArchiveLoadKind::OlderEdge, edgePageLimit(limit), limit};
    }
    if (contentHeight - offset - viewportHeight <= threshold
        && !cursor.reachedEnd.value_or(false)) {
        const LogEventPtr &last = held.last();
        return Request{LogArchiveAnchor::after({last->timestamp, last->id}),
            LaneArchiveLoadKind::NewerEdge, edgePageLimit(limit), limit};
    }
    return std::nullopt;
}

LogArchiveQuery WindowArchivePager::query(
    const WindowState &document, const LaneModel &lane, const Request &request)
{
    LogArchiveQuery query;
    query.predicate = LogArchiveQuery::combinedPredicate(document.basePredicate,
        document.baseUsesGlobalLogStream, lane.predicate,
        MessageSearch::predicate(lane.localSearchText));
    // Text that names no stream level falls back to Debug.
    query.level = logStreamLevelFromRawValue(document.streamLevel).value_or(LogStreamLevel::Debug);
    query.anchor = request.anchor;
    query.limit = std::max<qint64>(request.pageLimit, 1);
    return query;
}

void WindowArchivePager::start(LaneArchiveCursor &cursor, const QString &archivePath,
    const LogArchiveQuery &query, QObject *context,
    std::function<void(quint64, const LogArchivePageResult &)> done)
{
    cancel(cursor);
    const quint64 generation = ++lastGeneration;
    // Set before readEvents, so even an answer delivered at once carries the current number.
    cursor.generation = generation;
    if (!reader)
        return;
    QPointer<QObject> guard(context);
    cursor.read = reader->readEvents(archivePath, query, context,
        [guard, generation, done = std::move(done)](const LogArchivePageResult &result) {
            // This checks only that the context still lives; the generation is passed along so
            // that the receiver can test it with isCurrent.
            if (guard)
                done(generation, result);
        });
}

bool WindowArchivePager::cancel(LaneArchiveCursor &cursor)
{
    if (!cursor.read)
        return false;
    // A cancelled read may still complete with a page: moving the generation on drops it.
    cursor.generation = ++lastGeneration;
    // The field is emptied before the call, so the cursor no longer holds the task while it is
    // being cancelled.
    std::exchange(cursor.read, nullptr)->cancel();
    return true;
}

WindowArchivePager::Merged WindowArchivePager::merge(const Events &held, const Events &page,
    const Request &request, const std::optional<QString> &remembered)
{
    const qint64 cap = std::max<qint64>(request.totalLimit, 1);
    Merged result;
    if (request.kind == LaneArchiveLoadKind::Rescan) {
        result.entries = page.mid(0, cap);
        result.replaced = true;
        // A page shorter than the cap means the archive had no more matches: 320 entries against a
        // cap of 500.
        const bool fewer = page.size() < cap;
        switch (request.anchor.kind()) {
        case LogArchiveAnchor::Kind::End:
            result.reachedEnd = true;
            result.reachedStart = fewer;
            result.pinnedToTail = true;
            result.scrollsToTail = true;
            break;
        case LogArchiveAnchor::Kind::Around:
            result.reachedStart = fewer;
            result.reachedEnd = fewer;
            result.pinnedToTail = false;
            result.pinEventID = lastEventID(result.entries, request.anchor.date());
            break;
        // These anchors leave both edges absent, meaning unknown.
        case LogArchiveAnchor::Kind::Before:
        case LogArchiveAnchor::Kind::After:
            break;
        }
        return result;
    }

    // Entries are matched by ID against those held, so an overlapping page adds nothing twice.
    QSet<QString> seen;
    seen.reserve(held.size());
    for (const LogEventPtr &event : held)
        seen.insert(event->id);
    Events unseen;
    for (const LogEventPtr &event : page) {
        if (!seen.contains(event->id))
            unseen.append(event);
    }
    // A page with nothing new also ends paging at this edge; otherwise the same request would
    // repeat on each scroll.
    const bool reached = unseen.isEmpty() || page.size() < request.pageLimit;
    if (request.kind == LaneArchiveLoadKind::NewerEdge) {
        result.entries = held + unseen;
        result.appended = unseen.size();
        if (result.entries.size() > cap) {
            result.removedFromFront = result.entries.size() - cap;
            result.entries.remove(0, result.removedFromFront);
            // The start is open again because entries were just dropped there. With 1000 held, 500
            // new and a cap of 1000, the oldest 500 go.
            result.reachedStart = false;
        }
        result.reachedEnd = reached;
    } else {
        result.entries = unseen + held;
        result.prepended = unseen.size();
        if (result.entries.size() > cap) {
            result.removedFromBack = result.entries.size() - cap;
            // Growing at the front drops the newest entries instead, which reopens the end.
            result.entries.resize(cap);
            result.reachedEnd = false;
        }
        result.reachedStart = reached;
    }
    // A page larger than the cap pushes out more than the lane held: what is left of the old
    // entries is counted once, as dropped, and the new ones that did not fit are never added.
    const qsizetype old = held.size();
    // With 3 held, 10 new and a cap of 5, 8 fall off the front: this becomes 3 removed and 5
    // appended, which matches the 5 entries left.
    if (result.removedFromFront > old) {
        result.appended -= result.removedFromFront - old;
        result.removedFromFront = old;
    }
    if (result.removedFromBack > old) {
        result.prepended -= result.removedFromBack - old;
        result.removedFromBack = old;
    }
    // The remembered entry is pinned only if it survived the trimming.
    if (remembered
        && std::any_of(result.entries.begin(), result.entries.end(),
            [&](const LogEventPtr &e) { return e->id == *remembered; }))
        result.pinEventID = remembered;
    return result;
}
