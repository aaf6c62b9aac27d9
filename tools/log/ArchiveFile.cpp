/*
 * Reads archive files through one movable window of buffered bytes per file and hands out lines
 * and byte ranges that point into it. When the window does not cover a request, fill() moves it,
 * after ensureOpen() has reopened a file whose descriptor was given up. OpenArchiveFiles limits
 * how many files keep a descriptor and buffer, so reading one file can release another. A result
 * therefore holds only until its file is read again or released.
 */
#include "ArchiveFile.h"

#include <simdjson.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::logtool {

namespace {

constexpr std::size_t chunk = 256 << 10;
// Kept allocated after the data, because simdjson may read this far past the end of its input.
constexpr std::size_t padding = simdjson::SIMDJSON_PADDING;

} // namespace

// The files whose descriptor and buffer are held, the most recently read ones; the tool is
// single-threaded.
class OpenArchiveFiles {
public:
    static OpenArchiveFiles &shared()
    {
        static OpenArchiveFiles files;
        return files;
    }

    // The clock moves on with each change of file, so only the latest file has a lastUse equal to
    // it. The test against 0 stops a fresh file, whose lastUse is also 0, from passing as held
    // before the first use. With 64 files held, a 65th pushes out the one with the smallest
    // lastUse.
    void used(ArchiveFile *file)
    {
        if (file->lastUse == clock && clock != 0)
            return; // the file read last: held already
        file->lastUse = ++clock;
        if (std::find(held.begin(), held.end(), file) != held.end())
            return;
        if (held.size() >= capacity) {
            auto oldest = std::min_element(
                held.begin(), held.end(), [](auto *a, auto *b) { return a->lastUse < b->lastUse; });
            ArchiveFile *evicted = *oldest;
            held.erase(oldest);
            evicted->release();
        }
        held.push_back(file);
    }

    // Leaves no dangling pointer to be evicted later. A file that was evicted already is simply
    // not found.
    void forget(ArchiveFile *file) { std::erase(held, file); }

private:
    static constexpr std::size_t capacity = 64;
    std::vector<ArchiveFile *> held;
    std::uint64_t clock = 0;
};

FileIdentity identityOf(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::uint64_t>(st.st_size),
        std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

std::expected<std::unique_ptr<ArchiveFile>, Failure> ArchiveFile::open(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(Failure{
            exitcode::noInput, "cannot read archive: " + path + ": " + std::strerror(errno)});
    struct stat st{};
    // The descriptor is asked, not the path, so the identity belongs to the file actually opened.
    // Directories and pipes are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(Failure{exitcode::noInput, "not a readable archive: " + path});
    }
    std::unique_ptr<ArchiveFile> file(new ArchiveFile(path, fd, identityOf(st)));
    OpenArchiveFiles::shared().used(file.get());
    return file;
}

ArchiveFile::ArchiveFile(std::string path, int fd, const FileIdentity &identity)
    : filePath(std::move(path))
    , opened(identity)
    , fd(fd)
{
}

ArchiveFile::~ArchiveFile()
{
    OpenArchiveFiles::shared().forget(this);
    release();
}

void ArchiveFile::release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    // Swapping with an empty vector gives the memory back, which clear() would not. With
    // `buffered` at 0, no offset counts as held.
    std::vector<char>().swap(buffer);
    buffered = 0;
}

Failure ArchiveFile::changed(const char *how) const
{
    return Failure{
        exitcode::ioError, "archive " + std::string(how) + " while it was read: " + filePath};
}

std::expected<void, Failure> ArchiveFile::ensureOpen()
{
    // Comes before the opening, so that an eviction frees a descriptor before another is taken.
    OpenArchiveFiles::shared().used(this);
    if (fd >= 0)
        return {};
    fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(Failure{
            exitcode::noInput, "cannot read archive: " + filePath + ": " + std::strerror(errno)});
    struct stat st{};
    if (::fstat(fd, &st) != 0 || identityOf(st).inode != opened.inode
        || identityOf(st).device != opened.device)
        return std::unexpected(changed("was replaced"));
    return {};
}

std::optional<FileIdentity> ArchiveFile::currentIdentity()
{
    struct stat st{};
    // An open descriptor reports on the file being read even if the path now leads to another one.
    if (fd >= 0 ? ::fstat(fd, &st) != 0 : ::stat(filePath.c_str(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::expected<void, Failure> ArchiveFile::fill(std::uint64_t offset, std::size_t length)
{
    if (auto o = ensureOpen(); !o)
        return o;
    // `offset` must not exceed the opened size, or the unsigned subtraction wraps. At offset 900
    // of 1000 bytes, a longer request is cut to 100.
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, opened.size - offset));
    if (offset >= bufferOffset && offset + length <= bufferOffset + buffered && buffered > 0)
        return {};
    // Bytes already held that the new window starts with are kept rather than read again.
    std::size_t kept = 0;
    // With bytes 0 to 262,143 held and a longer request at 262,000, the last 144 move to the front
    // and reading goes on at 262,144. The two ranges may overlap, hence memmove().
    if (offset >= bufferOffset && offset < bufferOffset + buffered) {
        kept = static_cast<std::size_t>(bufferOffset + buffered - offset);
        std::memmove(buffer.data(), buffer.data() + (offset - bufferOffset), kept);
    }
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max(length, chunk), opened.size - offset));
    if (buffer.size() < want + padding)
        buffer.resize(want + padding);
    bufferOffset = offset;
    buffered = kept;
    // pread() may return less than asked, so it is repeated. `want` stays within the opened size,
    // so an early end means the file shrank. A failure empties the window, since bufferOffset has
    // already moved.
    while (buffered < want) {
        const ssize_t n = ::pread(
            fd, buffer.data() + buffered, want - buffered, static_cast<off_t>(offset + buffered));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            buffered = 0;
            return std::unexpected(Failure{exitcode::ioError,
                "cannot read archive: " + filePath + ": " + std::strerror(errno)});
        }
        if (n == 0) {
            buffered = 0;
            return std::unexpected(changed("was truncated"));
        }
        buffered += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<FileLine, Failure> ArchiveFile::lineAt(std::uint64_t offset)
{
    // What the buffer holds from `offset` is searched first; only a line that runs past it
    // refills the buffer, from the line's start and with room for twice what was searched.
    std::size_t wanted = 0;
    for (;;) {
        const bool held = fd >= 0 && offset >= bufferOffset && offset < bufferOffset + buffered;
        if (!held || wanted > 0) {
            if (auto f = fill(offset, std::max(wanted, chunk)); !f)
                return std::unexpected(f.error());
        }
        const char *start = buffer.data() + (offset - bufferOffset);
        const std::size_t available = static_cast<std::size_t>(bufferOffset + buffered - offset);
        const void *nl = std::memchr(start, '\n', available);
        // Without a feed, the line ends at the opened size: two bytes at offset 8 of a 10-byte
        // file give length 2 and next 10.
        if (nl || offset + available >= opened.size) {
            FileLine line;
            line.data = start;
            line.length
                = nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - start) : available;
            line.capacity = static_cast<std::size_t>(buffer.data() + buffer.size() - start);
            line.endsWithFeed = nl != nullptr;
            line.next = offset + line.length + (nl ? 1 : 0);
            // A line served without fill() counts as a use too; otherwise a file read steadily
            // from its buffer would look like the oldest.
            OpenArchiveFiles::shared().used(this);
            return line;
        }
        // A 300,000-byte line at offset 0 outruns the first 262,144 bytes, so the next turn asks
        // for 524,288 and finds the feed; `next` is then 300,001.
        wanted = available * 2;
    }
}

std::expected<std::string_view, Failure> ArchiveFile::bytes(
    std::uint64_t offset, std::size_t length)
{
    if (auto f = fill(offset, length); !f)
        return std::unexpected(f.error());
    const std::size_t available = static_cast<std::size_t>(
        std::min<std::uint64_t>(length, bufferOffset + buffered - offset));
    return std::string_view(buffer.data() + (offset - bufferOffset), available);
}

std::expected<std::string_view, Failure> ArchiveFile::ahead(
    std::uint64_t offset, std::size_t atMost)
{
    const bool held = fd >= 0 && offset >= bufferOffset && offset < bufferOffset + buffered;
    const std::size_t available
        = held ? static_cast<std::size_t>(bufferOffset + buffered - offset) : 0;
    // No more than 65,536 bytes are insisted on. Asked for 200,000 with 100,000 held, it returns
    // those without reading; with 50,000 held and plenty left in the file, it refills.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>({atMost, opened.size - offset, chunk / 4}));
    if (available < wanted)
        return bytes(offset, atMost);
    return std::string_view(buffer.data() + (offset - bufferOffset), std::min(available, atMost));
}

} // namespace quillmere::logtool
