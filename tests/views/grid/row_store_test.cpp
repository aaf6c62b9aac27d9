#include "views/grid/RowHeightIndex.h"
#include "views/grid/RowStore.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// The index against a plain list of heights kept beside it.
void expectMatches(const RowHeightIndex &index, const std::vector<double> &heights)
{
    ASSERT_EQ(index.size(), qsizetype(heights.size()));
    double y = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_DOUBLE_EQ(index.top(qsizetype(i)), y);
        EXPECT_EQ(index.rowAt(y), qsizetype(i));
        EXPECT_EQ(index.rowAt(y + heights[i] / 2), qsizetype(i));
        y += heights[i];
    }
    EXPECT_DOUBLE_EQ(index.total(), y);
    EXPECT_DOUBLE_EQ(index.top(index.size()), y);
    if (!heights.empty()) {
        EXPECT_EQ(index.rowAt(-5), 0);
        EXPECT_EQ(index.rowAt(y + 100), index.size() - 1);
    }
}

double heightFor(int n)
{
    // Whole and half pixels, as font metrics give: sums stay exact.
    return 20 + (n % 7) * 1.5;
}

TEST(RowHeightIndex, StaysExactAsRowsComeAndGoAtBothEnds)
{
    RowHeightIndex index;
    std::vector<double> mirror;
    EXPECT_EQ(index.rowAt(10), -1);
    EXPECT_DOUBLE_EQ(index.total(), 0);

    int n = 0;
    const auto append = [&](int count) {
        for (int i = 0; i < count; ++i) {
            index.append(heightFor(n));
            mirror.push_back(heightFor(n++));
        }
    };
    const auto prepend = [&](int count) {
        for (int i = 0; i < count; ++i) {
            index.prepend(heightFor(n));
            mirror.insert(mirror.begin(), heightFor(n++));
        }
    };
    const auto dropFront = [&](int count) {
        index.dropFront(count);
        mirror.erase(mirror.begin(), mirror.begin() + std::min<std::size_t>(count, mirror.size()));
    };
    const auto dropBack = [&](int count) {
        index.dropBack(count);
        mirror.erase(mirror.end() - std::min<std::size_t>(count, mirror.size()), mirror.end());
    };

    append(300);
    expectMatches(index, mirror);
    // A live lane at its limit: drop as many at the front as arrive at the end, across blocks.
    for (int step = 0; step < 20; ++step) {
        append(37);
        dropFront(37);
    }
    expectMatches(index, mirror);
    // Older archive pages before, then a newer page trimming the old end.
    prepend(150);
    expectMatches(index, mirror);
    dropBack(90);
    append(5);
    expectMatches(index, mirror);
    // A measured height replaces an estimate in place.
    index.setHeight(70, 99);
    mirror[70] = 99;
    expectMatches(index, mirror);
    // Everything dropped, then rows again.
    dropFront(int(mirror.size()) + 10);
    expectMatches(index, mirror);
    prepend(3);
    append(2);
    expectMatches(index, mirror);
}

LogEventPtr entry(const QString &id, const QString &message = {})
{
    LogEvent e;
    e.id = id;
    e.messageType = QStringLiteral("Default");
    e.eventMessage = message.isEmpty() ? QStringLiteral("message ") + id : message;
    return std::make_shared<const LogEvent>(std::move(e));
}

RowStore::Entries entries(const QStringList &ids)
{
    RowStore::Entries result;
    for (const QString &id : ids)
        result.append(entry(id));
    return result;
}

QStringList ids(const char *text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

TEST(RowDiff, MovesAtTheEndsOrAReset)
{
    struct Case {
        const char *old;
        const char *now;
        RowDiff diff;
    };
    const Case cases[] = {
        {"", "a b", {.appended = 2}},
        {"a b", "", {.removedFromFront = 2}},
        {"a b c", "a b c", {}},
        // Live: trimmed at the front, new rows at the end.
        {"a b c d", "c d e f g", {.removedFromFront = 2, .appended = 3}},
        {"a b c", "a b c d", {.appended = 1}},
        {"a b c", "c", {.removedFromFront = 2}},
        // Archive: an older page before, a newer page after, a trim at the back.
        {"c d", "a b c d", {.prepended = 2}},
        {"c d e f", "a b c d", {.removedFromBack = 2, .prepended = 2}},
        {"a b c d", "a b", {.removedFromBack = 2}},
        {"b c d", "b c", {.removedFromBack = 1}},
        // Nothing kept as one run: read as a whole.
        {"a b c", "x y", {.reset = true}},
        {"a b c", "a c", {.reset = true}},
        // IDs are only compared: rows that come back after being dropped are new rows.
        {"a b c", "c b a", {.removedFromFront = 2, .appended = 2}},
        {"a b c d", "b x d", {.reset = true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.old) + " -> " + c.now);
        const QStringList before = ids(c.old);
        const QStringList after = ids(c.now);
        const RowDiff diff = diffRowIDs(
            before.size(), [&](qsizetype i) { return before.at(i); }, after.size(),
            [&](qsizetype i) { return after.at(i); });
        EXPECT_EQ(diff, c.diff);
    }
}

QStringList storedIDs(const RowStore &store)
{
    QStringList result;
    for (qsizetype i = 0; i < store.size(); ++i)
        result << store.idAt(i);
    return result;
}

TEST(RowStore, FollowsTheSessionsDeltasAndBuildsOnlyNewRows)
{
    RowStore store;
    int estimated = 0;
    const RowStore::Estimate estimate = [&](const LogEvent &) {
        ++estimated;
        return 30.0;
    };
    store.update(entries(ids("a b c d")), {.appended = 4}, estimate);
    EXPECT_EQ(estimated, 4);
    store.setMeasured(2, 48, 7);

    // As announced: two dropped, three new; only the new rows get a height.
    const RowDiff live
        = store.update(entries(ids("c d e f g")), {.removedFromFront = 2, .appended = 3}, estimate);
    EXPECT_EQ(live, (RowDiff{.removedFromFront = 2, .appended = 3}));
    EXPECT_EQ(estimated, 7);
    EXPECT_EQ(storedIDs(store), ids("c d e f g"));
    EXPECT_EQ(store.at(0).measuredUnder, 7u);
    EXPECT_DOUBLE_EQ(store.heights().heightAt(0), 48);
    EXPECT_DOUBLE_EQ(store.heights().total(), 48 + 4 * 30);

    // An announcement that does not fit what is held is checked by ID instead.
    const RowDiff wrong = store.update(entries(ids("a b c d e f g")), {.appended = 2}, estimate);
    EXPECT_EQ(wrong, (RowDiff{.prepended = 2}));
    EXPECT_EQ(storedIDs(store), ids("a b c d e f g"));
    EXPECT_DOUBLE_EQ(store.heights().heightAt(2), 48);

    // A whole reading keeps the rows that stay with their heights, but takes their new
    // entries: the same ID read again may be another entry.
    RowStore::Entries reread = entries(ids("a b c d e f g"));
    EXPECT_EQ(store.cell(2).eventMessage, QStringLiteral("message c"));
    reread[2] = entry(QStringLiteral("c"), QStringLiteral("read again"));
    const int before = estimated;
    EXPECT_EQ(store.update(reread, {.reset = true}, estimate), RowDiff{});
    EXPECT_EQ(estimated, before);
    EXPECT_EQ(store.cell(2).eventMessage, QStringLiteral("read again"));
    EXPECT_DOUBLE_EQ(store.heights().heightAt(2), 48);

    // Nothing in common: taken whole; a measured row that stays keeps its height by ID.
    EXPECT_TRUE(store.update(entries(ids("x c y")), {.reset = true}, estimate).reset);
    EXPECT_EQ(storedIDs(store), ids("x c y"));
    EXPECT_DOUBLE_EQ(store.heights().heightAt(1), 48);
    EXPECT_EQ(store.at(1).measuredUnder, 7u);
    EXPECT_EQ(store.at(0).measuredUnder, 0u);
    EXPECT_EQ(store.indexOf(QStringLiteral("y")), 2);
    EXPECT_EQ(store.indexOf(QStringLiteral("a")), -1);
}

} // namespace
