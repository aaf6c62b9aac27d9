#pragma once

#include <QtGlobal>

#include <deque>

// The heights of a list's rows in order, summed by blocks of 64 rows, so that finding the row at
// a y and the y of a row stay cheap (a walk over the block sums, then within one block) while
// rows are appended, dropped from the front and prepended, as live and archive lanes do.
class RowHeightIndex {
public:
    static constexpr qsizetype blockSize = 64;

    qsizetype size() const { return qsizetype(heights.size()); }
    bool isEmpty() const { return heights.empty(); }
    // The sum of all heights: the list's content height.
    double total() const { return sum; }

    void append(double height);
    void prepend(double height);
    void dropFront(qsizetype count);
    void dropBack(qsizetype count);
    void clear();

    double heightAt(qsizetype row) const { return heights[std::size_t(row)]; }
    void setHeight(qsizetype row, double height);

    // The y of the top of `row`, counted from the first row's top; `size()` gives `total()`.
    double top(qsizetype row) const;
    // The row whose extent holds `y` (a row's top belongs to it), limited to the first and last
    // rows; -1 for an empty index.
    qsizetype rowAt(double y) const;

private:
    qint64 blockOf(qsizetype row) const { return (origin + row) / blockSize - firstBlock; }
    void growBlocksFor(qint64 absolute);
    void trimEmptyBlocks();

    std::deque<float> heights;
    // Sums of the rows of each block, by block number from `firstBlock`; a row's block is its
    // position counted from `origin` over the block size, so the blocks stay put as rows move.
    std::deque<double> blockSums;
    // The position of the first row; prepending moves it down. It starts high so it never goes
    // below zero.
    qint64 origin = qint64(1) << 40;
    qint64 firstBlock = 0;
    double sum = 0;
};
