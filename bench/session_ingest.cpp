// A synthetic firehose streamed into a window with the sixteen synthetic-load lanes, headless.
// A producer thread writes ndjson lines into the window's line stream at a fixed rate, as the
// stream I/O thread would; the main thread parses, batches, ingests and keeps every lane's rows
// current, as it does under the lane views. Reported per rate:
//   busy      share of wall time the main thread spent on the CPU
//   flushMax  the longest flush (one drain of the pending queue into the lanes, rows included),
//             in wall time and in the main thread's CPU time (which leaves out the time other
//             processes of a busy machine took the core away)
//   flushMean the mean flush
//   offered   lines written into the stream per second
#include "BenchSupport.h"
#include "session/WindowViewModel.h"
#include "storage/ProfileScenario.h"
#include "storage/WindowStateStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace std::chrono_literals;

// Times every task it runs for the session: in this bench those are the flushes.
class TimingScheduler final : public Scheduler {
public:
    TaskID schedule(Duration delay, QObject *context, std::function<void()> task) override
    {
        return timers.schedule(delay, context, [this, task = std::move(task)] {
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = BenchSupport::threadCpuSeconds();
            task();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            const double cpuMs = (BenchSupport::threadCpuSeconds() - cpuStart) * 1e3;
            worst = std::max(worst, ms);
            worstCpu = std::max(worstCpu, cpuMs);
            total += ms;
            ++count;
        });
    }
    void cancel(TaskID id) override { timers.cancel(id); }
    TimePoint now() const override { return timers.now(); }

    double worst = 0;
    double worstCpu = 0;
    double total = 0;
    int count = 0;

private:
    TimerScheduler timers;
};

void BM_SessionIngest(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const auto duration = std::chrono::milliseconds(state.range(1));
    for (auto _ : state) {
        TimingScheduler scheduler;
        BenchSupport::StreamingServices outside;
        auto streamer = std::make_shared<BenchSupport::FirehoseStreamer>(rate);

        WindowState document = syntheticLoadWindowState();
        document.baseUsesGlobalLogStream = true;
        WindowViewModel session(document, outside.services(streamer, scheduler));

        // What the lane views do: read a lane's rows whenever they change.
        const QList<LaneModel> lanes = session.visibleLanes();
        auto readRows = [&](const QUuid &id) {
            for (const LaneModel &lane : lanes) {
                if (lane.id == id)
                    benchmark::DoNotOptimize(session.visibleRows(lane).size());
            }
        };
        QObject::connect(&session, &WindowViewModel::laneRowsChanged,
            [&](const QUuid &id, WindowViewModel::RowsDelta) { readRows(id); });
        session.startStreaming();
        const double cpuStart = BenchSupport::threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        BenchSupport::runEventLoop(duration);
        const double cpu = BenchSupport::threadCpuSeconds() - cpuStart;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        session.stopStreaming();

        state.SetIterationTime(seconds);
        state.counters["busy"] = cpu / seconds;
        state.counters["flushMax_ms"] = scheduler.worst;
        state.counters["flushMaxCpu_ms"] = scheduler.worstCpu;
        state.counters["flushMean_ms"] = scheduler.count ? scheduler.total / scheduler.count : 0;
        state.counters["flushes"] = scheduler.count;
        state.counters["sessionBuffer"] = double(session.sessionEventBuffer().size());
        state.counters["offered_per_s"] = double(streamer->written()) / seconds;
    }
}

BENCHMARK(BM_SessionIngest)->Apply(BenchSupport::firehoseRuns);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWithApplication(argc, argv);
}
