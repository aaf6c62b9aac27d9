// A firehose into a window of sixteen lane lists, offscreen, as the user would watch it: the
// synthetic-load window with every lane at the largest retention (10,000 entries, filled before
// the measurement), all lanes followed, fed through the window's line stream at a fixed rate by
// a producer thread as the stream's I/O thread would. One frame is one batch: the flush that
// ingests it and diffs the lanes' rows, the lists' scroll requests, and the painting that
// follows, all on the main thread. Reported per rate:
//   frame_p50_ms, frame_p99_ms, frame_max_ms   main-thread work per frame (wall time)
//   paint_max_ms                                the longest painting of the window
//   busy                                        share of wall time the main thread was on the CPU
//   parse_share                                 share of wall time spent parsing lines
//   offered_per_s                               lines written into the stream per second
#include "BenchSupport.h"
#include "session/WindowViewModel.h"
#include "storage/ProfileScenario.h"
#include "views/grid/LaneLogListView.h"
#include "views/grid/LogRowStyleSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Enough lines for every lane to reach its limit before the measurement.
constexpr quint64 warmUpLines = 200000;

double nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The work of one batch.
struct Frame {
    double work = 0;
};

struct FrameLog {
    bool recording = false;
    std::vector<Frame> frames;
    double paintMax = 0;
    double parse = 0;

    void add(double ms)
    {
        if (recording && !frames.empty())
            frames.back().work += ms;
    }
};

FrameLog frameLog;

// Times what the main thread does for the window: paints and queued line deliveries here,
// scheduler tasks in the scheduler below.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (depth > 0)
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        const bool paint = type == QEvent::UpdateRequest || type == QEvent::Paint;
        const bool lines = type == QEvent::MetaCall;
        ++depth;
        const double start = nowMs();
        const bool result = QApplication::notify(receiver, event);
        const double ms = nowMs() - start;
        --depth;
        if (frameLog.recording) {
            if (paint) {
                frameLog.add(ms);
                frameLog.paintMax = std::max(frameLog.paintMax, ms);
            } else if (lines) {
                frameLog.parse += ms;
            }
        }
        return result;
    }

private:
    int depth = 0;
};

// The application's timers, with each task timed: a flush of the session starts a frame.
class FrameScheduler final : public Scheduler {
public:
    TaskID schedule(Duration delay, QObject *context, std::function<void()> task) override
    {
        return timers.schedule(delay, context, [this, context, task = std::move(task)] {
            if (frameLog.recording && context == session)
                frameLog.frames.push_back({});
            const double start = nowMs();
            task();
            frameLog.add(nowMs() - start);
        });
    }
    void cancel(TaskID id) override { timers.cancel(id); }
    TimePoint now() const override { return timers.now(); }

    QObject *session = nullptr;

private:
    TimerScheduler timers;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index
        = std::size_t(std::clamp(p * double(values.size() - 1), 0.0, double(values.size() - 1)));
    return values[index];
}

void ViewFirehose(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const auto duration = std::chrono::milliseconds(state.range(1));
    LogCellTypography::registerBundledFonts();
    for (auto _ : state) {
        FrameScheduler scheduler;
        BenchSupport::NullStore store;
        BenchSupport::NoSessionSettings settings;
        BenchSupport::NoEnvironment environment;
        auto streamer = std::make_shared<BenchSupport::FirehoseStreamer>(rate, warmUpLines);

        WindowState document = syntheticLoadWindowState();
        document.baseUsesGlobalLogStream = true;
        for (LaneModel &lane : document.lanes)
            lane.retentionHistoryLimit = 10000;
        WindowViewModel::Services services;
        services.store = &store;
        services.logStreamer = streamer;
        services.scheduler = &scheduler;
        services.settings = &settings;
        services.environment = &environment;
        WindowViewModel session(document, services);
        scheduler.session = &session;

        // Every lane full before the measurement starts.
        for (quint64 n = 0; n < warmUpLines; ++n) {
            if (auto entry = LogEvent::fromNdjsonLine(BenchSupport::firehoseLine(n)))
                session.enqueue(std::make_shared<const LogEvent>(std::move(*entry)));
        }
        session.flushPendingNow();

        LogRowStyleSource styles({[] { return qint64(0); }, [] { return LogTextSize::medium; },
            [] { return true; }, [] { return LogCellTypographyPreset::SystemMonospaced; }});
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        for (const LaneModel &lane : session.visibleLanes()) {
            auto *list = new LaneLogListView(session, lane.id, styles, &window);
            list->setFixedWidth(int(lane.width));
            row->addWidget(list);
        }
        window.resize(int(document.lanes.size()) * 281, 900);
        window.show();
        QApplication::processEvents();
        session.resumeAll(false);
        QApplication::processEvents();

        frameLog = FrameLog{};
        frameLog.recording = true;
        const double cpuStart = BenchSupport::threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(duration, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = BenchSupport::threadCpuSeconds() - cpuStart;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        frameLog.recording = false;
        session.stopStreaming();

        std::vector<double> works;
        for (const Frame &frame : frameLog.frames)
            works.push_back(frame.work);
        state.SetIterationTime(seconds);
        state.counters["frames"] = double(works.size());
        state.counters["frame_p50_ms"] = percentile(works, 0.5);
        state.counters["frame_p99_ms"] = percentile(works, 0.99);
        state.counters["frame_max_ms"] = percentile(works, 1.0);
        state.counters["paint_max_ms"] = frameLog.paintMax;
        state.counters["busy"] = cpu / seconds;
        state.counters["parse_share"] = frameLog.parse / 1e3 / seconds;
        state.counters["offered_per_s"] = double(streamer->written()) / seconds;
    }
}

BENCHMARK(ViewFirehose)
    ->Args({20000, 5000})
    ->Args({100000, 5000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWithApplication<TimedApplication>(argc, argv);
}
