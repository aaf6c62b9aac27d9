// The log tool against the tools a user would otherwise reach for: `show` over a 1,000,000-entry
// archive with a selective predicate, beside jq on the same ndjson file and journalctl on the
// same journal files; and the live stream's latency from sd_journal_send to a line on standard
// output. The archives are written once into the build folder and kept for later runs.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <systemd/sd-journal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. spawnChild copies the variables into the child's
// environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// The line counts expected by the benchmarks below follow from this number and from the remainders
// taken in entryAt.
constexpr int entryCount = 1'000'000;
// Entry i takes name i % 8, so each name has one entry in eight. Adding or removing a name changes
// the expected counts.
const char *const processes[]
    = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};

// Gives the path of a program of this build. Names without a slash, such as jq, are looked up in
// PATH by posix_spawnp instead.
std::string tool(const char *name)
{
    return std::string(QUILLMERE_BINARY_DIR) + "/bin/" + name;
}

// A plain pair of process and read end that releases nothing by itself: runCountingLines closes
// the pipe and reaps the process on its own.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Starts a program with an argument vector, its standard output on a pipe.
std::optional<Child> spawnChild(
    const std::vector<std::string> &args, const std::vector<std::string> &extraEnv = {})
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child, except for the copy that the dup2
    // action below puts on its standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // Messages on standard error are dropped, so they neither mix with the bench's report nor
    // count as output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    // The pointers borrow the strings of args, which must not be empty, as its first string names
    // the program.
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // The extra variables come first, so a lookup that takes the first match, as getenv does,
    // finds them before an inherited one of the same name.
    std::vector<std::string> envStore(extraEnv);
    for (char **e = environ; *e; ++e)
        envStore.emplace_back(*e);
    // Pointers are taken only once envStore is complete. Growing the vector moves its strings, and
    // pointers taken earlier would dangle.
    std::vector<char *> envp;
    for (auto &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // The parent then closes its write end. While that stayed open, a reader of the pipe would
    // never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawnp returns the error number itself, so zero is the only success.
    if (r != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    return Child{pid, fds[0]};
}

// Runs a program to its end; gives the number of output lines, or -1 on failure.
long runCountingLines(const std::vector<std::string> &args)
{
    auto child = spawnChild(args);
    if (!child)
        return -1;
    long lines = 0;
    char buf[1 << 16];
    ssize_t n;
    // The pipe is emptied before the wait below, as a child blocked on a full pipe would never
    // exit. Newlines are counted, so a last line without one is left out.
    while ((n = ::read(child->out, buf, sizeof buf)) > 0)
        lines += std::count(buf, buf + n, '\n');
    ::close(child->out);
    int status = 0;
    ::waitpid(child->pid, &status, 0);
    // A nonzero exit or a death by signal gives -1, whatever was printed before it.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? lines : -1;
}

// The fields of entry i, the same in the ndjson archive and in the journal.
struct Entry {
    // Microseconds since the Unix epoch.
    std::int64_t micros = 0;
    const char *process = nullptr;
    // Index from 0 to 4 into types in appendNdjson and priorities in appendExport, which must keep
    // the same order.
    int kind = 0;
};

// Everything follows from i, so both archives hold the same entries. Entry 9 is from beta, has
// kind 4 and lies 9 ms after the first; the million entries span 1,000 seconds.
Entry entryAt(qint64 i)
{
    return {1740823200LL * 1'000'000 + std::int64_t(i) * 1000, processes[i % 8], int(i % 5)};
}

void appendNdjson(qint64 i, QByteArray &out)
{
    static const char *const types[] = {"Default", "Info", "Debug", "Error", "Fault"};
    static BenchSupport::UtcTimestamps timestamps;
    const Entry e = entryAt(i);
    const char *p = e.process;
    char line[1024];
    // None of the values needs JSON escaping, so they are printed as they are. A line stays well
    // below the buffer's size, so n is its true length.
    const int n = std::snprintf(line, sizeof line,
        "{\"timestamp\":\"%s+0000\",\"messageType\":\"%s\","
        "\"eventMessage\":\"request %d handled by %s worker with status %d\","
        "\"processImagePath\":\"/usr/bin/%s\",\"senderImagePath\":\"/usr/bin/%s\","
        "\"subsystem\":\"%s.service\",\"category\":\"%s\",\"processID\":%d,"
        "\"traceID\":\"%016x\",\"machTimestamp\":%d,\"volatile\":false}\n",
        timestamps.text(e.micros).constData(), types[e.kind], int(i), p, int(i % 500), p, p, p, p,
        int(1000 + i % 8), unsigned(i), int(1'000'000 + i));
    out.append(line, n);
}

// Journal export format, which systemd-journal-remote turns into journal files.
void appendExport(qint64 i, QByteArray &out)
{
    // Syslog priorities in the order of the ndjson types: notice, info, debug, err and crit.
    static const int priorities[] = {5, 6, 7, 3, 2};
    const Entry e = entryAt(i);
    const char *p = e.process;
    char line[1024];
    // The empty line at the end separates this entry from the next in the export format. Both
    // clocks rise with i, so the entries have one order by either of them.
    const int n = std::snprintf(line, sizeof line,
        "__REALTIME_TIMESTAMP=%lld\n__MONOTONIC_TIMESTAMP=%d\n"
        "_BOOT_ID=0123456789abcdef0123456789abcdef\n"
        "MESSAGE=request %d handled by %s worker with status %d\nPRIORITY=%d\n"
        "_PID=%d\n_EXE=/usr/bin/%s\n_COMM=%s\nSYSLOG_IDENTIFIER=%s\n"
        "_SYSTEMD_UNIT=%s.service\n\n",
        static_cast<long long>(e.micros), int(1'000'000 + i), int(i), p, int(i % 500),
        priorities[e.kind], int(1000 + i % 8), p, p, p, p);
    out.append(line, n);
}

struct Archives {
    fs::path ndjson;
    fs::path journalDir;
    bool journalReady = false;
};

// Written once into the build folder and kept for later runs.
const Archives &archives()
{
    // Built on the first call and shared from then on. The benchmarks call archives() before their
    // loops, so the writing is never timed.
    static const Archives a = [] {
        Archives a;
        // The name carries the entry count, so another count means another file. A change to
        // appendNdjson alone leaves the name as it is.
        a.ndjson = BenchSupport::cachedArchive(
            QStringLiteral("log-show-%1.logarchive").arg(entryCount), entryCount, appendNdjson)
                       .toStdString();
        const auto journal = BenchSupport::cachedFixture(
            QStringLiteral("log-show-%1.journal").arg(entryCount), [](const QString &dir) {
                const fs::path folder = dir.toStdString();
                const fs::path exportText = folder / "bench.export";
                fs::create_directories(folder);
                if (!BenchSupport::writeLines(
                        QString::fromStdString(exportText.string()), entryCount, appendExport))
                    return false;
                const std::string output = "--output=" + (folder / "bench.journal").string();
                // Only -1 is a failure here: a converter that prints nothing to standard output
                // gives zero lines and has still succeeded.
                const bool made = runCountingLines({"/lib/systemd/systemd-journal-remote", output,
                                      exportText.string()})
                    >= 0;
                // The text is only the converter's input, and the converter has ended by now, so
                // it is removed whether or not the journal was made.
                fs::remove(exportText);
                return made;
            });
        a.journalReady = journal.has_value();
        if (journal)
            a.journalDir = journal->toStdString();
        return a;
    }();
    return a;
}

// SkipWithError marks the run but does not leave the benchmark, so callers return on false before
// they reach their loop.
bool journalReady(benchmark::State &state)
{
    if (!archives().journalReady)
        state.SkipWithError("systemd-journal-remote could not build the journal");
    return archives().journalReady;
}

// A predicate that keeps about one entry in 500 on the ndjson archive.
const std::string ndjsonPredicate = "category == \"beta\" AND eventMessage CONTAINS \"status 7\"";

// Checks the count of the last iteration, so a fast but wrong answer is an error, as is the -1 of
// a failed program. Items are the entries searched, not the lines printed.
void report(benchmark::State &state, long lines, long expected)
{
    if (lines != expected)
        state.SkipWithError(("unexpected output line count " + std::to_string(lines)).c_str());
    state.SetItemsProcessed(state.iterations() * entryCount);
    state.counters["matches"] = double(lines);
}

void BM_ShowNdjson(benchmark::State &state)
{
    const auto &a = archives();
    long lines = 0;
    for (auto _ : state)
        lines = runCountingLines({tool("quillmere-log"), "show", "--archive", a.ndjson.string(),
            "--style", "ndjson", "--info", "--debug", "--predicate", ndjsonPredicate});
    // Status is i % 500, and the text "status 7" also begins 70 to 79. With i % 8 equal to 1 for
    // beta, 73 and 577 match in every 1,000 entries, which makes 2,000. Half of them are Debug
    // entries (577 % 5 is 2), so the count holds only with that level shown.
    report(state, lines, 2000);
}

void BM_JqNdjson(benchmark::State &state)
{
    const auto &a = archives();
    long lines = 0;
    // With -c jq prints each match on one line; its usual indented form would spoil the line
    // count.
    for (auto _ : state)
        lines = runCountingLines({"jq", "-c",
            "select(.category == \"beta\" and (.eventMessage | "
            "contains(\"status 7\")))",
            a.ndjson.string()});
    report(state, lines, 2000);
}

// On journal files the equalities go to the journal's own indexes, as journalctl's matches do.
void BM_ShowJournal(benchmark::State &state)
{
    const auto &a = archives();
    if (!journalReady(state))
        return;
    long lines = 0;
    for (auto _ : state)
        lines = runCountingLines({tool("quillmere-log"), "show", "--archive", a.journalDir.string(),
            "--info", "--debug", "--predicate", "category == \"beta\""});
    // Beta is one name in eight, so 125,000 entries match.
    report(state, lines, entryCount / 8);
}

void BM_JournalctlJson(benchmark::State &state)
{
    const auto &a = archives();
    if (!journalReady(state))
        return;
    long lines = 0;
    // The plus sign joins the two matches with "or". The entries written by appendExport have no
    // LOG_CATEGORY, so it is the identifier that matches here.
    for (auto _ : state)
        lines = runCountingLines({"journalctl", "--directory", a.journalDir.string(), "-o", "json",
            "LOG_CATEGORY=beta", "+", "SYSLOG_IDENTIFIER=beta"});
    report(state, lines, entryCount / 8);
}

// A predicate the journal cannot index (the process name from the executable path), so every
// entry is read and mapped.
void BM_ShowJournalScan(benchmark::State &state)
{
    const auto &a = archives();
    if (!journalReady(state))
        return;
    long lines = 0;
    for (auto _ : state)
        lines = runCountingLines(
            {tool("quillmere-log"), "show", "--archive", a.journalDir.string(), "--info", "--debug",
                "--predicate", "process == \"beta\" AND eventMessage CONTAINS \"status 7\""});
    report(state, lines, 2000);
}

// journalctl reading every entry too, filtering on the message.
void BM_JournalctlScan(benchmark::State &state)
{
    const auto &a = archives();
    if (!journalReady(state))
        return;
    long lines = 0;
    for (auto _ : state)
        lines = runCountingLines({"journalctl", "--directory", a.journalDir.string(), "-o", "json",
            "--grep", "status 7$"});
    // The dollar sign ties the 7 to the end of the message, which leaves out 70 to 79. One entry
    // in 500 matches, whatever its process, so the count is again 2,000.
    report(state, lines, 2000);
}

// The stream watches the journal (inotify) once it has found its starting point.
bool waitUntilWatching(pid_t pid)
{
    const fs::path fdinfo = "/proc/" + std::to_string(pid) + "/fdinfo";
    // Waits for up to about 10 seconds, in steps of 5 ms.
    for (int i = 0; i < 2000; ++i) {
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives an empty loop instead of an
        // exception.
        for (const auto &entry : fs::directory_iterator(fdinfo, ec)) {
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            // The kernel lists such a line for each watch, so an inotify descriptor that has no
            // watch yet does not count.
            if (text.find("inotify wd:") != std::string::npos)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A journald of the bench's own, in a private mount namespace (needs root), so sd_journal_send
// reaches it and the machine's journal is untouched.
bool startPrivateJournald(pid_t &daemon, std::string &why)
{
    if (::geteuid() != 0) {
        why = "needs root";
        return false;
    }
    // The order matters: the new namespace comes first, then its mounts are made private so that
    // later ones do not spread to the machine, and only then is /run covered. Children started
    // afterwards see the same mounts.
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
        why = std::string("no private mount namespace: ") + std::strerror(errno);
        return false;
    }
    // journald stores its files in this folder when it exists, so an empty tmpfs is laid over it.
    if (fs::is_directory("/var/log/journal"))
        ::mount("tmpfs", "/var/log/journal", "tmpfs", 0, "mode=0755");
    auto child = spawnChild({"/lib/systemd/systemd-journald"});
    if (!child) {
        why = "journald did not start";
        return false;
    }
    ::close(child->out);
    daemon = child->pid;
    // Allows about 5 seconds for the socket that sd_journal_send writes to. /run was covered just
    // before, so a socket found here is the new daemon's.
    for (int i = 0; i < 1000 && !fs::exists("/run/systemd/journal/socket"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists("/run/systemd/journal/socket");
}

void BM_StreamLatency(benchmark::State &state)
{
    pid_t daemon = -1;
    std::string why;
    if (!startPrivateJournald(daemon, why)) {
        state.SkipWithError(("no journald: " + why).c_str());
        return;
    }
    // The category asked for is the identifier the probes are sent with, so other messages in the
    // journal stay out of the output.
    auto stream = spawnChild({tool("quillmere-log"), "stream", "--style", "ndjson", "--level",
        "info", "--predicate", "category == \"qm-bench\""});
    std::vector<double> latencies;
    using clock = std::chrono::steady_clock;
    // Probes start only once the stream watches the journal; an earlier one could fall before its
    // starting point.
    if (!stream || !waitUntilWatching(stream->pid)) {
        state.SkipWithError("the stream did not start");
        return;
    }
    for (auto _ : state) {
        constexpr int samples = 300;
        std::string pending;
        for (int i = 0; i < samples; ++i) {
            // The clock starts before the send, so the latency covers the call itself, journald
            // and the stream.
            const auto sent = clock::now();
            sd_journal_send(
                "MESSAGE=latency probe %d", i, "PRIORITY=6", "SYSLOG_IDENTIFIER=qm-bench", nullptr);
            // Read until this probe's line arrives.
            const std::string marker = "latency probe " + std::to_string(i) + "\"";
            // The marker ends with the quote that closes the JSON string, so probe 1 is not
            // mistaken for probe 10.
            while (pending.find(marker) == std::string::npos) {
                pollfd p{stream->out, POLLIN, 0};
                // A wait ends after 5 seconds without output, so a lost probe cannot hang the run.
                if (::poll(&p, 1, 5000) <= 0)
                    break;
                char buf[4096];
                const ssize_t n = ::read(stream->out, buf, sizeof buf);
                if (n <= 0)
                    break;
                pending.append(buf, std::size_t(n));
            }
            latencies.push_back(
                std::chrono::duration<double, std::milli>(clock::now() - sent).count());
            // Drops the text before this probe's marker. The marker itself may stay, as the next
            // probe looks for another number; if it was not found, the whole buffer is cleared.
            pending.erase(0, pending.find(marker));
            // The pause falls outside the sample just taken and keeps the probes apart, so that
            // each is delivered singly and not as part of a burst.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ::kill(stream->pid, SIGTERM);
    ::waitpid(stream->pid, nullptr, 0);
    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
    ::umount2("/var/log/journal", MNT_DETACH);
    ::umount2("/run", MNT_DETACH);
    // The percentiles are read by position, which needs sorted values: of 300 samples, p50 is at
    // index 150, p99 at 297 and the maximum at 299.
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty())
        return;
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_ms"] = latencies.back();
}

} // namespace

// The work is done in child processes, so real time is reported; this process's own CPU time would
// show little of it.
BENCHMARK(BM_ShowNdjson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JqNdjson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ShowJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JournalctlJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShowJournalScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JournalctlScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// Registered last, as the run leaves this process in its own mount namespace, which any benchmark
// after it would share.
BENCHMARK(BM_StreamLatency)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    return BenchSupport::runBenchmarks(argc, argv);
}
