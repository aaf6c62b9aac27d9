// The lane grid of a window of sixteen lanes, scrolled from one end to the other and back, one
// render pass per step of 40 pixels.
//
// ScrollPass: one step and its pass (columns entering the live window are built, those leaving
// it become placeholders). Goal: under 2 ms.
// UnchangedPass: a pass that finds nothing to do.
// MaterialiseColumn: a pass that brings one column to life far off-screen (its lane is edited).
// Goal: under 5 ms, so that scrolling the grid holds 60 frames a second.
#include "BenchSupport.h"
#include "session/WindowViewModel.h"
#include "views/grid/LaneGridSessionBinding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int laneCount = 16;
constexpr int step = 40;

struct SixteenLanes {
    TimerScheduler scheduler;
    BenchSupport::NullStore store;
    BenchSupport::NoSessionSettings settings;
    BenchSupport::NoEnvironment environment;
    std::unique_ptr<WindowViewModel> session;
    std::unique_ptr<HorizontalLaneGridScrollView> laneGrid;
    LaneGridSessionBinding *binding = nullptr;

    SixteenLanes()
    {
        WindowState document;
        document.id = QUuid::createUuid();
        document.name = QStringLiteral("Untitled Window 1");
        document.logSource = SessionLogSource::host;
        for (int i = 0; i < laneCount; ++i) {
            LaneModel lane;
            lane.id = QUuid::createUuid();
            lane.title = QStringLiteral("Lane %1").arg(i);
            lane.colorHex = laneColorHex(allLaneColorPresets()[size_t(i % 16)]);
            lane.predicate = QStringLiteral("TRUEPREDICATE");
            lane.order = i;
            document.lanes.append(lane);
        }
        WindowViewModel::Services services;
        services.store = &store;
        services.scheduler = &scheduler;
        services.settings = &settings;
        services.environment = &environment;
        session = std::make_unique<WindowViewModel>(document, services);
        laneGrid = std::make_unique<HorizontalLaneGridScrollView>(
            *session, [this](const QUuid &laneID, QWidget *parent) {
                return makeInterimLaneColumn(*session, laneID, parent);
            });
        binding = new LaneGridSessionBinding(*session, *laneGrid);
        laneGrid->resize(1600, 900);
        laneGrid->show();
        QCoreApplication::processEvents();
    }

    HorizontalLaneGridScrollView &grid() const { return *laneGrid; }
};

void ScrollPass(benchmark::State &state)
{
    SixteenLanes window;
    HorizontalLaneGridScrollView &grid = window.grid();
    const int end = laneCount * 336 - 1600;
    int offset = 0;
    int direction = 1;
    const int passesBefore = grid.syncPassCount();
    for (auto _ : state) {
        offset += direction * step;
        if (offset >= end || offset <= 0)
            direction = -direction;
        grid.setScrollOffsetX(offset);
    }
    state.counters["passes"] = benchmark::Counter(
        double(grid.syncPassCount() - passesBefore), benchmark::Counter::kAvgIterations);
    state.counters["columnsBuilt"] = double(grid.documentView()->liveColumnBuildCount());
}
BENCHMARK(ScrollPass)->Unit(benchmark::kMicrosecond);

void UnchangedPass(benchmark::State &state)
{
    SixteenLanes window;
    window.grid().setScrollOffsetX(2000);
    for (auto _ : state)
        window.grid().syncDocument();
}
BENCHMARK(UnchangedPass)->Unit(benchmark::kMicrosecond);

void MaterialiseColumn(benchmark::State &state)
{
    SixteenLanes window;
    const QUuid far = window.session->document().lanes.last().id;
    for (auto _ : state) {
        window.session->beginEditing(far);
        QElapsedTimer timer;
        timer.start();
        window.binding->refresh();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!window.grid().documentView()->hostFor(far)->isLive())
            state.SkipWithError("the edited column did not come to life");
        window.session->cancelEditing(far);
        window.binding->refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(MaterialiseColumn)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return BenchSupport::runWithApplication<QApplication>(argc, argv);
}
