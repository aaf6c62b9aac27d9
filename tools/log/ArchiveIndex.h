#pragma once

#include "ArchiveFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::logtool {

// A point of an archive file that reading can start from: the line at `offset` holds an entry
// of time `micros` and `linesBefore` lines come before it.
struct IndexPoint {
    std::int64_t micros = 0;
    std::uint64_t offset = 0;
    std::uint64_t linesBefore = 0;
};

// The outcome of reading an ndjson archive file once from its start: every line before
// `checkedEnd` is good (entries in order, no duplicate, at most a header first), and when
// `checkedEnd` is below the file's size the line there fails with `failure`. `points` are
// spread over [0, checkedEnd) in file order, so a time can be found without reading from the
// start.
struct ArchiveIndex {
    std::string path; // absolute
    FileIdentity identity;
    std::uint64_t checkedEnd = 0;
    std::optional<Failure> failure;
    std::vector<IndexPoint> points;
};

// Where indexes are kept: $XDG_CACHE_HOME/quillmere/archive-index (~/.cache when the variable
// is unset or not absolute); nothing when neither is known.
std::optional<std::string> indexFolder();

// The index kept for the file at `path` in its state `identity`, when there is one that reads
// back whole and was made by this version for exactly that state.
std::optional<ArchiveIndex> loadIndex(const std::string &path, const FileIdentity &identity);

// Keeps the index for later runs, replacing any other atomically. Nothing is kept (and nothing
// said) when the folder cannot be written.
void saveIndex(const ArchiveIndex &index);

} // namespace quillmere::logtool
