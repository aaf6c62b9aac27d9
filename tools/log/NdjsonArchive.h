#pragma once

#include "EntrySource.h"

#include <optional>
#include <string>

namespace quillmere::logtool {

// An ndjson archive file: one entry a line in `show` order, an optional header line first.
// The order is verified while reading: a malformed line, an entry before its predecessor or a
// repeated entry ends the read with a failure naming the line. What one read of a file finds is
// kept in the cache folder (ArchiveIndex.h), so later reads jump to their window's start.
// `absolute` is the file's path without links when the caller knows it.
std::expected<std::unique_ptr<EntrySource>, Failure> openNdjsonArchive(
    const std::string &path, const std::optional<std::string> &absolute = std::nullopt);

} // namespace quillmere::logtool
