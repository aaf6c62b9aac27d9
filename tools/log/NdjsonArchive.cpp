#include "NdjsonArchive.h"

#include "ArchiveFile.h"
#include "ArchiveIndex.h"
#include "NdjsonLine.h"
#include "RecordFilter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace quillmere::logtool {

namespace {

// An index point at the first entry of every this many bytes.
constexpr std::uint64_t pointSpacing = 64 << 10;
// Below this many bytes between two known lines the search reads on line by line.
constexpr std::uint64_t scanSpan = 8 << 10;
// Lines a filter cannot accept are passed over this many bytes at a time.
constexpr std::uint64_t skipBlock = 256 << 10;

std::string absolutePath(const std::string &path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

class NdjsonArchiveSource final : public EntrySource {
public:
    // Without a path the file is neither indexed nor found in an index.
    NdjsonArchiveSource(std::unique_ptr<ArchiveFile> file, std::optional<std::string> path,
        std::optional<ArchiveIndex> index)
        : file(std::move(file))
        , index(std::move(index))
    {
        if (!this->index && path) {
            // Read from the start, this run checks the whole file on the way and keeps what
            // it finds for later runs.
            building.emplace();
            building->path = std::move(*path);
            building->identity = this->file->identity();
        }
    }

    std::expected<bool, Failure> next(LogRecord &record) override
    {
        const std::uint64_t size = file->size();
        while (offset < size) {
            if (index && offset == index->checkedEnd)
                return std::unexpected(*index->failure);
            if (filter && offset >= filterFrom && offset < filterEnd) {
                auto skipped = skipUnmatchable();
                if (!skipped)
                    return std::unexpected(skipped.error());
                if (*skipped)
                    continue;
            }
            const std::uint64_t lineStart = offset;
            auto line = file->lineAt(offset);
            if (!line) {
                building.reset();
                return std::unexpected(line.error());
            }
            offset = line->next;
            ++lineNumber;
            if (filter && lineStart >= filterFrom && lineStart < filterEnd
                && !filter->mayMatchLine(std::string_view(line->data, line->length)))
                continue;
            LineKind kind;
            std::string reason;
            if (line->capacity >= line->length + simdjson::SIMDJSON_PADDING)
                kind = parser.parse(
                    line->data, line->length, line->capacity, lineNumber, record, reason);
            else
                kind = parser.parse(
                    std::string_view(line->data, line->length), lineNumber, record, reason);
            if (kind == LineKind::blank)
                continue;
            if (kind == LineKind::header && !seenContent) {
                seenContent = true;
                continue;
            }
            seenContent = true;
            if (kind != LineKind::entry)
                return fail(lineStart,
                    Failure{exitcode::dataError,
                        "malformed archive entry at line " + std::to_string(lineNumber) + ": "
                            + (kind == LineKind::header ? "a header after the first entry"
                                                        : reason)});
            std::string &id = currentId;
            id.assign(record.traceText);
            id.push_back('-');
            id.append(record.machText);
            if (havePrevious) {
                if (record.timeMicros == previousMicros && id == previousId)
                    return fail(lineStart,
                        Failure{exitcode::dataError,
                            "duplicate archive entry at line " + std::to_string(lineNumber)});
                if (recordBefore(record.timeMicros, id, previousMicros, previousId))
                    return fail(lineStart,
                        Failure{exitcode::dataError,
                            "archive not sorted at line " + std::to_string(lineNumber)});
            }
            havePrevious = true;
            previousMicros = record.timeMicros;
            std::swap(previousId, currentId);
            if (building && lineStart >= nextPoint) {
                building->points.push_back({record.timeMicros, lineStart, lineNumber - 1});
                nextPoint = lineStart + pointSpacing;
            }
            return true;
        }
        finishCheck(size, std::nullopt);
        return false;
    }

    std::expected<std::optional<std::int64_t>, Failure> newestMicros() override
    {
        // The newest entry is the last line that holds one.
        std::uint64_t end = file->size();
        NdjsonLineParser lastParser;
        LogRecord record;
        while (end > 0) {
            auto begin = lineStartBefore(end);
            if (!begin)
                return std::unexpected(begin.error());
            LineKind kind = LineKind::blank;
            std::string reason;
            if (*begin < end) {
                auto line = file->lineAt(*begin);
                if (!line)
                    return std::unexpected(line.error());
                kind = lastParser.parse(
                    std::string_view(line->data, line->length), 0, record, reason);
            }
            if (kind == LineKind::entry)
                return record.timeMicros;
            if (kind != LineKind::blank && kind != LineKind::header) {
                auto line = linesBefore(*begin);
                if (!line)
                    return std::unexpected(line.error());
                return std::unexpected(Failure{exitcode::dataError,
                    "malformed archive entry at line " + std::to_string(*line + 1) + ": "
                        + reason});
            }
            end = *begin > 0 ? *begin - 1 : 0;
        }
        return std::nullopt;
    }

    std::expected<void, Failure> narrowTo(const ReadWindow &window) override
    {
        // A file not checked yet is read from its start, so that it is checked whole.
        if (!index || offset != 0)
            return {};
        if (window.start) {
            auto at = boundary(*window.start);
            if (!at)
                return std::unexpected(at.error());
            // Reading starts at the last entry before the start (which the caller drops), so
            // that the entries that come are the ones a read from the start would give there.
            if (at->before) {
                offset = at->before->offset;
                lineNumber = at->before->linesBefore;
                seenContent = true;
            }
        }
        filter = window.filter;
        filterFrom = offset + 1;
        filterEnd = index->checkedEnd;
        if (filter && window.end) {
            auto at = boundary(*window.end);
            if (!at)
                return std::unexpected(at.error());
            filterEnd = at->first;
        }
        return {};
    }

private:
    // Moves past the lines ahead that the filter cannot accept, a block of lines at a time;
    // false when it moved nowhere (the next line may match, or is longer than a block).
    std::expected<bool, Failure> skipUnmatchable()
    {
        auto view = file->ahead(offset,
            static_cast<std::size_t>(std::min<std::uint64_t>(filterEnd - offset, skipBlock)));
        if (!view)
            return std::unexpected(view.error());
        const void *lastFeed = ::memrchr(view->data(), '\n', view->size());
        if (!lastFeed)
            return false;
        const std::string_view lines(view->data(),
            static_cast<std::size_t>(static_cast<const char *>(lastFeed) - view->data()) + 1);
        const std::size_t candidate = filter->firstPossibleMatch(lines);
        std::size_t skip = lines.size();
        if (candidate < lines.size()) {
            const void *feed = ::memrchr(lines.data(), '\n', candidate);
            skip = feed
                ? static_cast<std::size_t>(static_cast<const char *>(feed) - lines.data()) + 1
                : 0;
        }
        if (skip == 0)
            return false;
        for (const char *at = lines.data(), *end = lines.data() + skip;
            (at = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)))); ++at)
            ++lineNumber;
        offset += skip;
        return true;
    }

    struct LineStart {
        std::uint64_t offset = 0;
        std::uint64_t linesBefore = 0;
    };
    struct Boundary {
        std::optional<LineStart> before; // the last entry before the time
        std::uint64_t first = 0; // where the first entry at or after it starts
    };

    // Where a time falls among the checked lines: the index points narrow it down, a binary
    // search over the bytes between two of them (each probe reads on from the next line break)
    // narrows it further, and the last few lines are read in turn.
    std::expected<Boundary, Failure> boundary(std::int64_t micros)
    {
        const auto &points = index->points;
        auto after = std::partition_point(
            points.begin(), points.end(), [&](const IndexPoint &p) { return p.micros < micros; });
        if (after == points.begin())
            return Boundary{
                std::nullopt, points.empty() ? index->checkedEnd : points.front().offset};
        const IndexPoint known = *(after - 1);
        std::uint64_t lo = known.offset; // an entry before the time starts here
        std::uint64_t hi = after == points.end() ? index->checkedEnd : after->offset;
        while (hi - lo > scanSpan) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            auto probe = firstEntryFrom(mid, hi);
            if (!probe)
                return std::unexpected(probe.error());
            if (probe->entry && probe->micros < micros)
                lo = probe->offset;
            else
                hi = mid + 1; // no line starts between the probed byte and the probe's line
        }
        Boundary result;
        LineStart before{lo, 0};
        auto line = file->lineAt(lo);
        if (!line)
            return std::unexpected(line.error());
        std::uint64_t at = line->next;
        // Read on from the entry at `lo` to the first one at or after the time.
        for (;;) {
            if (at >= index->checkedEnd) {
                result.first = index->checkedEnd;
                break;
            }
            auto next = file->lineAt(at);
            if (!next)
                return std::unexpected(next.error());
            std::string reason;
            const auto kind = searchParser.parse(
                std::string_view(next->data, next->length), 0, searchRecord, reason);
            if (kind == LineKind::entry) {
                if (searchRecord.timeMicros >= micros) {
                    result.first = at;
                    break;
                }
                before.offset = at;
            }
            at = next->next;
        }
        auto lines = countLines(known.offset, before.offset);
        if (!lines)
            return std::unexpected(lines.error());
        before.linesBefore = known.linesBefore + *lines;
        result.before = before;
        return result;
    }

    struct Probe {
        std::uint64_t lineStart = 0; // the first line that starts after the probed byte
        bool entry = false; // an entry starts at or after it, before the limit
        std::uint64_t offset = 0;
        std::int64_t micros = 0;
    };

    std::expected<Probe, Failure> firstEntryFrom(std::uint64_t from, std::uint64_t limit)
    {
        Probe probe;
        // A line starts after the first line feed at or after the byte before `from`.
        std::uint64_t at = from - 1;
        for (;;) {
            if (at >= limit) {
                at = limit;
                break;
            }
            auto view = file->ahead(
                at, static_cast<std::size_t>(std::min<std::uint64_t>(limit - at, scanSpan)));
            if (!view)
                return std::unexpected(view.error());
            if (view->empty()) {
                at = limit;
                break;
            }
            if (const auto nl = view->find('\n'); nl != std::string_view::npos) {
                at += nl + 1;
                break;
            }
            at += view->size();
        }
        probe.lineStart = at;
        while (at < limit) {
            auto line = file->lineAt(at);
            if (!line)
                return std::unexpected(line.error());
            std::string reason;
            if (searchParser.parse(
                    std::string_view(line->data, line->length), 0, searchRecord, reason)
                == LineKind::entry) {
                probe.entry = true;
                probe.offset = at;
                probe.micros = searchRecord.timeMicros;
                break;
            }
            at = line->next;
        }
        return probe;
    }

    // How many line feeds lie in [from, to).
    std::expected<std::uint64_t, Failure> countLines(std::uint64_t from, std::uint64_t to)
    {
        std::uint64_t count = 0;
        while (from < to) {
            auto view = file->ahead(
                from, static_cast<std::size_t>(std::min<std::uint64_t>(to - from, 1 << 20)));
            if (!view)
                return std::unexpected(view.error());
            count += static_cast<std::uint64_t>(std::count(view->begin(), view->end(), '\n'));
            from += view->size();
        }
        return count;
    }

    std::expected<std::uint64_t, Failure> linesBefore(std::uint64_t offset)
    {
        return countLines(0, offset);
    }

    // Where the line that ends at `end` (a line feed or the file's end) starts.
    std::expected<std::uint64_t, Failure> lineStartBefore(std::uint64_t end)
    {
        constexpr std::uint64_t step = 64 << 10;
        std::uint64_t to = end;
        while (to > 0) {
            const std::uint64_t from = to > step ? to - step : 0;
            auto view = file->bytes(from, static_cast<std::size_t>(to - from));
            if (!view)
                return std::unexpected(view.error());
            const auto nl = view->rfind('\n');
            if (nl != std::string_view::npos)
                return from + nl + 1;
            to = from;
        }
        return 0;
    }

    std::unexpected<Failure> fail(std::uint64_t lineStart, Failure failure)
    {
        finishCheck(lineStart, failure);
        return std::unexpected(std::move(failure));
    }

    void finishCheck(std::uint64_t checkedEnd, const std::optional<Failure> &failure)
    {
        if (!building)
            return;
        ArchiveIndex done = std::move(*building);
        building.reset();
        // A file that changed while it was read is checked again next time.
        if (file->currentIdentity() != done.identity)
            return;
        done.checkedEnd = checkedEnd;
        done.failure = failure;
        saveIndex(done);
    }

    std::unique_ptr<ArchiveFile> file;
    std::optional<ArchiveIndex> index;
    std::optional<ArchiveIndex> building;
    std::uint64_t nextPoint = 0;
    const RecordFilter *filter = nullptr;
    std::uint64_t filterFrom = 0;
    std::uint64_t filterEnd = 0;
    NdjsonLineParser parser;
    NdjsonLineParser searchParser;
    LogRecord searchRecord;
    std::uint64_t offset = 0;
    std::uint64_t lineNumber = 0;
    bool seenContent = false;
    bool havePrevious = false;
    std::int64_t previousMicros = 0;
    std::string previousId;
    std::string currentId;
};

} // namespace

std::expected<std::unique_ptr<EntrySource>, Failure> openNdjsonArchive(
    const std::string &path, const std::optional<std::string> &absolute)
{
    auto file = ArchiveFile::open(path);
    if (!file)
        return std::unexpected(file.error());
    // A small file is read whole sooner than an index of it would be.
    if ((*file)->size() < pointSpacing)
        return std::make_unique<NdjsonArchiveSource>(std::move(*file), std::nullopt, std::nullopt);
    std::string full = absolute ? *absolute : absolutePath(path);
    auto index = loadIndex(full, (*file)->identity());
    return std::make_unique<NdjsonArchiveSource>(
        std::move(*file), std::move(full), std::move(index));
}

} // namespace quillmere::logtool
