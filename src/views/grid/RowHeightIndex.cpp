/*
 * Stores each row's height along with a sum per block and a grand total, and every change to a
 * height has to reach all three. Rows are assigned to blocks by their position from `origin`, not
 * by their index, so adding or dropping rows at the front leaves the other rows in their blocks.
 * Lookups skip whole blocks by their sums and then walk rows inside one block.
 */
#include "views/grid/RowHeightIndex.h"

#include <algorithm>

// Must run before a row is added, as callers index `blockSums` right afterwards. With `origin` on
// a block boundary, prepending needs block `origin / 64 - 1`, so a zero sum is pushed in front and
// `firstBlock` falls by one.
void RowHeightIndex::growBlocksFor(qint64 absolute)
{
    const qint64 block = absolute / blockSize;
    if (blockSums.empty()) {
        firstBlock = block;
        blockSums.push_back(0);
        return;
    }
    while (block < firstBlock) {
        blockSums.push_front(0);
        --firstBlock;
    }
    while (block >= firstBlock + qint64(blockSums.size()))
        blockSums.push_back(0);
}

void RowHeightIndex::append(double height)
{
    growBlocksFor(origin + size());
    heights.push_back(float(height));
    blockSums[std::size_t(blockOf(size() - 1))] += height;
    sum += height;
}

void RowHeightIndex::prepend(double height)
{
    growBlocksFor(origin - 1);
    // `origin` moves first, because blockOf(0) must already name the new row's block.
    --origin;
    heights.push_front(float(height));
    blockSums[std::size_t(blockOf(0))] += height;
    sum += height;
}

void RowHeightIndex::dropFront(qsizetype count)
{
    count = std::min(count, size());
    for (qsizetype i = 0; i < count; ++i) {
        const double height = heights.front();
        // Subtracted while `origin` still points at this row; after the increment blockOf(0) could
        // name the next block.
        blockSums[std::size_t(blockOf(0))] -= height;
        sum -= height;
        heights.pop_front();
        ++origin;
    }
    trimEmptyBlocks();
}

void RowHeightIndex::dropBack(qsizetype count)
{
    count = std::min(count, size());
    for (qsizetype i = 0; i < count; ++i) {
        const double height = heights.back();
        blockSums[std::size_t(blockOf(size() - 1))] -= height;
        sum -= height;
        heights.pop_back();
    }
    trimEmptyBlocks();
}

void RowHeightIndex::trimEmptyBlocks()
{
    if (heights.empty()) {
        clear();
        return;
    }
    // Blocks that hold no row any more go, so that sums left with rounding dust never count.
    const qint64 first = origin / blockSize;
    const qint64 last = (origin + size() - 1) / blockSize;
    while (firstBlock < first) {
        blockSums.pop_front();
        ++firstBlock;
    }
    while (firstBlock + qint64(blockSums.size()) - 1 > last)
        blockSums.pop_back();
}

// `origin` and `firstBlock` keep their values; growBlocksFor sets `firstBlock` afresh when the
// next row finds no blocks.
void RowHeightIndex::clear()
{
    heights.clear();
    blockSums.clear();
    sum = 0;
}

void RowHeightIndex::setHeight(qsizetype row, double height)
{
    float &slot = heights[std::size_t(row)];
    const double change = height - double(slot);
    if (change == 0)
        return;
    slot = float(height);
    blockSums[std::size_t(blockOf(row))] += change;
    sum += change;
}

double RowHeightIndex::top(qsizetype row) const
{
    if (row >= size())
        return sum;
    if (row <= 0)
        return 0;
    const qint64 block = blockOf(row);
    double y = 0;
    for (qint64 b = 0; b < block; ++b)
        y += blockSums[std::size_t(b)];
    // The first block may be partly dropped, so its start is raised to row 0. With `origin` 10
    // past a boundary, row 60 lies in block 1, which starts at row 54: the sum of block 0 covers
    // rows 0 to 53, and the loop adds rows 54 to 59.
    const qsizetype blockStart = std::max<qsizetype>((firstBlock + block) * blockSize - origin, 0);
    for (qsizetype r = blockStart; r < row; ++r)
        y += heights[std::size_t(r)];
    return y;
}

qsizetype RowHeightIndex::rowAt(double y) const
{
    if (heights.empty())
        return -1;
    if (y <= 0)
        return 0;
    double acc = 0;
    qint64 block = 0;
    const qint64 blocks = qint64(blockSums.size());
    // `<=` gives a shared edge to the lower row: with heights 20 and 30, y = 19 finds row 0 and y
    // = 20 finds row 1. Stopping at the last block and the last row keeps a y beyond the end on
    // the last row.
    while (block < blocks - 1 && acc + blockSums[std::size_t(block)] <= y)
        acc += blockSums[std::size_t(block++)];
    qsizetype row = std::max<qsizetype>((firstBlock + block) * blockSize - origin, 0);
    while (row < size() - 1 && acc + heights[std::size_t(row)] <= y)
        acc += heights[std::size_t(row++)];
    return row;
}
