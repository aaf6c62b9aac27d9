#include "tools/log/LineAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quillmere::logtool::LineAssembler;

namespace {

std::vector<std::string> drain(LineAssembler &lines)
{
    std::vector<std::string> out;
    while (const auto line = lines.next())
        out.emplace_back(*line);
    return out;
}

TEST(LineAssembler, CutsLinesWhereverThePiecesEnd)
{
    LineAssembler lines;
    const std::string text = "one\ntwo\n\nthree and more\nfour";
    std::vector<std::string> got;
    for (std::size_t piece : {1u, 3u, 7u}) {
        lines.clear();
        got.clear();
        for (std::size_t at = 0; at < text.size(); at += piece) {
            lines.append(text.data() + at, std::min(piece, text.size() - at));
            for (auto &line : drain(lines))
                got.push_back(std::move(line));
        }
        EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "three and more"})) << piece;
        // The unfinished line waits for its end.
        lines.append("!\n", 2);
        EXPECT_EQ(drain(lines), std::vector<std::string>{"four!"}) << piece;
    }
}

TEST(LineAssembler, LooksAtEachByteOnceHoweverManyPiecesALineTakes)
{
    // An 8 MiB line arriving in 4 KiB pieces, a read at a time, as a followed feed delivers it:
    // looking for the line end from the line's start after every piece would look at about
    // 8 GiB.
    LineAssembler lines;
    const std::string piece(4096, 'x');
    constexpr std::size_t pieces = 2048;
    for (std::size_t i = 0; i < pieces; ++i) {
        lines.append(piece.data(), piece.size());
        ASSERT_FALSE(lines.next());
    }
    lines.append("\nnext\n", 6);
    const auto line = lines.next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size(), pieces * piece.size());
    EXPECT_EQ(lines.next(), std::optional<std::string_view>("next"));
    EXPECT_LE(lines.examinedBytes(), pieces * piece.size() + 6);
}

} // namespace
