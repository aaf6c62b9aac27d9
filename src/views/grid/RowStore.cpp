/*
 * Keeps a list of rows and their heights in step with a list of entries. An update uses the
 * announced difference if it fits, otherwise computes one by ID, and rebuilds everything when that
 * asks for a reset. `rows` and `index` must always change together, since one row number addresses
 * both. New rows start with an estimated height until setMeasured replaces it, and display cells
 * are made on first use.
 */
#include "views/grid/RowStore.h"

#include "base/ReleaseElsewhere.h"

#include <QHash>

// The reference stays good until the row's cell is reset, by a new timestamp format or a replaced
// entry, or the row is removed.
const LogCellRow &RowStore::cell(qsizetype i) const
{
    const Row &row = rows[std::size_t(i)];
    if (!row.cell)
        row.cell = std::make_shared<const LogCellRow>(LogCellRow::make(*row.entry, format));
    return *row.cell;
}

void RowStore::setTimestampFormat(TimestampFormat newFormat)
{
    if (newFormat == format)
        return;
    format = newFormat;
    // Cells hold text made with the old format, so they are built again on demand; heights and
    // their layout marks stay.
    for (Row &row : rows)
        row.cell.reset();
}

// Searches from the end, so the last row wins if an ID occurs twice; -1 means the ID is not held.
qsizetype RowStore::indexOf(const QString &id) const
{
    for (qsizetype i = size() - 1; i >= 0; --i) {
        if (idAt(i) == id)
            return i;
    }
    return -1;
}

bool RowStore::fits(const Entries &current, const RowDiff &diff) const
{
    if (diff.reset || diff.removedFromFront < 0 || diff.removedFromBack < 0 || diff.prepended < 0
        || diff.appended < 0)
        return false;
    // With 100 rows held, 5 removed from the front and 5 appended, 95 are kept and `current` must
    // have 100. Then held row 5 must match entry 0, and held row 99 entry 94.
    const qsizetype kept = size() - diff.removedFromFront - diff.removedFromBack;
    if (kept < 0 || kept + diff.prepended + diff.appended != current.size())
        return false;
    if (kept == 0)
        return true;
    // The rows on both seams must be the ones held there.
    return idAt(diff.removedFromFront) == current.at(diff.prepended)->id
        && idAt(diff.removedFromFront + kept - 1) == current.at(diff.prepended + kept - 1)->id;
}

RowDiff RowStore::update(const Entries &current, const RowDiff &announced, const Estimate &estimate)
{
    if (fits(current, announced)) {
        apply(current, announced, estimate);
        return announced;
    }
    const RowDiff diff = diffRowIDs(
        size(), [this](qsizetype i) -> const QString & { return idAt(i); }, current.size(),
        [&current](qsizetype i) -> const QString & { return current.at(i)->id; });
    if (diff.reset) {
        replaceWhole(current, estimate);
        return diff;
    }
    // After this, row i stands for entry i throughout, which the loop below relies on.
    apply(current, diff, estimate);
    // The rows kept keep their heights, but take the session's entries: an entry read again
    // may be another one under the same ID.
    for (qsizetype i = diff.prepended; i < current.size() - diff.appended; ++i) {
        Row &row = rows[std::size_t(i)];
        if (row.entry != current.at(i)) {
            row.entry = current.at(i);
            // The cell was made from the former entry and would show its content.
            row.cell.reset();
        }
    }
    return diff;
}

// Removals come first, so the counts refer to the rows held before the update; kept rows are not
// touched.
void RowStore::apply(const Entries &current, const RowDiff &diff, const Estimate &estimate)
{
    // A followed live lane drops as many rows as it takes in; they are freed elsewhere.
    const qsizetype front = std::min(diff.removedFromFront, size());
    ReleaseElsewhere::release(std::vector<Row>(
        std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.begin() + front)));
    rows.erase(rows.begin(), rows.begin() + front);
    index.dropFront(front);
    const qsizetype back = std::min(diff.removedFromBack, size());
    ReleaseElsewhere::release(std::vector<Row>(
        std::make_move_iterator(rows.end() - back), std::make_move_iterator(rows.end())));
    rows.erase(rows.end() - back, rows.end());
    index.dropBack(back);
    // Runs backwards because each push_front goes before the last: for three new rows, entries 2,
    // 1, 0 end up in order 0, 1, 2.
    for (qsizetype i = diff.prepended - 1; i >= 0; --i) {
        const LogEventPtr &entry = current.at(i);
        rows.push_front({entry, 0, nullptr});
        index.prepend(estimate(*entry));
    }
    for (qsizetype i = current.size() - diff.appended; i < current.size(); ++i) {
        const LogEventPtr &entry = current.at(i);
        rows.push_back({entry, 0, nullptr});
        index.append(estimate(*entry));
    }
}

// Heights are carried over by ID, together with the layout they were measured under, and must be
// collected before clear() empties the index. Rows with no such height get an estimate.
void RowStore::replaceWhole(const Entries &current, const Estimate &estimate)
{
    // Only rows measured for the current layout are worth keeping; they are the few near the
    // viewport.
    struct Measured {
        double height;
        quint64 layout;
    };
    QHash<QString, Measured> measured;
    for (qsizetype i = 0; i < size(); ++i) {
        const Row &row = rows[std::size_t(i)];
        // 0 marks a height that is still an estimate.
        if (row.measuredUnder != 0)
            measured.insert(row.entry->id, {index.heightAt(i), row.measuredUnder});
    }
    clear();
    for (const LogEventPtr &entry : current) {
        const auto found = measured.constFind(entry->id);
        if (found != measured.cend()) {
            rows.push_back({entry, found->layout, nullptr});
            index.append(found->height);
        } else {
            rows.push_back({entry, 0, nullptr});
            index.append(estimate(*entry));
        }
    }
}

void RowStore::clear()
{
    ReleaseElsewhere::release(std::vector<Row>(
        std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end())));
    rows.clear();
    index.clear();
}

// `row` must be a held row. A `layout` of 0 would make the height count as an estimate, to be lost
// at the next whole replacement.
void RowStore::setMeasured(qsizetype row, double height, quint64 layout)
{
    rows[std::size_t(row)].measuredUnder = layout;
    index.setHeight(row, height);
}
