#pragma once

#include "model/LogCellRow.h"
#include "model/LogEvent.h"
#include "views/grid/RowHeightIndex.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

// How a lane's rows moved: drop rows at the front and the back, then add rows before and after;
// the rows in between are the ones already held. `reset` means the rows are taken as a whole.
struct RowDiff {
    qsizetype removedFromFront = 0;
    qsizetype removedFromBack = 0;
    qsizetype prepended = 0;
    qsizetype appended = 0;
    bool reset = false;

    bool operator==(const RowDiff &) const = default;
};

// The moves that lead from the rows `oldID(0 … oldCount - 1)` to `newID(0 … newCount - 1)` when
// the rows kept are one run, in order, at the front of the new rows or at the end of the old
// ones (live lanes drop at the front and append; archive pages prepend or append); a reset
// otherwise. Rows are compared by ID.
template <typename OldID, typename NewID>
RowDiff diffRowIDs(qsizetype oldCount, OldID oldID, qsizetype newCount, NewID newID)
{
    if (oldCount == 0 || newCount == 0)
        return {.removedFromFront = oldCount, .appended = newCount};
    // The new rows begin inside the old ones: some dropped at the front, some appended.
    const auto firstNew = newID(0);
    for (qsizetype start = 0; start < oldCount; ++start) {
        if (oldID(start) != firstNew)
            continue;
        qsizetype kept = 0;
        while (start + kept < oldCount && kept < newCount && oldID(start + kept) == newID(kept))
            ++kept;
        if (start + kept == oldCount || kept == newCount) {
            return {.removedFromFront = start,
                .removedFromBack = oldCount - start - kept,
                .appended = newCount - kept};
        }
        break;
    }
    // The old rows begin inside the new ones: some prepended, perhaps some dropped at the back.
    const auto firstOld = oldID(0);
    for (qsizetype start = 1; start < newCount; ++start) {
        if (newID(start) != firstOld)
            continue;
        qsizetype kept = 0;
        while (kept < oldCount && start + kept < newCount && oldID(kept) == newID(start + kept))
            ++kept;
        if (kept == oldCount || start + kept == newCount) {
            return {.removedFromBack = oldCount - kept,
                .prepended = start,
                .appended = newCount - start - kept};
        }
        break;
    }
    return {.reset = true};
}

// One lane's rows as its list shows them, with each row's height in an index. The list holds
// the session's entries, one pointer each, and makes a row's cell (its texts as drawn) only when
// the row is measured or drawn: in a firehose most rows pass without ever being shown.
class RowStore {
public:
    using Entries = QList<LogEventPtr>;
    struct Row {
        LogEventPtr entry;
        // The layout under which the row's height was measured; 0 while it is an estimate.
        quint64 measuredUnder = 0;
        // Made at the row's first use under the store's timestamp format; held apart, since
        // only the rows near the view ever have one.
        mutable std::shared_ptr<const LogCellRow> cell;
    };
    using Estimate = std::function<double(const LogEvent &)>;

    qsizetype size() const { return qsizetype(rows.size()); }
    bool isEmpty() const { return rows.empty(); }
    const Row &at(qsizetype index) const { return rows[std::size_t(index)]; }
    const QString &idAt(qsizetype index) const { return at(index).entry->id; }
    // The row's texts as drawn.
    const LogCellRow &cell(qsizetype index) const;
    const RowHeightIndex &heights() const { return index; }
    // The position of the row with `id`, searched from the newest; -1 when none has it.
    qsizetype indexOf(const QString &id) const;

    // The format cells are made in; cells made in another are made again.
    void setTimestampFormat(TimestampFormat format);

    // Brings the rows to `current`. `announced` is how the session says they moved; it is used
    // when it fits what is held (counts and the rows at its seams), else the rows are diffed by
    // ID, and only when that finds no run kept are they taken whole, keeping the measured
    // heights of rows that stay. New rows get `estimate` as their height. Returns what was done.
    RowDiff update(const Entries &current, const RowDiff &announced, const Estimate &estimate);
    void clear();

    void setMeasured(qsizetype row, double height, quint64 layout);

private:
    bool fits(const Entries &current, const RowDiff &diff) const;
    void apply(const Entries &current, const RowDiff &diff, const Estimate &estimate);
    void replaceWhole(const Entries &current, const Estimate &estimate);

    std::deque<Row> rows;
    RowHeightIndex index;
    TimestampFormat format = TimestampFormat::Time;
};
