// One streaming batch into a window's lanes: 1,000 entries against the sixteen lanes of the
// stress session, every lane already holding its full 10,000 entries and the session buffer its
// 32,000, so every batch also trims. Also reports the heap cost of a retained entry.

#include "filter/LaneIngestion.h"
#include "filter/LanePresets.h"
#include "model/LaneModel.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QRandomGenerator>
#include <QSet>

namespace {

constexpr int batchSize = 1000;
constexpr qint64 laneLimit = 10000;

FieldConfig filter(void (*set)(FieldConfig &))
{
    FieldConfig config;
    set(config);
    return config;
}

QList<LaneModel> stressLanes()
{
    using Spec = LanePresets::StarterSpec;
    QList<LaneModel> lanes = LanePresets::networkingLanes(laneLimit);
    const QList<Spec> more = {
        {QStringLiteral("Bluetooth"), LaneColorPreset::Blue,
            filter([](FieldConfig &c) { c.subsystem = QStringLiteral("com.apple.bluetooth"); }),
            MatchMode::Filtered},
        {QStringLiteral("Network"), LaneColorPreset::Orange,
            filter([](FieldConfig &c) { c.subsystem = QStringLiteral("com.apple.network"); }),
            MatchMode::Filtered},
        {QStringLiteral("Defaults"), LaneColorPreset::Slate,
            filter([](FieldConfig &c) { c.subsystem = QStringLiteral("com.apple.defaults"); }),
            MatchMode::Filtered},
        {QStringLiteral("Launch"), LaneColorPreset::Slate, filter([](FieldConfig &c) {
             c.subsystem = QStringLiteral("com.apple.launchservices");
         }),
            MatchMode::Filtered},
        {QStringLiteral("RunningBoard"), LaneColorPreset::Plum,
            filter([](FieldConfig &c) { c.subsystem = QStringLiteral("com.apple.runningboard"); }),
            MatchMode::Filtered},
        {QStringLiteral("FinderProc"), LaneColorPreset::Grass,
            filter([](FieldConfig &c) { c.process = QStringLiteral("Finder"); }),
            MatchMode::Filtered},
        {QStringLiteral("Fault"), LaneColorPreset::Tomato,
            filter([](FieldConfig &c) { c.messageTypes = {LogLevel::Fault}; }),
            MatchMode::Filtered},
        {QStringLiteral("Debug"), LaneColorPreset::Cyan,
            filter([](FieldConfig &c) { c.messageTypes = {LogLevel::Debug}; }),
            MatchMode::Filtered},
        {QStringLiteral("Fixture"), LaneColorPreset::Ruby,
            filter([](FieldConfig &c) { c.subsystem = QStringLiteral("com.quillmere.fixture"); }),
            MatchMode::Filtered},
        {QStringLiteral("All B"), LaneColorPreset::Slate, FieldConfig(), MatchMode::All},
        {QStringLiteral("Message"), LaneColorPreset::Indigo,
            filter([](FieldConfig &c) { c.messageContains = QStringLiteral("event"); }),
            MatchMode::Filtered},
        {QStringLiteral("Wide Apple"), LaneColorPreset::Grass,
            filter([](FieldConfig &c) { c.subsystem = QStringLiteral("com.apple"); }),
            MatchMode::Filtered},
    };
    lanes << LanePresets::starterLanes(more, laneLimit);
    for (LaneModel &lane : lanes)
        lane.retentionHistoryLimit = laneLimit;
    return lanes;
}

// A text with its own storage, as a parsed entry's fields have.
QString owned(const QString &text)
{
    return QString(text.unicode(), text.size());
}

// Entries shaped like a busy machine's log: a few dozen subsystems and processes, every level,
// messages of realistic length.
class EntryFactory {
public:
    LogEventPtr next()
    {
        static const QStringList subsystems = {"com.apple.bluetooth", "com.apple.network",
            "com.apple.CFNetwork", "com.apple.wifi", "com.apple.WiFiManager", "com.apple.defaults",
            "com.apple.launchservices", "com.apple.runningboard", "com.quillmere.fixture",
            "com.apple.xpc", "com.apple.coreaudio", "com.example.app", "", "org.mozilla.firefox",
            "com.apple.TCC", "com.apple.locationd"};
        static const QStringList processes
            = {"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder",
                "/usr/libexec/bluetoothd", "/usr/libexec/nsurlsessiond", "/usr/sbin/mDNSResponder",
                "/System/Library/CoreServices/launchservicesd", "/usr/libexec/runningboardd",
                "/Applications/Firefox.app/Contents/MacOS/firefox", "/usr/libexec/locationd"};
        static const QStringList levels = {"debug", "info", "default", "default", "error", "fault"};
        static const QStringList words
            = {"connection", "event", "timeout", "received", "state", "changed", "request", "queue",
                "handler", "session", "flush", "descriptor", "peer", "0x7f8a"};
        auto entry = std::make_shared<LogEvent>();
        const quint64 n = counter++;
        entry->id = QStringLiteral("%1-%2").arg(n * 7919).arg(n * 104729);
        entry->timestamp
            = LogTimePoint(std::chrono::microseconds(1'700'000'000'000'000LL + qint64(n) * 250));
        entry->timestampRaw = QStringLiteral("2023-11-14 22:13:20.%1+0000")
                                  .arg(n % 1000000, 6, 10, QLatin1Char('0'));
        entry->messageType = owned(levels[random.bounded(int(levels.size()))]);
        QString message;
        const int length = 6 + int(random.bounded(12));
        for (int i = 0; i < length; ++i) {
            if (i)
                message += QLatin1Char(' ');
            message += words[random.bounded(int(words.size()))];
        }
        // Most messages are plain ASCII; one in fifty carries an accented word, whose folding
        // takes the slower Unicode path.
        if (random.bounded(50) == 0)
            message += QStringLiteral(" réseau");
        entry->eventMessage = message;
        entry->processImagePath = owned(processes[random.bounded(int(processes.size()))]);
        entry->senderImagePath = owned(QStringLiteral("/usr/lib/system/libsystem_trace.dylib"));
        entry->subsystem = owned(subsystems[random.bounded(int(subsystems.size()))]);
        entry->category = owned(QStringLiteral("default"));
        entry->processID = 100 + random.bounded(400);
        entry->threadID = 0x1000 + random.bounded(100000);
        entry->activityIdentifier = 0;
        return entry;
    }

    LogEventBuffer batch(int count)
    {
        LogEventBuffer out;
        out.reserve(count);
        for (int i = 0; i < count; ++i)
            out.append(next());
        return out;
    }

private:
    QRandomGenerator random{42};
    quint64 counter = 0;
};

struct Window {
    QList<LaneModel> lanes = stressLanes();
    LanePredicateEvaluator::Evaluators built = LanePredicateEvaluator::makeEvaluators(lanes);
    QHash<QUuid, qint64> limits = LaneIngestionState::retentionLimits(lanes, 0).laneLimits;
    LaneIngestionState state;
    EntryFactory factory;
    std::vector<LogEventBuffer> batches;
    int fullLanes = 0;

    Window()
    {
        // Run until every buffer is full, so that each measured batch trims (a lane whose
        // entries are rare may stay short; fullLanes says how many are full).
        for (int round = 0; round < 400; ++round) {
            LaneIngestionState::ingest(state, factory.batch(batchSize), built.evaluators, limits,
                LaneIngestionState::windowSessionLimit, {});
            bool full = state.sessionBuffer.size() == LaneIngestionState::windowSessionLimit;
            for (const LaneModel &lane : lanes)
                full = full && state.laneBuffers.value(lane.id).size() == laneLimit;
            if (full)
                break;
        }
        for (const LaneModel &lane : lanes)
            fullLanes += state.laneBuffers.value(lane.id).size() == laneLimit ? 1 : 0;
        for (int i = 0; i < 16; ++i)
            batches.push_back(factory.batch(batchSize));
    }
};

Window &window()
{
    static Window w;
    return w;
}

// Each batch is new, so the entries it pushes out of every buffer are freed inside the step,
// as in a live window.
void BM_IngestBatchSixteenFullLanes(benchmark::State &bench)
{
    Window &w = window();
    for (auto _ : bench) {
        bench.PauseTiming();
        const LogEventBuffer batch = w.factory.batch(batchSize);
        bench.ResumeTiming();
        LaneIngestionState::ingest(w.state, batch, w.built.evaluators, w.limits,
            LaneIngestionState::windowSessionLimit, {});
        benchmark::ClobberMemory();
    }
    bench.counters["entries/s"]
        = benchmark::Counter(double(bench.iterations()) * batchSize, benchmark::Counter::kIsRate);
    bench.counters["full_lanes"] = w.fullLanes;
}
BENCHMARK(BM_IngestBatchSixteenFullLanes)->Unit(benchmark::kMillisecond);

// The window hands the step a copy of its buffers and keeps its own until the result is applied:
// every lane that receives entries then copies its 10,000 pointers once.
void BM_IngestBatchIntoACopy(benchmark::State &bench)
{
    Window &w = window();
    for (auto _ : bench) {
        bench.PauseTiming();
        const LogEventBuffer batch = w.factory.batch(batchSize);
        bench.ResumeTiming();
        LaneIngestionState copy = w.state;
        LaneIngestionState::ingest(
            copy, batch, w.built.evaluators, w.limits, LaneIngestionState::windowSessionLimit, {});
        w.state = std::move(copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_IngestBatchIntoACopy)->Unit(benchmark::kMillisecond);

// Evaluation alone, one entry against all sixteen lanes (the folded texts shared).
void BM_EvaluateSixteenLanes(benchmark::State &bench)
{
    Window &w = window();
    LogEventPredicateRecord record;
    std::size_t i = 0;
    int matches = 0;
    for (auto _ : bench) {
        const LogEventBuffer &batch = w.batches[(i / batchSize) % w.batches.size()];
        record.reset(*batch[qsizetype(i % batchSize)]);
        ++i;
        for (const LanePredicateEvaluator &e : w.built.evaluators)
            matches += e.matches(record) ? 1 : 0;
    }
    benchmark::DoNotOptimize(matches);
}
BENCHMARK(BM_EvaluateSixteenLanes)->Unit(benchmark::kNanosecond);

// Heap bytes per entry (the entry and its texts), and for a full window the whole retained set:
// 32,000 session entries plus sixteen lanes of 10,000 that share them.
void BM_RetainedMemory(benchmark::State &bench)
{
    constexpr int count = 20000;
    for (auto _ : bench) {
        EntryFactory factory;
        const std::size_t before = mallinfo2().uordblks;
        LogEventBuffer entries = factory.batch(count);
        const std::size_t after = mallinfo2().uordblks;
        bench.counters["bytes/entry"] = double(after - before) / count;
        benchmark::DoNotOptimize(entries);
    }
    Window &w = window();
    std::size_t pointers = std::size_t(w.state.sessionBuffer.size());
    QSet<const LogEvent *> unique;
    for (const LogEventPtr &entry : w.state.sessionBuffer)
        unique.insert(entry.get());
    for (const LogEventBuffer &buffer : w.state.laneBuffers) {
        pointers += std::size_t(buffer.size());
        for (const LogEventPtr &entry : buffer)
            unique.insert(entry.get());
    }
    // A lane whose entries are rare holds older entries than the session buffer does, so a full
    // window keeps somewhat more distinct entries than its 32,000.
    bench.counters["buffer_slots"] = double(pointers);
    bench.counters["distinct_entries"] = double(unique.size());
    bench.counters["pointer_bytes/slot"] = double(sizeof(LogEventPtr));
}
BENCHMARK(BM_RetainedMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
