// Opening an archive window: the sixteen lanes of the stress session (the networking lanes and
// twelve of varied filters) over a 1,000,000-entry archive, every lane's newest page read with our
// log tool as the application reads it. Measured in wall time: from the window's session made
// until the last lane holds its newest page. Counters: the peak resident memory of this process
// during the opening, and of the tool (its largest run), in KiB; the tool's runs per opening; the
// entries the lanes hold.
// The archive is written once into the build folder and kept for later runs. `indexed` 1: the
// archive was read before, so the tool has its index; 0: every opening is the archive's first.
#include "BenchSupport.h"
#include "base/Scheduler.h"
#include "session/WindowViewModel.h"
#include "sources/LogShowArchiveReader.h"
#include "sources/UnifiedLogStreamer.h"
#include "storage/ProfileScenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace std::chrono_literals;

constexpr qint64 entryCount = 1'000'000;

// One entry every 10 ms, about 2.8 hours from 2026-12-18 00:00 UTC, in the vocabulary the stress
// session's lanes select from, so most lanes fill their page from the last minutes. Faults are
// rare, as in a real log (one in 50,000 entries; the rest of their share are errors), so the
// Fault lane reads every span up to the whole archive.
QString archive()
{
    return BenchSupport::cachedArchive(
        QStringLiteral("archive-window-%1.logarchive").arg(entryCount), entryCount,
        [timestamps = BenchSupport::UtcTimestamps()](qint64 i, QByteArray &out) mutable {
            if (i == 0)
                out += R"({"format":"ndjson-logarchive","version":1,)"
                       R"("created":"2026-12-18T03:00:00Z"})"
                       "\n";
            const qint64 micros = 1797552000LL * 1'000'000 + i * 10'000;
            const char *level = i % 5 != 4 || i % 50'000 == 4 ? nullptr : "Error";
            out += BenchSupport::syntheticLogLine(
                quint64(i), timestamps.text(micros) + "+0000", level);
            out += '\n';
        });
}

// The stress session's window, reading the archive with every level, as the coordinator makes an
// archive window whose base filter narrows nothing.
WindowState archiveWindow(const QString &path)
{
    WindowState document = syntheticLoadWindowState();
    document.logSource = SessionLogSource::logArchive;
    document.logArchivePath = path;
    document.baseUsesGlobalLogStream = true;
    // The default page, whatever this machine's defaults say.
    for (LaneModel &lane : document.lanes)
        lane.retentionHistoryLimit = 1000;
    return document;
}

void BM_OpenArchiveWindow(benchmark::State &state)
{
    const QString path = archive();
    const bool indexed = state.range(0) != 0;
    if (indexed)
        BenchSupport::indexArchive(path);
    const BenchSupport::ToolPeakMeter toolPeak;
    TimerScheduler scheduler;
    BenchSupport::NullStore store;
    BenchSupport::NoSessionSettings settings;
    BenchSupport::NoEnvironment environment;
    WindowViewModel::Services services;
    services.store = &store;
    services.logStreamer = std::make_shared<UnifiedLogStreamer>(scheduler);
    services.scheduler = &scheduler;
    services.settings = &settings;
    services.environment = &environment;
    services.archiveReader = std::make_shared<LogShowArchiveReader>(scheduler);

    qint64 peak = 0;
    qint64 entries = 0;
    for (auto _ : state) {
        const WindowState document = archiveWindow(path);
        if (!indexed)
            BenchSupport::forgetArchiveIndexes();
        BenchSupport::resetPeakResident();
        QElapsedTimer wall;
        wall.start();
        WindowViewModel session(document, services);

        // A lane has its page once its buffer is written and no read of it is in flight.
        QSet<QUuid> loaded;
        bool timedOut = false;
        QEventLoop loop;
        QObject::connect(&session, &WindowViewModel::laneChanged, &loop,
            [&](const QUuid &laneID, WindowViewModel::LaneChanges what) {
                if (what.testFlag(WindowViewModel::LaneChange::Entries)
                    && !session.laneArchiveLoading().contains(laneID))
                    loaded.insert(laneID);
                if (loaded.size() == session.document().lanes.size())
                    loop.quit();
            });
        QObject::connect(&session, &WindowViewModel::streamErrorChanged, &loop, [&] {
            if (session.streamError())
                loop.quit();
        });
        // A guard against a page that never comes, far beyond any opening.
        QTimer::singleShot(10min, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        session.loadArchiveForAllLanes();
        if (!session.streamError())
            loop.exec();
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        peak = std::max(peak, BenchSupport::peakResidentKiB());

        if (const auto &error = session.streamError()) {
            state.SkipWithError(("a page failed: " + error->toStdString()).c_str());
            break;
        }
        if (timedOut) {
            state.SkipWithError("the lanes did not all get their page");
            break;
        }
        entries = 0;
        for (const auto &buffer : session.laneBuffers())
            entries += buffer.size();
        session.closeSession();
    }
    state.counters["peak_rss_KiB"] = double(peak);
    state.counters["tool_peak_rss_KiB"] = double(toolPeak.peakKiB());
    state.counters["tool_runs"]
        = state.iterations() ? double(toolPeak.runs()) / double(state.iterations()) : 0.0;
    state.counters["lane_entries"] = double(entries);
}
BENCHMARK(BM_OpenArchiveWindow)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("indexed")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWithApplication(argc, argv);
}
