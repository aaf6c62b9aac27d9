#include "NdjsonArchive.h"

#include "NdjsonLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::logtool {

namespace {

class MappedFile
{
public:
    MappedFile() = default;
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile()
    {
        if (data && size > 0)
            ::munmap(const_cast<char *>(data), size);
    }
    const char *data = nullptr;
    std::size_t size = 0;
};

class NdjsonArchiveSource final : public EntrySource
{
public:
    explicit NdjsonArchiveSource(std::unique_ptr<MappedFile> file) : file(std::move(file)) {}

    std::expected<bool, Failure> next(LogRecord &record) override
    {
        const char *const base = file->data;
        const std::size_t size = file->size;
        while (offset < size) {
            const char *start = base + offset;
            const void *nl = std::memchr(start, '\n', size - offset);
            const std::size_t length =
                nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - start)
                   : size - offset;
            offset += length + (nl ? 1 : 0);
            ++lineNumber;
            releaseReadPages();
            const std::size_t capacity = static_cast<std::size_t>(base + size - start);
            LineKind kind;
            std::string reason;
            if (capacity >= length + simdjson::SIMDJSON_PADDING)
                kind = parser.parse(start, length, capacity, lineNumber, record, reason);
            else
                kind = parser.parse(std::string_view(start, length), lineNumber, record, reason);
            if (kind == LineKind::blank)
                continue;
            if (kind == LineKind::header && !seenContent) {
                seenContent = true;
                continue;
            }
            seenContent = true;
            if (kind != LineKind::entry)
                return std::unexpected(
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
                    return std::unexpected(Failure{
                        exitcode::dataError,
                        "duplicate archive entry at line " + std::to_string(lineNumber)});
                if (recordBefore(record.timeMicros, id, previousMicros, previousId))
                    return std::unexpected(Failure{
                        exitcode::dataError,
                        "archive not sorted at line " + std::to_string(lineNumber)});
            }
            havePrevious = true;
            previousMicros = record.timeMicros;
            std::swap(previousId, currentId);
            return true;
        }
        return false;
    }

    std::expected<std::optional<std::int64_t>, Failure> newestMicros() override
    {
        // The newest entry is the last line that holds one.
        std::size_t end = file->size;
        NdjsonLineParser lastParser;
        LogRecord record;
        while (end > 0) {
            std::size_t begin = end;
            while (begin > 0 && file->data[begin - 1] != '\n')
                --begin;
            std::string reason;
            const auto kind = lastParser.parse(
                std::string_view(file->data + begin, end - begin), 0, record, reason);
            if (kind == LineKind::entry)
                return record.timeMicros;
            if (kind != LineKind::blank && kind != LineKind::header) {
                std::uint64_t line = 1;
                for (std::size_t i = 0; i < begin; ++i)
                    line += file->data[i] == '\n';
                return std::unexpected(Failure{exitcode::dataError,
                                               "malformed archive entry at line "
                                                   + std::to_string(line) + ": " + reason});
            }
            end = begin > 0 ? begin - 1 : 0;
        }
        return std::nullopt;
    }

private:
    // Pages already read are handed back, so a long archive does not stay resident.
    void releaseReadPages()
    {
        constexpr std::size_t step = 4 << 20;
        if (offset < released + 2 * step)
            return;
        const std::size_t upTo = (offset - step) & ~(std::size_t(4095));
        ::madvise(const_cast<char *>(file->data) + released, upTo - released, MADV_DONTNEED);
        released = upTo;
    }

    std::unique_ptr<MappedFile> file;
    std::size_t released = 0;
    NdjsonLineParser parser;
    std::size_t offset = 0;
    std::uint64_t lineNumber = 0;
    bool seenContent = false;
    bool havePrevious = false;
    std::int64_t previousMicros = 0;
    std::string previousId;
    std::string currentId;
};

} // namespace

std::expected<std::unique_ptr<EntrySource>, Failure> openNdjsonArchive(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(Failure{exitcode::noInput, "cannot read archive: " + path + ": "
                                                              + std::strerror(errno)});
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(Failure{exitcode::noInput, "not a readable archive: " + path});
    }
    auto file = std::make_unique<MappedFile>();
    file->size = static_cast<std::size_t>(st.st_size);
    if (file->size > 0) {
        void *p = ::mmap(nullptr, file->size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            file->size = 0;
            return std::unexpected(Failure{exitcode::ioError, "cannot map archive: " + path
                                                                  + ": " + std::strerror(errno)});
        }
        ::madvise(p, file->size, MADV_SEQUENTIAL);
        file->data = static_cast<const char *>(p);
    }
    ::close(fd);
    return std::make_unique<NdjsonArchiveSource>(std::move(file));
}

} // namespace quillmere::logtool
