// Parsing the log tool's ndjson lines into entries: our simdjson parse beside the same lines read
// with QJsonDocument, over 100,000 realistic lines of about 400 bytes. Also reports the memory a
// parsed entry holds.

#include "model/LogEvent.h"
#include "model/TimestampParser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int lineCount = 100000;

// Deterministic lines shaped like the log tool's stream output.
std::vector<std::string> makeLines()
{
    static const char *processes[] = {"/usr/sbin/wifid", "/usr/libexec/networkd",
        "/Applications/Mail.app/Contents/MacOS/Mail", "/usr/sbin/bluetoothd",
        "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder"};
    static const char *senders[] = {
        "/usr/lib/libnetwork.dylib", "/usr/lib/system/libxpc.dylib", "/usr/lib/libbluetooth.dylib"};
    // The last subsystem is empty, so about a fifth of the lines carry an empty string there.
    static const char *subsystems[]
        = {"com.apple.network", "com.apple.wifi", "com.apple.mail", "com.apple.bluetooth", ""};
    static const char *categories[] = {"connection", "scan", "sync", "default", "path"};
    static const char *types[] = {"Default", "Info", "Debug", "Error", "Fault"};
    // Two of the formats take one number and the other three take two. The call below passes two
    // each time, and printf ignores the surplus one. The doubled escapes around "work" leave a
    // backslash before each quote in the line, so the parsers also have a JSON escape to undo.
    static const char *messages[]
        = {"nw_connection_report_state_with_handler_on_nw_queue [C%d] reporting state ready",
            "Scan request completed with %d networks, strongest RSSI -%d dBm",
            "Fetched %d messages for account \\\"work\\\" in %d ms",
            "Received unexpected response status %d from peer, retrying",
            "task <%d> finished with error [-%d] Error Domain=NSURLErrorDomain"};
    std::vector<std::string> lines;
    lines.reserve(lineCount);
    // A linear congruential generator with a fixed seed, so repeated runs of one build parse the
    // same lines. Unsigned arithmetic wraps at 2^32, and next() drops the low eight bits, which
    // repeat after short cycles, leaving values from 0 to 16,777,215.
    unsigned state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffffff;
    };
    char message[160];
    char line[1024];
    for (int i = 0; i < lineCount; ++i) {
        const unsigned r = next();
        std::snprintf(
            message, sizeof message, messages[r % 5], int(next() % 9000), int(next() % 90));
        std::snprintf(line, sizeof line,
            R"({"traceID":%llu,"eventMessage":"%s","eventType":"logEvent","source":null,)"
            R"("activityIdentifier":%u,"subsystem":"%s","category":"%s",)"
            R"("threadID":%u,)"
            R"("processImagePath":"%s","senderImagePath":"%s",)"
            R"("timestamp":"2026-12-18 09:%02d:%02d.%06u+0100","machTimestamp":%llu,)"
            R"("messageType":"%s","processID":%u})",
            0x8000000000000000ull + (unsigned long long)(i) * 7919ull, message, next() % 50000,
            subsystems[r % 5], categories[(r >> 3) % 5], 100000 + next() % 900000,
            processes[(r >> 5) % 5], senders[(r >> 7) % 3], (i / 3600) % 60, (i / 60) % 60,
            next() % 1000000, 4000000000000ull + (unsigned long long)(i) * 1000ull,
            types[(r >> 9) % 5], 100 + (r >> 11) % 900);
        lines.emplace_back(line);
    }
    return lines;
}

// The lines are built on the first call and then shared by all the benchmarks here, so each parser
// reads identical input.
const std::vector<std::string> &lines()
{
    static const std::vector<std::string> all = makeLines();
    return all;
}

// Counts one byte more per line than is stored, for the newline that ends it in a real stream.
std::size_t totalBytes()
{
    std::size_t bytes = 0;
    for (const std::string &line : lines())
        bytes += line.size() + 1;
    return bytes;
}

// A missing key gives an undefined value, which is not a string, so absent and wrongly typed
// fields both become a null QString.
QString textOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

std::optional<qint64> wholeNumberOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // toInteger returns its argument when the number is not whole or does not fit, so asking with
    // two different defaults exposes that case. 2.5 gives 0 and then 1, and is refused; a real 0
    // gives 0 both times, and is kept.
    const qint64 first = value.toInteger(0);
    if (first != value.toInteger(1))
        return std::nullopt;
    return first;
}

// The same entry built through QJsonDocument, for comparison only. It cannot keep trace IDs at
// or above 2^63 exactly, which is one reason the application does not use it.
std::optional<LogEvent> parseWithQJson(const std::string &line)
{
    // fromRawData wraps the line's bytes without copying them, so the line must stay alive and
    // unchanged while it is parsed. Malformed JSON gives a null document, which the object check
    // below turns away.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), qsizetype(line.size())));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QLatin1StringView("messageType"));
    if (!type.isString())
        return std::nullopt;
    LogEvent entry;
    entry.messageType = type.toString();
    entry.eventMessage = textOf(object, QLatin1StringView("eventMessage"));
    entry.timestampRaw = textOf(object, QLatin1StringView("timestamp"));
    // The view points into timestampRaw, so that field has to be filled first. An entry without a
    // readable time is dropped, like one without a message type.
    const auto time = TimestampParser::parse(QStringView(entry.timestampRaw));
    if (!time)
        return std::nullopt;
    entry.timestamp = *time;
    const QJsonValue trace = object.value(QLatin1StringView("traceID"));
    const QJsonValue mach = object.value(QLatin1StringView("machTimestamp"));
    const auto plain = [](const QJsonValue &value) {
        return value.isString() ? value.toString() : value.toVariant().toString();
    };
    // The ID is the trace ID, a dash and the mach timestamp. Without a trace ID a random
    // upper-case UUID takes its place; without a mach timestamp the ID ends at the dash.
    entry.id = (trace.isUndefined() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                    : plain(trace))
        + u'-' + (mach.isUndefined() ? QString() : plain(mach));
    entry.processImagePath = textOf(object, QLatin1StringView("processImagePath"));
    entry.senderImagePath = textOf(object, QLatin1StringView("senderImagePath"));
    entry.subsystem = textOf(object, QLatin1StringView("subsystem"));
    entry.category = textOf(object, QLatin1StringView("category"));
    entry.processID = wholeNumberOf(object, QLatin1StringView("processID"));
    entry.threadID = wholeNumberOf(object, QLatin1StringView("threadID"));
    entry.activityIdentifier = wholeNumberOf(object, QLatin1StringView("activityIdentifier"));
    entry.isVolatile = object.value(QLatin1StringView("volatile")).toBool(false);
    return entry;
}

// Successes are counted over all iterations and compared with iterations times lines, because a
// parser that gave up early on some lines would otherwise look fast. DoNotOptimize keeps the
// compiler from discarding entries nobody reads.
template <typename Parse> void parseAll(benchmark::State &state, Parse parse)
{
    std::size_t parsed = 0;
    for (auto _ : state) {
        for (const std::string &line : lines()) {
            auto entry = parse(line);
            parsed += entry.has_value();
            benchmark::DoNotOptimize(entry);
        }
    }
    if (parsed != std::size_t(state.iterations()) * lines().size())
        state.SkipWithError("a line did not parse");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines().size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(totalBytes()));
}

void BM_NdjsonParse_Simdjson(benchmark::State &state)
{
    parseAll(state, [](const std::string &line) { return LogEvent::fromNdjsonLine(line); });
}
BENCHMARK(BM_NdjsonParse_Simdjson)->Unit(benchmark::kMillisecond);

void BM_NdjsonParse_QJsonDocument(benchmark::State &state)
{
    parseAll(state, parseWithQJson);
}
BENCHMARK(BM_NdjsonParse_QJsonDocument)->Unit(benchmark::kMillisecond);

// Heap and object bytes held per shared entry, measured by the allocator itself.
void BM_NdjsonParse_BytesPerEntry(benchmark::State &state)
{
    double bytesPerEntry = 0;
    for (auto _ : state) {
        std::vector<LogEventPtr> held;
        held.reserve(lines().size());
        // The vector is reserved before this reading, so its own array of pointers stays out of
        // the difference. That earlier call to lines() also makes sure the input exists by now and
        // is not counted.
        const std::size_t before = mallinfo2().uordblks;
        // The optional is dereferenced unchecked, so every line must parse. make_shared puts the
        // entry and its reference counts in one block, and the temporary is gone before the next
        // line.
        for (const std::string &line : lines())
            held.push_back(std::make_shared<const LogEvent>(*LogEvent::fromNdjsonLine(line)));
        const std::size_t after = mallinfo2().uordblks;
        bytesPerEntry = double(after - before) / double(held.size());
    }
    state.counters["bytesPerEntry"] = bytesPerEntry;
    state.counters["sizeofLogEvent"] = double(sizeof(LogEvent));
    state.counters["lineBytes"] = double(totalBytes()) / double(lines().size());
}
// The result is a counter, not a time, and each iteration would overwrite it, so one pass is
// enough.
BENCHMARK(BM_NdjsonParse_BytesPerEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
