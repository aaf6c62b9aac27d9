#pragma once

#include "EntrySource.h"

#include <string>

namespace quillmere::logtool {

// An ndjson archive file: one entry a line in `show` order, an optional header line first.
// The order is verified while reading: a malformed line, an entry before its predecessor or a
// repeated entry ends the read with a failure naming the line.
std::expected<std::unique_ptr<EntrySource>, Failure> openNdjsonArchive(const std::string &path);

} // namespace quillmere::logtool
