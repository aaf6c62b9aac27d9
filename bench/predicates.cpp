// Lane predicate evaluation, the per-batch cost of live ingestion:
// (a) a 2,000-entry batch against the sixteen lanes of the synthetic-load window;
// (b) 32,000 entries (a full session buffer) against one four-clause compiled predicate;
// (c) one entry against a regular expression that backtracks without bound, which its step
//     limit stops: the most one MATCHES can cost an entry.
#include "filter/LogEventPredicateRecord.h"
#include "filter/PredicateCompiler.h"
#include "model/FieldConfig.h"
#include "model/LogEvent.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Entries depend on the seed and the order of the pick calls: adding or moving one changes all the
// values drawn after it, and with them the match counts. The distribution's algorithm is left to
// the standard library, so counts may also differ between library implementations.
std::vector<LogEvent> makeEntries(int count)
{
    // The list mixes names that differ mostly in a suffix, one with a non-ASCII letter and an
    // empty one. The accented texts need fromUtf8 below; the pure ASCII tables can use fromLatin1.
    static const char *const subsystems[] = {"com.apple.network", "com.apple.CFNetwork",
        "com.apple.wifi", "com.apple.WiFiManager", "com.apple.bluetooth", "com.apple.defaults",
        "com.apple.launchservices", "com.apple.runningboard", "com.quillmere.fixture",
        "com.example.Café", "", "org.freedesktop.systemd1"};
    static const char *const processes[]
        = {"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder",
            "/usr/libexec/nsurlsessiond", "/usr/sbin/bluetoothd", "/usr/libexec/runningboardd",
            "/Applications/Safari.app/Contents/MacOS/Safari", "/usr/lib/systemd/systemd-journald"};
    static const char *const levels[] = {"Default", "Info", "Debug", "Error", "Fault"};
    static const char *const messages[] = {
        "Task <8F1C2B4A-1D2E-4F00-9A11-2B3C4D5E6F70>.<1> finished with error [-1001] timeout",
        "nw_connection_receive_internal_block_invoke [C12] Receive reply failed with error",
        "Received event from RunningBoard: process state update for pid 4242",
        "Résumé du réseau: connexion établie vers l’hôte distant après 3 tentatives",
        "Scheduling the next sync in 300 seconds; no pending work items remain",
        "Finder window did become key; restoring sidebar selection and toolbar state",
    };
    std::mt19937 rng(42);
    // Both bounds of the distribution are inclusive, hence n - 1. The sizes passed to pick are
    // written by hand and must follow the tables: 5 levels, 6 messages, 6 processes and 12
    // subsystems. Too large a number would read past the end of a table.
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::vector<LogEvent> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        LogEvent e;
        e.id = QString::number(i);
        e.messageType = QString::fromLatin1(levels[pick(5)]);
        e.eventMessage = QString::fromUtf8(messages[pick(6)]);
        e.processImagePath = QString::fromLatin1(processes[pick(6)]);
        e.senderImagePath = QStringLiteral("/usr/lib/libnetwork.dylib");
        e.subsystem = QString::fromUtf8(subsystems[pick(12)]);
        e.category = QStringLiteral("connection");
        // About a quarter of the entries get process 42. The others fall in 100 to 149, so they
        // cannot hit 42 by chance, and the four-clause predicate below can count on that share.
        e.processID = pick(4) == 0 ? 42 : 100 + pick(50);
        e.threadID = pick(100000);
        // About half the entries keep the field unset, so both states occur in a batch.
        if (pick(2))
            e.activityIdentifier = pick(1000);
        entries.push_back(std::move(e));
    }
    return entries;
}

// Sets one field and leaves the rest at their defaults. The text is passed on as typed, including
// the "or" between two names in one of the lanes, and its meaning is left to compiledPredicate.
FieldConfig withSubsystem(const char *text)
{
    FieldConfig c;
    c.subsystem = QString::fromLatin1(text);
    return c;
}

// The synthetic-load window: the four networking starter lanes, then the twelve stress lanes.
std::vector<Predicate> syntheticLoadLanes()
{
    FieldConfig errors;
    errors.messageTypes = {LogLevel::Error};
    FieldConfig finder;
    finder.process = QStringLiteral("Finder");
    FieldConfig fault;
    fault.messageTypes = {LogLevel::Fault};
    FieldConfig debug;
    debug.messageTypes = {LogLevel::Debug};
    FieldConfig message;
    message.messageContains = QStringLiteral("event");
    const QString texts[] = {
        QStringLiteral("TRUEPREDICATE"), // "All"
        compiledPredicate(withSubsystem("com.apple.CFNetwork")),
        compiledPredicate(withSubsystem("com.apple.wifi or com.apple.WiFiManager")),
        compiledPredicate(errors),
        compiledPredicate(withSubsystem("com.apple.bluetooth")),
        compiledPredicate(withSubsystem("com.apple.network")),
        compiledPredicate(withSubsystem("com.apple.defaults")),
        compiledPredicate(withSubsystem("com.apple.launchservices")),
        compiledPredicate(withSubsystem("com.apple.runningboard")),
        compiledPredicate(finder),
        compiledPredicate(fault),
        compiledPredicate(debug),
        compiledPredicate(withSubsystem("com.quillmere.fixture")),
        QStringLiteral("TRUEPREDICATE"), // "All B"
        compiledPredicate(message),
        compiledPredicate(withSubsystem("com.apple")),
    };
    std::vector<Predicate> lanes;
    // The parse result is dereferenced unchecked, so each text above must be a valid predicate.
    for (const QString &text : texts)
        lanes.push_back(*LogEventPredicateRecord::parse(text));
    return lanes;
}

void BM_SyntheticLoadBatch(benchmark::State &state)
{
    // Entries and lanes are prepared before the loop, so compiling the predicates is not part of
    // the measured time.
    const std::vector<LogEvent> batch = makeEntries(2000);
    const std::vector<Predicate> lanes = syntheticLoadLanes();
    LogEventPredicateRecord record;
    std::int64_t matches = 0;
    for (auto _ : state) {
        for (const LogEvent &entry : batch) {
            // One record per entry: its folded texts are computed once and shared by all lanes.
            record.reset(entry);
            for (const Predicate &lane : lanes)
                matches += lane.evaluate(record);
        }
        benchmark::DoNotOptimize(matches);
    }
    // matches grows over all iterations, so the division gives the count for one batch. The two
    // TRUEPREDICATE lanes alone account for 4,000 of it, 2,000 entries each. The figure should
    // stay the same from run to run of one build; a change means that the data or the matching has
    // changed.
    state.counters["matchesPerBatch"] = double(matches) / double(state.iterations());
}
BENCHMARK(BM_SyntheticLoadBatch)->Unit(benchmark::kMillisecond);

void BM_SessionRefilterFourClauses(benchmark::State &state)
{
    const std::vector<LogEvent> session = makeEntries(32000);
    // An entry carries all four of these values about once in 5 x 4 x 12 x 6 = 1,440: one level in
    // five, process 42 in a quarter, one subsystem in twelve and one message in six with
    // "timeout". That makes some 22 of the 32,000 entries.
    FieldConfig config;
    config.messageTypes = {LogLevel::Error};
    config.pid = QStringLiteral("42");
    config.subsystem = QStringLiteral("com.apple.CFNetwork");
    config.messageContains = QStringLiteral("timeout");
    const Predicate predicate = *LogEventPredicateRecord::parse(compiledPredicate(config));
    LogEventPredicateRecord record;
    std::int64_t matches = 0;
    for (auto _ : state) {
        for (const LogEvent &entry : session) {
            record.reset(entry);
            matches += predicate.evaluate(record);
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matchesPerRun"] = double(matches) / double(state.iterations());
}
BENCHMARK(BM_SessionRefilterFourClauses)->Unit(benchmark::kMillisecond);

void BM_RunawayRegularExpressionPerEntry(benchmark::State &state)
{
    // Both patterns can split the run of letters in a huge number of ways. For the first, 40
    // letters divide into runs in 2^39 ways, and the final "!" defeats each of them. The second
    // can divide them into ones and twos in 165,580,141 ways, all failing for want of a "b",
    // before its other branch, which fits any text on one line, gets a turn.
    const char *const patterns[]
        = {R"(eventMessage MATCHES "(\w+\s?)*")", R"(eventMessage MATCHES "(a|aa)+b|.*")"};
    const Predicate predicate
        = *LogEventPredicateRecord::parse(QString::fromLatin1(patterns[state.range(0)]));
    LogEvent entry;
    entry.eventMessage = QString(40, u'a') + u'!';
    LogEventPredicateRecord record;
    // The entry stays the same, so one reset before the loop is enough and its cost is not timed.
    record.reset(entry);
    std::int64_t undecided = 0;
    // decide can come back without an answer, which is what is counted here. A result of 1 per run
    // means that every call ended undecided, 0 that each reached an answer.
    for (auto _ : state)
        undecided += !predicate.decide(record).has_value();
    state.counters["undecidedPerRun"] = double(undecided) / double(state.iterations());
}
// The arguments are indexes into patterns, so a new pattern needs its own Arg.
BENCHMARK(BM_RunawayRegularExpressionPerEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
