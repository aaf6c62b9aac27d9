#include "Commands.h"

#include "DeviceWatch.h"
#include "FeedFollower.h"
#include "JournalReader.h"
#include "NdjsonArchive.h"
#include "RecordFilter.h"
#include "RecordWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <systemd/sd-journal.h>
#include <thread>
#include <unistd.h>

namespace quillmere::logtool {

namespace {

int reportFailure(const Failure &failure)
{
    return report(failure.status, failure.message);
}

std::string environment(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The journal the environment names (tests and the runner's devices), else the local one.
JournalLocation journalFromEnvironment()
{
    JournalLocation location;
    if (auto dir = environment("QUILLMERE_LOG_JOURNAL_DIR"); !dir.empty()) {
        location.kind = JournalLocation::Kind::directory;
        location.path = dir;
    } else if (auto ns = environment("QUILLMERE_LOG_JOURNAL_NAMESPACE"); !ns.empty()) {
        location.kind = JournalLocation::Kind::nameSpace;
        location.path = ns;
    } else if (auto root = environment("QUILLMERE_LOG_JOURNAL_ROOT"); !root.empty()) {
        location.kind = JournalLocation::Kind::osRoot;
        location.path = root;
    }
    return location;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::expected<std::unique_ptr<EntrySource>, Failure> openArchive(
    const std::string &path, const RecordFilter &filter)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::unexpected(Failure{exitcode::noInput, "archive not found: " + path});
        return std::unexpected(Failure{
            exitcode::noInput, "cannot read archive: " + path + ": " + std::strerror(errno)});
    }
    if (S_ISREG(st.st_mode)) {
        if (isJournalFile(path)) {
            JournalLocation location{JournalLocation::Kind::files, {}, {path}};
            return openJournalSource(location, filter.journalMatches());
        }
        return openNdjsonArchive(path);
    }
    if (!S_ISDIR(st.st_mode))
        return std::unexpected(Failure{exitcode::noInput, "not a log archive: " + path});
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return std::unexpected(Failure{
            exitcode::noInput, "cannot read archive: " + path + ": " + std::strerror(errno)});
    std::vector<std::string> journals;
    std::vector<std::string> ndjson;
    while (dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.front() == '.')
            continue;
        const std::string full = path + "/" + name;
        struct stat est{};
        if (::stat(full.c_str(), &est) != 0 || !S_ISREG(est.st_mode))
            continue;
        if (endsWith(name, ".journal") || endsWith(name, ".journal~"))
            journals.push_back(full);
        else if (endsWith(name, ".ndjson"))
            ndjson.push_back(full);
    }
    ::closedir(dir);
    std::sort(journals.begin(), journals.end());
    std::sort(ndjson.begin(), ndjson.end());
    std::vector<std::unique_ptr<EntrySource>> sources;
    if (!journals.empty()) {
        auto source = openJournalSource(
            {JournalLocation::Kind::files, {}, journals}, filter.journalMatches());
        if (!source)
            return source;
        sources.push_back(std::move(*source));
    }
    // The folder's own path without links, once for all its files.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(path.c_str(), nullptr), &std::free);
    for (const auto &file : ndjson) {
        std::optional<std::string> absolute;
        if (real)
            absolute = std::string(real.get()) + file.substr(path.size());
        auto source = openNdjsonArchive(file, absolute);
        if (!source)
            return source;
        sources.push_back(std::move(*source));
    }
    if (sources.empty())
        return std::unexpected(
            Failure{exitcode::noInput, "not a log archive (no journal or ndjson files): " + path});
    return mergeSources(std::move(sources));
}

struct Window {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
};

std::expected<Window, Failure> resolveBounds(
    const TimeBounds &bounds, EntrySource &source, bool fromArchive)
{
    Window window{bounds.startMicros, bounds.endMicros};
    if (bounds.lastMicros) {
        std::int64_t newest = 0;
        if (fromArchive) {
            auto n = source.newestMicros();
            if (!n)
                return std::unexpected(n.error());
            if (!*n)
                return window; // an empty archive: nothing to write either way
            newest = **n;
        } else {
            newest = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                         .count();
        }
        const std::int64_t from = newest - *bounds.lastMicros;
        window.start = window.start ? std::max(*window.start, from) : from;
    }
    return window;
}

// An entry the predicate cannot be decided for ends the command: leaving it out would pass an
// engine limit off as "no match".
int undecided(const std::string &message)
{
    return report(exitcode::usage, "predicate cannot be evaluated: " + message);
}

// Reads the source in order within the window and hands each matching entry on.
template <typename Sink>
int scan(EntrySource &source, const Window &window, const RecordFilter &filter, Sink &&sink)
{
    if (auto narrowed = source.narrowTo({window.start, window.end, &filter}); !narrowed)
        return reportFailure(narrowed.error());
    LogRecord record;
    for (;;) {
        auto got = source.next(record);
        if (!got)
            return reportFailure(got.error());
        if (!*got)
            return exitcode::success;
        if (window.start && record.timeMicros < *window.start)
            continue;
        if (window.end && record.timeMicros >= *window.end)
            return exitcode::success; // entries come in order: nothing later can match
        const auto matched = filter.matches(record);
        if (!matched)
            return undecided(matched.error());
        if (*matched)
            sink(record);
    }
}

std::string errnoText()
{
    return std::strerror(errno);
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a new file next to `path` for its replacement. O_EXCL refuses any name that exists,
// a symbolic link included, so nothing planted there is followed or overwritten.
std::expected<std::pair<int, std::string>, Failure> createTemporaryNextTo(const std::string &path)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", random());
        std::string name = path + ".partial" + suffix;
        const int fd = ::open(
            name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd >= 0)
            return std::pair{fd, std::move(name)};
        if (errno != EEXIST)
            return std::unexpected(
                Failure{exitcode::ioError, "cannot write " + path + ": " + errnoText()});
    }
    return std::unexpected(
        Failure{exitcode::ioError, "cannot write " + path + ": no free temporary name"});
}

// Only a regular file or nothing may be replaced; a device, FIFO, folder or link at the path is
// left alone.
std::expected<void, Failure> checkReplaceable(const std::string &path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return std::unexpected(Failure{
                exitcode::ioError, "cannot write " + path + ": not a regular file, not replaced"});
    } else if (errno != ENOENT) {
        return std::unexpected(
            Failure{exitcode::ioError, "cannot write " + path + ": " + errnoText()});
    }
    return {};
}

// Puts what `write` writes to a descriptor at `path` in one step: written to a new file beside
// it, synced, then renamed over it (see checkReplaceable for what is refused).
std::expected<void, Failure> replaceFile(
    const std::string &path, const std::function<bool(int fd)> &write)
{
    const auto failure = [&path](const std::string &reason) {
        return std::unexpected(Failure{exitcode::ioError, "cannot write " + path + ": " + reason});
    };
    if (auto replaceable = checkReplaceable(path); !replaceable)
        return replaceable;
    auto temporary = createTemporaryNextTo(path);
    if (!temporary)
        return std::unexpected(temporary.error());
    const auto &[fd, name] = *temporary;
    std::string reason;
    if (!write(fd) || ::fsync(fd) != 0)
        reason = errnoText();
    if (::close(fd) != 0 && reason.empty())
        reason = errnoText();
    if (reason.empty() && ::rename(name.c_str(), path.c_str()) != 0)
        reason = errnoText();
    if (reason.empty())
        return {};
    ::unlink(name.c_str());
    return failure(reason);
}

} // namespace

int report(int status, const std::string &message)
{
    std::fprintf(stderr, "log: %s\n", message.c_str());
    return status;
}

int runShow(const Command &command)
{
    auto filter = RecordFilter::make(command.levels, command.predicates);
    if (!filter)
        return report(exitcode::usage, "invalid predicate: " + filter.error());
    auto source = command.archive
        ? openArchive(*command.archive, *filter)
        : openJournalSource(journalFromEnvironment(), filter->journalMatches());
    if (!source)
        return reportFailure(source.error());
    auto window = resolveBounds(command.bounds, **source, command.archive.has_value());
    if (!window)
        return reportFailure(window.error());
    OutputBuffer out;
    RecordSerializer serializer({.withSource = command.withSource});
    const int status = scan(**source, *window, *filter, [&](const LogRecord &record) {
        serializer.append(out.data(), record);
        out.lineAdded();
    });
    out.flush();
    return status;
}

int runCollect(const Command &command)
{
    auto filter = RecordFilter::make({.info = true, .debug = true}, command.predicates);
    if (!filter)
        return report(exitcode::usage, "invalid predicate: " + filter.error());
    // Refused before the journal is read, and checked again when the archive is put in place.
    if (auto replaceable = checkReplaceable(*command.output); !replaceable)
        return reportFailure(replaceable.error());
    auto source = openJournalSource(journalFromEnvironment(), filter->journalMatches());
    if (!source)
        return reportFailure(source.error());
    auto window = resolveBounds(command.bounds, **source, false);
    if (!window)
        return reportFailure(window.error());
    // The journal's own order can step back when the clock did; an archive must be sorted,
    // so the entries are gathered and sorted before they are written.
    std::vector<std::pair<std::string, std::string>> lines; // (sort key, line)
    RecordSerializer serializer({.withSource = true});
    const int status = scan(**source, *window, *filter, [&](const LogRecord &record) {
        char key[24];
        std::snprintf(key, sizeof key, "%020lld", static_cast<long long>(record.timeMicros));
        std::string line;
        serializer.append(line, record);
        lines.emplace_back(std::string(key) + record.id(), std::move(line));
    });
    if (status != exitcode::success)
        return status;
    std::stable_sort(
        lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const auto written = replaceFile(*command.output, [&lines](int fd) {
        std::string chunk = "{\"format\":\"ndjson-logarchive\",\"version\":1}\n";
        for (const auto &entry : lines) {
            chunk.append(entry.second);
            if (chunk.size() >= OutputBuffer::threshold) {
                if (!writeAll(fd, chunk))
                    return false;
                chunk.clear();
            }
        }
        return writeAll(fd, chunk);
    });
    if (!written)
        return reportFailure(written.error());
    return exitcode::success;
}

namespace {

int deviceGone(const DeviceWatch &watch)
{
    return report(exitcode::other, "device " + watch.udid() + " is no longer booted");
}

int streamFeed(const std::string &path, const RecordFilter &filter, RecordSerializer &serializer,
    std::optional<DeviceWatch> &device)
{
    const bool replay = environment("QUILLMERE_LOG_FEED_REPLAY") == "1";
    const double rate = std::atof(environment("QUILLMERE_LOG_FEED_RATE").c_str());
    auto feed = FeedFollower::open(path, replay, rate);
    if (!feed)
        return reportFailure(feed.error());
    OutputBuffer out;
    LogRecord record;
    for (;;) {
        if (device && !device->stillBooted())
            return out.flush(), deviceGone(*device);
        const auto delay = feed->paceDelay();
        if (delay > std::chrono::steady_clock::duration{}) {
            out.flush();
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(delay, DeviceWatch::interval));
            continue;
        }
        auto got = feed->next(record);
        if (!got)
            return out.flush(), reportFailure(got.error());
        if (*got == FeedFollower::Got::caughtUp) {
            out.flush();
            feed->wait(DeviceWatch::interval);
            continue;
        }
        const auto matched = filter.matches(record);
        if (!matched)
            return out.flush(), undecided(matched.error());
        if (*matched) {
            serializer.append(out.data(), record);
            out.lineAdded();
        }
    }
}

constexpr std::uint64_t journalPollMicros = 20'000;

int streamJournal(
    const RecordFilter &filter, RecordSerializer &serializer, std::optional<DeviceWatch> &device)
{
    auto journal = Journal::open(journalFromEnvironment());
    if (!journal)
        return reportFailure(journal.error());
    // No journal matches here: a tail position taken under matches that nothing satisfies yet
    // can skip the first entries that arrive.
    sd_journal *j = journal->handle();
    // Only entries added after the start are written.
    int r = sd_journal_seek_tail(j);
    if (r >= 0)
        r = sd_journal_previous(j);
    // An empty journal leaves the reader at its tail, and the first entries that arrive would be
    // stepped over as "before the tail"; from the head of an empty journal every entry is new.
    if (r == 0)
        r = sd_journal_seek_head(j);
    if (r < 0)
        return report(exitcode::ioError, std::string("journal read failed: ") + std::strerror(-r));
    OutputBuffer out;
    LogRecord record;
    for (;;) {
        if (device && !device->stillBooted())
            return out.flush(), deviceGone(*device);
        r = sd_journal_next(j);
        if (r < 0)
            return out.flush(),
                   report(
                       exitcode::ioError, std::string("journal read failed: ") + std::strerror(-r));
        if (r == 0) {
            out.flush();
            // journald announces appended entries to inotify watchers only every quarter of a
            // second; the entries themselves are visible in the shared mapping at once, so a
            // short wait keeps a live line's delay well below that.
            r = sd_journal_wait(j, journalPollMicros);
            // SD_JOURNAL_INVALIDATE (files added or rotated) needs nothing: reading goes on.
            if (r < 0)
                return report(
                    exitcode::ioError, std::string("journal read failed: ") + std::strerror(-r));
            continue;
        }
        if (auto read = journal->read(record); !read)
            return out.flush(), reportFailure(read.error());
        const auto matched = filter.matches(record);
        if (!matched)
            return out.flush(), undecided(matched.error());
        if (*matched) {
            serializer.append(out.data(), record);
            out.lineAdded();
        }
    }
}

} // namespace

int runStream(const Command &command)
{
    auto filter = RecordFilter::make(command.levels, command.predicates);
    if (!filter)
        return report(exitcode::usage, "invalid predicate: " + filter.error());
    auto device = DeviceWatch::fromEnvironment();
    RecordSerializer serializer({.withSource = command.withSource});
    if (auto feed = environment("QUILLMERE_LOG_FEED"); !feed.empty())
        return streamFeed(feed, *filter, serializer, device);
    return streamJournal(*filter, serializer, device);
}

} // namespace quillmere::logtool
