// The document store on the launch path: listing and loading 200 documents of sixteen lanes
// each, and the untitled-name allocation over them. Nothing is cached, so each call reads and
// decodes every file.
#include "BenchSupport.h"
#include "storage/ProfileScenario.h"
#include "storage/UserDefaults.h"
#include "storage/WindowNames.h"
#include "storage/WindowStateStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<WindowStateStore> store;

    Fixture()
    {
        store = std::make_unique<WindowStateStore>(dir.filePath("sessions"));
        for (int i = 0; i < 200; ++i) {
            WindowState document = syntheticLoadWindowState();
            document.name = WindowNames::untitledName(i + 1);
            document.wasOpenAtQuit = i % 4 == 0;
            document.isSavedLayout = i % 5 == 0;
            (void)store->save(document);
        }
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadAll(benchmark::State &state)
{
    auto &store = *fixture().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadAll());
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

void BM_WindowsOpenAtQuit(benchmark::State &state)
{
    auto &store = *fixture().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.windowsOpenAtQuit());
}
BENCHMARK(BM_WindowsOpenAtQuit)->Unit(benchmark::kMillisecond);

void BM_NextUntitledName(benchmark::State &state)
{
    auto &store = *fixture().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.nextUntitledName());
}
BENCHMARK(BM_NextUntitledName)->Unit(benchmark::kMillisecond);

void BM_RecentSavedLayouts(benchmark::State &state)
{
    auto &store = *fixture().store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.recentSavedLayouts(10));
}
BENCHMARK(BM_RecentSavedLayouts)->Unit(benchmark::kMillisecond);

void BM_DecodeOneDocument(benchmark::State &state)
{
    const auto bytes = syntheticLoadWindowState().encode();
    for (auto _ : state)
        benchmark::DoNotOptimize(WindowState::decode(*bytes));
    state.SetBytesProcessed(state.iterations() * bytes->size());
}
BENCHMARK(BM_DecodeOneDocument)->Unit(benchmark::kMicrosecond);

// Rows read the text size and the typography preset for every font they make: an unchanged
// defaults file must cost one stat, not a parse.
void BM_DefaultsReadUnchanged(benchmark::State &state)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.json"));
    for (int i = 0; i < 20; ++i)
        (void)defaults.set(QStringLiteral("quillmere.key%1").arg(i), qint64(i));
    (void)defaults.set(QStringLiteral("quillmere.logTextSize"), QStringLiteral("large"));
    for (auto _ : state)
        benchmark::DoNotOptimize(defaults.string(QStringLiteral("quillmere.logTextSize")));
}
BENCHMARK(BM_DefaultsReadUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWithApplication(argc, argv);
}
