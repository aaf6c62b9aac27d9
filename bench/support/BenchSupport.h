#pragma once

// What the benchmark programs share: their main(), memory and CPU readings, fixtures written once
// per build folder, and stand-ins for the outside services of a window session.

#include "session/SessionServices.h"
#include "session/WindowViewModel.h"
#include "sources/LogStreamProviding.h"
#include "sources/SimulatorListing.h"
#include "storage/WindowStateStore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace BenchSupport {

// Resident memory of this process now, and its peak since the start or the last reset, in KiB.
qint64 residentKiB();
qint64 peakResidentKiB();
// Starts the peak afresh from the memory resident now.
void resetPeakResident();

// Measures the peak resident memory of our log tool's runs while it lives: the tool is started
// through quillmere-peak-meter, since getrusage(RUSAGE_CHILDREN) reports at least this
// process's own size for every child it forks.
class ToolPeakMeter {
public:
    ToolPeakMeter();
    ~ToolPeakMeter();
    ToolPeakMeter(const ToolPeakMeter &) = delete;
    ToolPeakMeter &operator=(const ToolPeakMeter &) = delete;

    // The largest peak of the runs that have ended, in KiB, and how many ended.
    qint64 peakKiB() const;
    qint64 runs() const;

private:
    QList<qint64> peaks() const;

    QTemporaryDir folder;
    QByteArray previousTool;
};

// CPU time the calling thread has used, in seconds.
double threadCpuSeconds();

// Runs the benchmarks the command line selects; the exit status for main().
int runBenchmarks(int &argc, char **argv);

// main() of a bench whose benchmarks need an application object of type `App`.
template <typename App = QCoreApplication> int runWithApplication(int argc, char **argv)
{
    App app(argc, argv);
    return runBenchmarks(argc, argv);
}

// The cache folder the tools started by a benchmark keep their archive indexes in: one of the
// build folder, never the user's own.
QString cacheFolder();
// Forgets every archive index, so that the next read of an archive is its first.
void forgetArchiveIndexes();
// Reads the archive once through our log tool, which keeps its index for later runs.
void indexArchive(const QString &path);

// A fixture under the build folder's bench/fixtures, made at the first call in that folder.
// `make` writes a file or a folder at the path it is given, which takes the fixture's name only
// when `make` succeeds, so an interrupted run leaves nothing a later run would take as complete.
// Later calls, also from later runs, find the fixture and use it as it is: its name has to change
// whenever what `make` writes changes. Nothing when `make` fails.
std::optional<QString> cachedFixture(
    const QString &name, const std::function<bool(const QString &path)> &make);

// Appends line `index`, its newline included, to `out`.
using LineWriter = std::function<void(qint64 index, QByteArray &out)>;

// Writes lines 0 to count - 1 into the file at `path`.
bool writeLines(const QString &path, qint64 count, const LineWriter &line);

// A cached archive of `count` ndjson lines; a failure to write it ends the program.
QString cachedArchive(const QString &name, qint64 count, const LineWriter &line);

// "yyyy-MM-dd HH:mm:ss.ffffff" in UTC, for archive lines written in time order: the date of
// one second is formatted once.
class UtcTimestamps {
public:
    QByteArray text(qint64 microsSinceEpoch);

private:
    qint64 second = -1;
    QByteArray secondText;
};

// Line `n` of a varied log in ndjson, without its newline: the subsystems, processes and levels
// that the sixteen lanes of the stress session select from, and an ID of its own. `messageType`
// replaces the level that `n` gives.
QByteArray syntheticLogLine(
    quint64 n, const QByteArray &timestamp, const char *messageType = nullptr);

// Line `n` of the firehose the streaming benchmarks feed: a synthetic line stamped within one
// minute of a fixed date.
QByteArray firehoseLine(quint64 n);

// A live streamer whose one stream a producer thread feeds with firehose lines at `rate` lines
// a second, as the stream's I/O thread would; the lines are numbered from `startAt`.
class FirehoseStreamer final : public LogStreamProviding {
public:
    explicit FirehoseStreamer(int rate, quint64 startAt = 0);
    ~FirehoseStreamer() override;

    std::unique_ptr<LogLineStream> hostStream(
        LogStreamLevel, const std::optional<QString> &) override;
    std::unique_ptr<LogLineStream> processStream(const QString &, const QStringList &) override;
    void stop() override;
    void setTerminationHandler(TerminationHandler) override { }

    // Lines written so far, counted from `startAt`.
    quint64 written() const { return writtenCount - first; }

private:
    int rate;
    quint64 first;
    std::atomic<quint64> writtenCount;
    std::atomic<bool> running{false};
    std::thread producer;
};

// A store that keeps nothing.
class NullStore final : public WindowStateStoreProtocol {
public:
    std::optional<WindowState> load(const QUuid &) const override { return std::nullopt; }
    QList<StoredWindowState> loadStored() const override { return {}; }
    QList<QUuid> storedWindowIDs() const override { return {}; }
    std::expected<void, StoreError> save(const WindowState &) override { return {}; }
    std::expected<void, StoreError> remove(const QUuid &) override { return {}; }
};

class NoSessionSettings final : public SessionSettings {
public:
    bool promptIfSimulatorDisconnects() const override { return false; }
};

class NoEnvironment final : public SessionEnvironment {
public:
    std::optional<QString> variable(const QString &) const override { return std::nullopt; }
};

class NoSimulators final : public SimulatorListing {
public:
    void bootedSimulators(QObject *, std::function<void(const SimulatorListResult &)>) override { }
};

// What a streaming window session reaches outside itself under a benchmark: nothing stored, no
// settings, an empty environment; the stream and the clock are the benchmark's.
struct StreamingServices {
    NullStore store;
    NoSessionSettings settings;
    NoEnvironment environment;

    WindowViewModel::Services services(
        std::shared_ptr<LogStreamProviding> streamer, Scheduler &scheduler);
};

// Runs the calling thread's event loop for `duration`.
void runEventLoop(std::chrono::milliseconds duration);

// The firehose runs: 20,000 and 100,000 lines a second for 5 s each, once, in manual time.
void firehoseRuns(benchmark::internal::Benchmark *bench);

} // namespace BenchSupport
