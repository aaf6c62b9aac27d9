// The lane editor as the lane's column opens and closes it.
//
// Build: the editor made for a lane, laid out and shown in its column, then closed. Goal: under
// 30 ms.
// OpenClose: 500 openings and closings after a warm-up of 200, then 500 more; resident memory
// before and after each 500. Goal: no growth. The allocator's mmap threshold is fixed, so that the
// paint buffers are handed back to the system as they are freed rather than kept in the heap
// after the first frees.
#include "BenchSupport.h"
#include "views/editing/LaneEditPanel.h"

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

struct Column {
    QWidget window;
    LaneModel lane;

    Column()
    {
        lane.id = QUuid::createUuid();
        lane.title = QStringLiteral("Errors & Faults");
        lane.colorHex = laneColorHex(LaneColorPreset::Red);
        lane.fieldConfig.subsystem = QStringLiteral("com.example.network or com.example.disk");
        lane.fieldConfig.messageTypes = {LogLevel::Error, LogLevel::Fault};
        lane.predicate = QStringLiteral("FALSEPREDICATE");
        window.resize(336, 1000);
        window.show();
    }

    LaneEditPanel *open()
    {
        LaneEditPanel::Host host;
        FieldConfig base;
        base.subsystem = QStringLiteral("com.example");
        host.controller.lane = {[this] { return lane; }, [this](const LaneModel &l) { lane = l; }};
        host.controller.baseFieldConfig = base;
        host.controller.onCancel = [] { };
        host.controller.onDone = [](bool) -> std::optional<QString> { return std::nullopt; };
        host.onOpenBaseFilter = [] { };
        auto *panel = new LaneEditPanel(host, &window);
        panel->setGeometry(0, 0, 336, 1000);
        panel->show();
        // Laid out and painted once, as the column shows it.
        (void)panel->grab();
        return panel;
    }

    static void close(LaneEditPanel *panel)
    {
        panel->hide();
        panel->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void Build(benchmark::State &state)
{
    Column column;
    for (auto _ : state) {
        LaneEditPanel *panel = column.open();
        state.PauseTiming();
        Column::close(panel);
        state.ResumeTiming();
    }
}
BENCHMARK(Build)->Unit(benchmark::kMillisecond);

void OpenClose(benchmark::State &state)
{
    Column column;
    for (auto _ : state) {
        const auto cycles = [&](int count) {
            for (int i = 0; i < count; ++i)
                Column::close(column.open());
            QCoreApplication::processEvents();
            return BenchSupport::residentKiB();
        };
        const qint64 warm = cycles(200);
        const qint64 first = cycles(500);
        const qint64 second = cycles(500);
        state.counters["rss_warm_kib"] = double(warm);
        state.counters["rss_after_500_kib"] = double(first);
        state.counters["rss_after_1000_kib"] = double(second);
        state.counters["growth_500_kib"] = double(first - warm);
        state.counters["growth_next_500_kib"] = double(second - first);
        state.counters["growth_1000_kib"] = double(second - warm);
    }
}
BENCHMARK(OpenClose)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fixed mmap threshold: glibc otherwise raises it as the first large paint buffers are
    // freed, and the buffers after that stay in the heap, a step that is no growth of ours.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return BenchSupport::runWithApplication<QApplication>(argc, argv);
}
