#pragma once

#include "EntrySource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace quillmere::logtool {

// What tells one state of a file from another: a file rewritten, appended to or truncated has
// another size, modification or change time.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity &) const = default;
};

// One line of a file: its text without the line feed. At least simdjson's padding may be read
// past its end.
struct FileLine {
    const char *data = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0; // readable bytes from data
    std::uint64_t next = 0; // offset of the following line (the file's size at the end)
    bool endsWithFeed = false;
};

// A regular file read through a buffer of its own, up to the size it had when it was opened.
// Its descriptor is open only while it is among the files read most recently, so an archive
// folder of any number of files needs few descriptors and little memory. A file that shrinks
// or is replaced meanwhile gives a failure, never a fault.
class ArchiveFile {
public:
    static std::expected<std::unique_ptr<ArchiveFile>, Failure> open(const std::string &path);
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;
    ~ArchiveFile();

    const std::string &path() const { return filePath; }
    const FileIdentity &identity() const { return opened; }
    std::uint64_t size() const { return opened.size; }

    // The line that starts at `offset` (below size()).
    std::expected<FileLine, Failure> lineAt(std::uint64_t offset);
    // The bytes [offset, offset + length), length at most a buffer's worth.
    std::expected<std::string_view, Failure> bytes(std::uint64_t offset, std::size_t length);
    // Bytes from `offset` on, at most `atMost` of them: what the buffer holds already unless
    // that is short of a quarter buffer (and the file has more).
    std::expected<std::string_view, Failure> ahead(std::uint64_t offset, std::size_t atMost);
    // The file's identity as it is now (after a read, to tell whether it changed meanwhile).
    std::optional<FileIdentity> currentIdentity();
    // Hands the buffer and the descriptor back until the next read.
    void release();

private:
    ArchiveFile(std::string path, int fd, const FileIdentity &identity);
    std::expected<void, Failure> ensureOpen();
    // Makes [offset, offset + length) resident, refilling the buffer from `offset`.
    std::expected<void, Failure> fill(std::uint64_t offset, std::size_t length);
    Failure changed(const char *how) const;

    std::string filePath;
    FileIdentity opened;
    int fd = -1;
    std::vector<char> buffer;
    std::uint64_t bufferOffset = 0;
    std::size_t buffered = 0;
    std::uint64_t lastUse = 0;

    friend class OpenArchiveFiles;
};

// Exactly what a file identity reads from a stat result.
FileIdentity identityOf(const struct stat &st);

} // namespace quillmere::logtool
