// A firehose into a window of sixteen lanes, offscreen, as the user would watch it: the
// synthetic-load window with every lane at the largest retention (10,000 entries, filled before
// the measurement), all lanes followed, fed through the window's line stream at a fixed rate by
// a producer thread as the stream's I/O thread would. One frame is one batch: the flush that
// ingests it and diffs the lanes' rows, the lists' scroll requests, and the painting that
// follows, all on the main thread.
//   ViewFirehose               the real window (top bar, pills, lane grid with its columns,
//                              footer) at 1920 x 1080, the grid showing the lanes that fit
//   ViewFirehoseAllLanesShown  the sixteen lane lists side by side, 281 px each, all shown
// Reported per rate:
//   frame_p50_ms, frame_p99_ms, frame_max_ms   main-thread work per frame (wall time)
//   frame_cpu_p50_ms, …_p99_ms, …_max_ms        the same in the main thread's CPU time
//   paint_max_ms                                the longest painting of the window
//   busy                                        share of wall time the main thread was on the CPU
//   intake_share                                share of wall time spent taking in the stream's
//                                               deliveries (entries parsed on its thread)
//   offered_per_s                               lines written into the stream per second
//   lists                                       lane lists painted
#include "BenchSupport.h"
#include "session/WindowViewModel.h"
#include "shell/AppCoordinator.h"
#include "storage/AppSettings.h"
#include "storage/ProfileScenario.h"
#include "storage/UserDefaults.h"
#include "storage/WindowStateStore.h"
#include "views/grid/LaneLogListView.h"
#include "views/grid/LogRowStyleSource.h"
#include "views/window/WindowView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMainWindow>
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

double cpuMs()
{
    return BenchSupport::threadCpuSeconds() * 1e3;
}

// The work of one batch, in wall time and in the main thread's CPU time: on a shared machine
// the wall time also holds the time the thread waited for a CPU.
struct Frame {
    double work = 0;
    double cpu = 0;
};

struct FrameLog {
    bool recording = false;
    std::vector<Frame> frames;
    double paintMax = 0;
    double intake = 0;

    void add(double ms, double cpu)
    {
        if (recording && !frames.empty()) {
            frames.back().work += ms;
            frames.back().cpu += cpu;
        }
    }
};

FrameLog frameLog;

// Times what the main thread does for the window: paints and the stream's deliveries here,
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
        const bool deliveries = type == QEvent::MetaCall;
        ++depth;
        const double start = nowMs();
        const double cpuStart = cpuMs();
        const bool result = QApplication::notify(receiver, event);
        const double ms = nowMs() - start;
        const double cpu = cpuMs() - cpuStart;
        --depth;
        if (frameLog.recording) {
            if (paint) {
                frameLog.add(ms, cpu);
                frameLog.paintMax = std::max(frameLog.paintMax, ms);
            } else if (deliveries) {
                frameLog.intake += ms;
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
            const double cpuStart = cpuMs();
            task();
            frameLog.add(nowMs() - start, cpuMs() - cpuStart);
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

WindowState firehoseDocument()
{
    WindowState document = syntheticLoadWindowState();
    document.baseFieldConfig = FieldConfig::empty();
    document.baseUsesGlobalLogStream = true;
    document.syncBasePredicate();
    for (LaneModel &lane : document.lanes)
        lane.retentionHistoryLimit = 10000;
    return document;
}

// Every lane full before the measurement starts.
void warmUp(WindowViewModel &session)
{
    for (quint64 n = 0; n < warmUpLines; ++n) {
        if (auto entry = LogEvent::fromNdjsonLine(BenchSupport::firehoseLine(n)))
            session.enqueue(std::make_shared<const LogEvent>(std::move(*entry)));
    }
    session.flushPendingNow();
}

// Streams into the window shown for `duration` and reports the frames.
void measure(benchmark::State &state, WindowViewModel &session,
    const BenchSupport::FirehoseStreamer &streamer, const QList<LaneLogListView *> &lists,
    std::chrono::milliseconds duration)
{
    session.resumeAll(false);
    // The backlog of the warm-up is taken in before the measurement.
    BenchSupport::runEventLoop(500ms);

    int paintsBefore = 0;
    for (const LaneLogListView *list : lists)
        paintsBefore += list->paintCount();
    frameLog = FrameLog{};
    frameLog.recording = true;
    const double cpuStart = BenchSupport::threadCpuSeconds();
    const quint64 writtenStart = streamer.written();
    QElapsedTimer wall;
    wall.start();
    BenchSupport::runEventLoop(duration);
    const double cpu = BenchSupport::threadCpuSeconds() - cpuStart;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    frameLog.recording = false;
    session.stopStreaming();
    int painted = 0;
    for (const LaneLogListView *list : lists)
        painted += list->paintCount() > paintsBefore ? 1 : 0;

    std::vector<double> works;
    std::vector<double> cpus;
    for (const Frame &frame : frameLog.frames) {
        works.push_back(frame.work);
        cpus.push_back(frame.cpu);
    }
    state.SetIterationTime(seconds);
    state.counters["frames"] = double(works.size());
    state.counters["frame_p50_ms"] = percentile(works, 0.5);
    state.counters["frame_p99_ms"] = percentile(works, 0.99);
    state.counters["frame_max_ms"] = percentile(works, 1.0);
    state.counters["frame_cpu_p50_ms"] = percentile(cpus, 0.5);
    state.counters["frame_cpu_p99_ms"] = percentile(cpus, 0.99);
    state.counters["frame_cpu_max_ms"] = percentile(cpus, 1.0);
    state.counters["paint_max_ms"] = frameLog.paintMax;
    state.counters["busy"] = cpu / seconds;
    state.counters["intake_share"] = frameLog.intake / 1e3 / seconds;
    state.counters["offered_per_s"] = double(streamer.written() - writtenStart) / seconds;
    state.counters["lists"] = double(lists.size());
}

void ViewFirehose(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const auto duration = std::chrono::milliseconds(state.range(1));
    LogCellTypography::registerBundledFonts();
    for (auto _ : state) {
        QTemporaryDir home;
        UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
        AppSettings settings(defaults);
        WindowStateStore store(home.filePath(QStringLiteral("windows")));
        WindowState document = firehoseDocument();
        document.wasOpenAtQuit = true;
        (void)store.save(document);

        FrameScheduler scheduler;
        BenchSupport::NoSimulators lister;
        BenchSupport::NoSessionSettings sessionSettings;
        BenchSupport::NoEnvironment environment;
        WindowViewModel::Services services;
        services.scheduler = &scheduler;
        services.settings = &sessionSettings;
        services.environment = &environment;
        auto streamer = std::make_shared<BenchSupport::FirehoseStreamer>(rate, warmUpLines);
        AppCoordinator coordinator(
            store, lister, [&] { return streamer; }, services,
            [](const QUuid &, OpenWindows &, AppCoordinator &) {
                return std::unique_ptr<LogWindowControlling>();
            },
            settings, {});
        coordinator.open().setProfileScenarioSource([] { return std::nullopt; });
        const QList<QUuid> ids = coordinator.open().claimLaunchWindows();
        WindowViewModel *session = coordinator.open().viewModelForWindow(ids.value(0));
        if (!session) {
            state.SkipWithError("the window was not restored");
            return;
        }
        scheduler.session = session;
        warmUp(*session);

        QMainWindow window;
        auto *view = new WindowView(ids.value(0), coordinator, settings);
        window.setCentralWidget(view);
        window.resize(1920, 1080);
        window.show();
        view->refreshNow();
        QApplication::processEvents();
        const QList<LaneLogListView *> lists = view->findChildren<LaneLogListView *>();
        measure(state, *session, *streamer, lists, duration);
    }
}

void ViewFirehoseAllLanesShown(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const auto duration = std::chrono::milliseconds(state.range(1));
    LogCellTypography::registerBundledFonts();
    for (auto _ : state) {
        FrameScheduler scheduler;
        BenchSupport::StreamingServices outside;
        auto streamer = std::make_shared<BenchSupport::FirehoseStreamer>(rate, warmUpLines);

        const WindowState document = firehoseDocument();
        WindowViewModel session(document, outside.services(streamer, scheduler));
        scheduler.session = &session;
        warmUp(session);

        LogRowStyleSource styles({[] { return qint64(0); }, [] { return LogTextSize::medium; },
            [] { return true; }, [] { return LogCellTypographyPreset::SystemMonospaced; }});
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        QList<LaneLogListView *> lists;
        for (const LaneModel &lane : session.visibleLanes()) {
            auto *list = new LaneLogListView(session, lane.id, styles, &window);
            list->setFixedWidth(int(lane.width));
            row->addWidget(list);
            lists.append(list);
        }
        window.resize(int(document.lanes.size()) * 281, 900);
        window.show();
        QApplication::processEvents();
        measure(state, session, *streamer, lists, duration);
    }
}

BENCHMARK(ViewFirehose)->Apply(BenchSupport::firehoseRuns);
BENCHMARK(ViewFirehoseAllLanesShown)->Apply(BenchSupport::firehoseRuns);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWithApplication<TimedApplication>(argc, argv);
}
