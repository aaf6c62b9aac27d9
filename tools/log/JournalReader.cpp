/*
 * Reads the systemd journal as an ordered stream of records. One class owns the library handle and
 * maps the fields of the entry it stands on to a record; the source built on it moves the handle,
 * gathers entries that share a microsecond and sorts them by ID. To find where such a group ends,
 * the source must step onto the following entry, so a flag remembers that this entry is still to
 * be read. Now and then the handle is replaced by a fresh one at the same entry, which is why the
 * source keeps the location and the matches it was opened with.
 */
#include "JournalReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <systemd/sd-journal.h>

namespace quillmere::logtool {

namespace {

// The sd-journal calls return a negative errno value rather than setting errno, hence the sign
// change.
Failure readFailure(int r)
{
    return Failure{exitcode::ioError, std::string("journal read failed: ") + std::strerror(-r)};
}

std::optional<std::int64_t> parseInt(std::string_view text)
{
    std::int64_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number: "12a" and an empty text both give nothing, as does a value
    // too large for 64 bits.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::string bootUuidText(std::string_view hex)
{
    // Text of another length, such as the empty one of an entry without a boot ID, passes through
    // unchanged. The usual 32 digits become upper case groups of 8, 4, 4, 4 and 12, which makes 36
    // characters with the hyphens.
    if (hex.size() != 32)
        return std::string(hex);
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            out.push_back('-');
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i]))));
    }
    return out;
}

} // namespace

// The numbers are hashed as decimal text, and each field is followed by a separator step, so
// message "a" with process ID "1" differs from message "a1" with none. The order of the fields,
// their text form and the separators all shape the result: changing one of them changes the trace
// ID of existing entries.
std::uint64_t journalTraceHash(std::string_view bootId, std::uint64_t monotonic,
    std::uint64_t realtime, std::string_view message, std::string_view pid)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto feed = [&h](std::string_view bytes) {
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 0x100000001b3ULL;
        }
        h ^= 0;
        h *= 0x100000001b3ULL; // a separator byte, so field borders count
    };
    char buf[24];
    feed(bootId);
    auto r = std::to_chars(buf, buf + sizeof buf, monotonic);
    feed(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    r = std::to_chars(buf, buf + sizeof buf, realtime);
    feed(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    feed(message);
    feed(pid);
    return h;
}

std::expected<Journal, Failure> Journal::open(const JournalLocation &location)
{
    sd_journal *j = nullptr;
    int r = 0;
    switch (location.kind) {
    case JournalLocation::Kind::local:
        r = sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY);
        break;
    case JournalLocation::Kind::directory:
        r = sd_journal_open_directory(&j, location.path.c_str(), 0);
        break;
    case JournalLocation::Kind::osRoot:
        r = sd_journal_open_directory(&j, location.path.c_str(), SD_JOURNAL_OS_ROOT);
        break;
    case JournalLocation::Kind::nameSpace:
        r = sd_journal_open_namespace(&j, location.path.c_str(), SD_JOURNAL_LOCAL_ONLY);
        break;
    case JournalLocation::Kind::files: {
        std::vector<const char *> paths;
        for (const auto &f : location.files)
            paths.push_back(f.c_str());
        // The library finds the end of the list by its null pointer.
        paths.push_back(nullptr);
        r = sd_journal_open_files(&j, paths.data(), 0);
        break;
    }
    }
    if (r < 0) {
        // Failing to open the local journal is an I/O error; for a location that was named, it
        // counts as missing input.
        const int status
            = location.kind == JournalLocation::Kind::local ? exitcode::ioError : exitcode::noInput;
        return std::unexpected(Failure{status,
            std::string("cannot open journal") + (location.path.empty() ? "" : " " + location.path)
                + ": " + std::strerror(-r)});
    }
    // Zero lifts the library's size limit on field data, so long messages are not cut off.
    sd_journal_set_data_threshold(j, 0);
    return Journal(j);
}

// Groups are joined by AND and the alternatives inside a group by OR: {{"A=1", "A=2"}, {"B=3"}}
// selects (A=1 or A=2) and B=3. The joining calls go between terms, so the first group and the
// first alternative have none before them. No groups means no restriction.
std::expected<void, Failure> Journal::restrict(const std::vector<std::vector<std::string>> &groups)
{
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0 && sd_journal_add_conjunction(j) < 0)
            return std::unexpected(Failure{exitcode::other, "cannot combine journal matches"});
        for (std::size_t a = 0; a < groups[g].size(); ++a) {
            const std::string &match = groups[g][a];
            if ((a > 0 && sd_journal_add_disjunction(j) < 0)
                || sd_journal_add_match(j, match.data(), match.size()) < 0)
                return std::unexpected(
                    Failure{exitcode::other, "cannot use the journal match " + match});
        }
    }
    return {};
}

Journal::~Journal()
{
    // The handle is null once the object has been moved from.
    if (j)
        sd_journal_close(j);
}

Journal &Journal::operator=(Journal &&other) noexcept
{
    // Without this check a self-assignment would close the handle and then keep it. The scratch
    // strings and the cached boot ID are not taken over: the first are cleared for each entry, and
    // the second is a pair that holds for any journal.
    if (this != &other) {
        if (j)
            sd_journal_close(j);
        j = std::exchange(other.j, nullptr);
    }
    return *this;
}

// The journal must stand on an entry, as it does after a successful move. Fields are first
// collected in whatever order they come, and the fallbacks between them are settled only after the
// loop, when it is known which ones exist. A field that occurs twice keeps its last value, except
// that an unreadable priority changes nothing.
std::expected<void, Failure> Journal::read(LogRecord &rec)
{
    std::uint64_t realtime = 0;
    int r = sd_journal_get_realtime_usec(j, &realtime);
    if (r < 0)
        return std::unexpected(readFailure(r));
    std::uint64_t monotonic = 0;
    sd_id128_t boot;
    // An entry without a usable monotonic time is still read; zero then goes into both its hash
    // and its mach text.
    if (sd_journal_get_monotonic_usec(j, &monotonic, &boot) < 0)
        monotonic = 0;

    rec.clear();
    rec.timeMicros = static_cast<std::int64_t>(realtime);

    // Field data may live in a buffer the next enumeration reuses (compressed fields), so
    // every value is copied; the scratch strings keep their capacity from entry to entry.
    auto &[cmdline, comm, syslogId, unit, userUnit, logSubsystem, logCategory, pid, syslogPid, tid,
        bootId]
        = scratch;
    for (std::string *s : {&cmdline, &comm, &syslogId, &unit, &userUnit, &logSubsystem,
             &logCategory, &pid, &syslogPid, &tid, &bootId})
        s->clear();
    // These flags tell a field that is present but empty from one that is absent: only an absent
    // one falls back to the unit or the syslog identifier.
    bool haveCategory = false;
    bool haveSubsystem = false;
    const void *data = nullptr;
    std::size_t length = 0;
    // Starts at the entry's first field again, whatever an earlier enumeration left behind.
    sd_journal_restart_data(j);
    // Views into the journal's data stay valid until the next move, which is after this
    // function returns; the copies below are the ones the record keeps.
    while ((r = sd_journal_enumerate_available_data(j, &data, &length)) > 0) {
        const std::string_view field(static_cast<const char *>(data), length);
        const auto eq = field.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view name = field.substr(0, eq);
        const std::string_view value = field.substr(eq + 1);
        // The first letter picks the few names worth comparing, which spares the many other fields
        // of an entry the full row of comparisons.
        switch (name.front()) {
        case 'M':
            if (name == "MESSAGE")
                rec.eventMessage.assign(value);
            break;
        case 'P':
            if (name == "PRIORITY") {
                if (auto p = parseInt(value))
                    rec.level = levelFromPriority(static_cast<int>(*p));
            }
            break;
        case 'T':
            if (name == "TID")
                tid.assign(value);
            break;
        case 'S':
            if (name == "SYSLOG_IDENTIFIER")
                syslogId.assign(value);
            else if (name == "SYSLOG_PID")
                syslogPid.assign(value);
            break;
        case 'L':
            if (name == "LOG_SUBSYSTEM") {
                logSubsystem.assign(value);
                haveSubsystem = true;
            } else if (name == "LOG_CATEGORY") {
                logCategory.assign(value);
                haveCategory = true;
            }
            break;
        case 'C':
            if (name == "CODE_FILE") {
                rec.source.file.assign(value);
                rec.hasSource = true;
            } else if (name == "CODE_LINE") {
                rec.source.line = parseInt(value);
                rec.hasSource = true;
            } else if (name == "CODE_FUNC") {
                rec.source.symbol.assign(value);
                rec.hasSource = true;
            }
            break;
        case '_':
            if (name == "_EXE")
                rec.processImagePath.assign(value);
            else if (name == "_CMDLINE")
                cmdline.assign(value);
            else if (name == "_COMM")
                comm.assign(value);
            else if (name == "_PID")
                pid.assign(value);
            else if (name == "_SYSTEMD_UNIT")
                unit.assign(value);
            else if (name == "_SYSTEMD_USER_UNIT")
                userUnit.assign(value);
            else if (name == "_BOOT_ID")
                bootId.assign(value);
            break;
        default:
            break;
        }
    }
    if (r < 0)
        return std::unexpected(readFailure(r));

    // Without an executable path the first word of the command line stands in: "/usr/bin/foo
    // --bar" gives "/usr/bin/foo". A command line without a space is taken whole.
    if (rec.processImagePath.empty() && !cmdline.empty())
        rec.processImagePath.assign(std::string_view(cmdline).substr(0, cmdline.find(' ')));
    rec.senderImagePath = rec.processImagePath;
    // The short name is set only when no path was found at all, with the syslog identifier as the
    // last choice.
    if (rec.processImagePath.empty())
        rec.processOverride = !comm.empty() ? comm : syslogId;
    rec.subsystem = haveSubsystem ? logSubsystem : !unit.empty() ? unit : userUnit;
    rec.category = haveCategory ? logCategory : syslogId;
    // `_PID` wins whenever it is present; the number the program gave to syslog serves only
    // entries without it.
    if (!pid.empty())
        rec.processID = parseInt(pid);
    else if (!syslogPid.empty())
        rec.processID = parseInt(syslogPid);
    if (!tid.empty())
        rec.threadID = parseInt(tid);
    // Both cached strings start out empty, so a first entry without a boot ID correctly gets an
    // empty text too.
    if (bootId != lastBootHex) {
        lastBootText = bootUuidText(bootId);
        lastBootHex = bootId;
    }
    rec.bootUUID = lastBootText;
    if (rec.hasSource && !rec.processImagePath.empty())
        rec.source.image.assign(lastPathComponent(rec.processImagePath));

    const std::uint64_t hash = journalTraceHash(bootId, monotonic, realtime, rec.eventMessage, pid);
    static constexpr char hexDigits[] = "0123456789abcdef";
    char buf[16];
    // Digits are filled in from the right, four bits at a time, so leading zeros stay: a hash of
    // 0x1a gives "000000000000001a". The text is thus 16 characters long for every entry.
    for (int i = 15, shift = 0; i >= 0; --i, shift += 4)
        buf[i] = hexDigits[(hash >> shift) & 0xF];
    rec.traceText.assign(buf, 16);
    rec.traceIsString = true;
    char mach[24];
    const auto end = std::to_chars(mach, mach + sizeof mach, monotonic).ptr;
    rec.machText.assign(mach, end);
    rec.hasMach = true;
    rec.machIsString = false;
    return {};
}

namespace {

// The journal at `location`, restricted to `matches`: a source's first handle and every handle
// it renews to are opened alike.
std::expected<Journal, Failure> openRestricted(
    const JournalLocation &location, const std::vector<std::vector<std::string>> &matches)
{
    auto journal = Journal::open(location);
    if (!journal)
        return journal;
    if (auto restricted = journal->restrict(matches); !restricted)
        return std::unexpected(restricted.error());
    return journal;
}

// Between calls the source is in one of three states: entries of a gathered group are waiting, the
// journal stands on an entry not read yet, or the journal stands on an entry already handed out.
// next() checks them in that order.
class JournalSource final : public EntrySource {
public:
    JournalSource(
        Journal journal, JournalLocation location, std::vector<std::vector<std::string>> matches)
        : journal(std::move(journal))
        , location(std::move(location))
        , matches(std::move(matches))
    {
    }

    // With entries at 10, 10 and 12, the first call reads one, finds another of the same time,
    // gathers both and stops on the 12, marking it unread. It returns the lower ID; the second
    // call takes the other from the group, and the third reads the 12 without moving.
    std::expected<bool, Failure> next(LogRecord &record) override
    {
        if (groupAt < group.size()) {
            std::swap(record, group[groupAt++].second);
            return true;
        }
        if (!onUnread) {
            auto moved = advance();
            if (!moved)
                return std::unexpected(moved.error());
            if (!*moved)
                return false;
        }
        onUnread = false;
        if (auto read = journal.read(record); !read)
            return std::unexpected(read.error());
        // The time of the entry after this one decides whether this microsecond holds more
        // than one; that entry itself is read only when it is handed out.
        auto same = advanceWithin(record.timeMicros);
        if (!same)
            return std::unexpected(same.error());
        if (!*same)
            return true;
        // Gather every entry of this microsecond, then order them by ID.
        group.clear();
        groupAt = 0;
        // The time is copied first because the record is moved into the group on the next line,
        // yet the loop still needs it.
        const std::int64_t micros = record.timeMicros;
        group.emplace_back(record.id(), std::move(record));
        do {
            if (auto read = journal.read(pending); !read)
                return std::unexpected(read.error());
            group.emplace_back(pending.id(), std::move(pending));
            same = advanceWithin(micros);
            if (!same)
                return std::unexpected(same.error());
        } while (*same);
        // Entries with the same ID keep their journal order.
        std::stable_sort(group.begin(), group.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
        std::swap(record, group[groupAt++].second);
        return true;
    }

    std::expected<std::optional<std::int64_t>, Failure> newestMicros() override
    {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        const int r = sd_journal_get_cutoff_realtime_usec(journal.handle(), &from, &to);
        if (r <= 0)
            return std::nullopt;
        return static_cast<std::int64_t>(to);
    }

    // The journal's own realtime index finds the start: nothing before it is read.
    std::expected<void, Failure> narrowTo(const ReadWindow &window) override
    {
        // The time is passed on unsigned, so a negative start would turn into a huge one; such a
        // start, like zero, needs no seek anyway. The seek only sets the position, and the next
        // move lands on an entry. It drops neither a gathered group nor an unread entry, so it
        // belongs before the first next().
        if (window.start && *window.start > 0)
            sd_journal_seek_realtime_usec(
                journal.handle(), static_cast<std::uint64_t>(*window.start));
        return {};
    }

private:
    // Moves to the next journal entry; false at the end.
    std::expected<bool, Failure> advance()
    {
        // The swap comes before the move, while the handle still stands on an entry that is
        // already dealt with and can serve as the common point of both handles.
        if (++sinceReopen >= reopenEvery)
            reopen();
        const int r = sd_journal_next(journal.handle());
        if (r < 0)
            return std::unexpected(readFailure(r));
        return r > 0;
    }

    // Moves on; true when the entry there has the given time (it is then still unread). An
    // entry of another time stays unread for the next call of next().
    std::expected<bool, Failure> advanceWithin(std::int64_t micros)
    {
        auto moved = advance();
        // At the end of the journal nothing is marked unread, so a later next() tries to move
        // again and picks up entries written meanwhile, if the library sees them.
        if (!moved || !*moved)
            return moved;
        std::uint64_t realtime = 0;
        if (const int r = sd_journal_get_realtime_usec(journal.handle(), &realtime); r < 0)
            return std::unexpected(readFailure(r));
        if (static_cast<std::int64_t>(realtime) == micros)
            return true;
        onUnread = true;
        return false;
    }

    // sd-journal keeps every file window it has mapped until it is closed, so a long scan
    // would keep the whole journal resident; a fresh handle at the same entry lets the
    // windows already read go.
    void reopen()
    {
        char *cursor = nullptr;
        if (sd_journal_get_cursor(journal.handle(), &cursor) < 0)
            return; // not on an entry yet (start or just after a seek): try again later
        // The library allocates the cursor text with malloc and leaves freeing it to the caller.
        const std::unique_ptr<char, decltype(&std::free)> owned(cursor, &std::free);
        // Reset before the attempt, so a failed one is repeated after another full round of moves
        // and not at every move.
        sinceReopen = 0;
        // Whatever goes wrong here (a file rotated away or vacuumed meanwhile), the handle in
        // use still reads on correctly; only its windows stay mapped.
        auto fresh = openRestricted(location, matches);
        if (!fresh)
            return;
        // Seeking by cursor only chooses a position near the entry, and the move then lands on
        // one. The test confirms that it is the very same entry; after landing on a neighbour, the
        // stream would skip or repeat entries.
        if (sd_journal_seek_cursor(fresh->handle(), cursor) < 0
            || sd_journal_next(fresh->handle()) <= 0
            || sd_journal_test_cursor(fresh->handle(), cursor) <= 0)
            return;
        // The assignment closes the old handle, which releases its mapped windows.
        journal = std::move(*fresh);
    }

    static constexpr std::uint64_t reopenEvery = 32768;

    Journal journal;
    JournalLocation location;
    std::vector<std::vector<std::string>> matches;
    std::uint64_t sinceReopen = 0;
    LogRecord pending;
    bool onUnread = false; // positioned on an entry that next() has not read yet
    // Pairs of ID and record, so sorting does not build the ID again for each comparison. Records
    // already handed out stay in place, and `groupAt` marks the next one.
    std::vector<std::pair<std::string, LogRecord>> group;
    std::size_t groupAt = 0;
};

} // namespace

std::expected<std::unique_ptr<EntrySource>, Failure> openJournalSource(
    const JournalLocation &location, const std::vector<std::vector<std::string>> &matches)
{
    auto journal = openRestricted(location, matches);
    if (!journal)
        return std::unexpected(journal.error());
    // The source gets its own copies of the location and the matches, as it opens the journal
    // again long after this call.
    return std::make_unique<JournalSource>(std::move(*journal), location, matches);
}

bool isJournalFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof signature);
    // A file that cannot be opened or has fewer than 8 bytes gives false, not an error.
    return in.gcount() == 8 && std::memcmp(signature, "LPKSHHRH", 8) == 0;
}

} // namespace quillmere::logtool
