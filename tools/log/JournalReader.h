#pragma once

#include "EntrySource.h"

#include <string>
#include <utility>
#include <vector>

struct sd_journal;

namespace quillmere::logtool {

// Where journal entries come from.
struct JournalLocation {
    enum class Kind { local, directory, files, nameSpace, osRoot } kind = Kind::local;
    std::string path; // directory, namespace name or OS root
    std::vector<std::string> files; // for Kind::files
};

// An open journal and the mapping of its fields onto records.
class Journal {
public:
    static std::expected<Journal, Failure> open(const JournalLocation &location);
    Journal(Journal &&other) noexcept
        : j(std::exchange(other.j, nullptr))
    {
    }
    Journal(const Journal &) = delete;
    Journal &operator=(Journal &&other) noexcept;
    ~Journal();

    sd_journal *handle() const { return j; }
    // Restricts the entries to those matching every group (one alternative of each).
    std::expected<void, Failure> restrict(const std::vector<std::vector<std::string>> &groups);
    // Fills the record from the entry the journal is positioned at.
    std::expected<void, Failure> read(LogRecord &record);

private:
    explicit Journal(sd_journal *j)
        : j(j)
    {
    }
    sd_journal *j = nullptr;
    struct Scratch {
        std::string cmdline, comm, syslogId, unit, userUnit, logSubsystem, logCategory, pid,
            syslogPid, tid, bootId;
    } scratch;
    // Entries of one boot share the boot ID's text.
    std::string lastBootHex, lastBootText;
};

// The entries of a journal in `show` order: journal order, entries of one microsecond
// ordered by ID.
std::expected<std::unique_ptr<EntrySource>, Failure> openJournalSource(
    const JournalLocation &location, const std::vector<std::vector<std::string>> &matches = {});

// True when the file starts with the journal file signature.
bool isJournalFile(const std::string &path);

// The stable trace ID of a journal entry: 64-bit FNV-1a over its boot ID, monotonic and
// realtime timestamps, message and process ID.
std::uint64_t journalTraceHash(std::string_view bootId, std::uint64_t monotonic,
    std::uint64_t realtime, std::string_view message, std::string_view pid);

} // namespace quillmere::logtool
