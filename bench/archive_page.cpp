// Archive paging: the newest page of an archive through our log tool, with a dense predicate
// (the first short spans fill the page) and a sparse one (every span up to the unbounded run),
// over archives of 250,000 and 1,000,000 entries. Peak resident memory of this process and of
// the tool should not grow with the archive: the page holds at most its limit. The archives are
// written once into the build folder and kept for later runs.
#include "BenchSupport.h"
#include "base/Scheduler.h"
#include "sources/LogShowArchiveReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace std::chrono_literals;

// One entry every 100 ms; one in 100,000 has the message "rare", the rest mostly mention a
// connection.
QString archiveOf(qint64 entries)
{
    return BenchSupport::cachedArchive(QStringLiteral("archive-page-%1.logarchive").arg(entries),
        entries, [timestamps = BenchSupport::UtcTimestamps()](qint64 i, QByteArray &out) mutable {
            const qint64 ms = 1772366400LL * 1000 + i * 100;
            const char *message
                = i % 100000 == 7 ? "rare" : (i % 10 ? "connection accepted" : "idle");
            out += R"({"timestamp":")" + timestamps.text(ms * 1000)
                + R"(Z","messageType":"Default","eventMessage":")" + message
                + R"(","processImagePath":"/usr/sbin/sshd","subsystem":"ssh","category":"net",)"
                  R"("traceID":")"
                + QByteArray::number(i, 16).rightJustified(16, '0') + R"(","machTimestamp":1})"
                + '\n';
        });
}

void BM_EndPage(benchmark::State &state)
{
    const qint64 entries = state.range(0);
    const bool sparse = state.range(1) != 0;
    const QString archive = archiveOf(entries);
    // Pages are read from an archive read before, as paging through an open window does.
    BenchSupport::indexArchive(archive);
    const BenchSupport::ToolPeakMeter toolPeak;
    TimerScheduler scheduler;
    LogShowArchiveReader reader(scheduler);
    QObject context;
    const LogArchiveQuery query{
        sparse ? "eventMessage == \"rare\"" : "eventMessage CONTAINS \"connection\"",
        LogStreamLevel::Default, LogArchiveAnchor::end(), 1000};
    qint64 pageSize = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        BenchSupport::resetPeakResident();
        const qint64 before = BenchSupport::peakResidentKiB();
        std::optional<LogArchivePageResult> result;
        QElapsedTimer wall;
        wall.start();
        reader.readEvents(
            archive, query, &context, [&](const LogArchivePageResult &r) { result = r; });
        while (!result)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        if (!result->has_value()) {
            state.SkipWithError("the page failed");
            break;
        }
        pageSize = (*result)->size();
        peak = std::max(peak, BenchSupport::peakResidentKiB() - before);
    }
    state.counters["page_entries"] = double(pageSize);
    state.counters["own_peak_growth_KiB"] = double(peak);
    state.counters["tool_peak_rss_KiB"] = double(toolPeak.peakKiB());
}
BENCHMARK(BM_EndPage)
    ->ArgsProduct({{250000, 1000000}, {0, 1}})
    ->ArgNames({"entries", "sparse"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWithApplication(argc, argv);
}
