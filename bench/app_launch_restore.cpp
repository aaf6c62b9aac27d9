// Launch restore: the registry's bootstrap over a document folder of 500 windows, most of them
// stale (neither saved nor open at quit), through the real store on disk. Measured: from the
// coordinator's construction to the first launch window's session registered, which includes
// the purge of the stale files, the legacy renames and the listing of the windows open at quit.
//
// SavedWindowsLaunch: the whole application launching with that many saved windows open at
// quit, each shown as a Qt window (offscreen) with its menus, until the event loop has nothing
// left to do. Every reopened saved window changes the list that each File menu shows.
#include "BenchSupport.h"
#include "app/QuillmereAppDelegate.h"
#include "app/QuillmereApplication.h"
#include "base/Scheduler.h"
#include "filter/LanePresets.h"
#include "shell/AppCoordinator.h"
#include "sources/UnifiedLogStreamer.h"
#include "storage/AppSettings.h"
#include "storage/UserDefaults.h"
#include "storage/WindowStateStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

WindowState documentNumbered(int n, bool openAtQuit, bool saved)
{
    WindowState document;
    document.id = QUuid::createUuid();
    document.name
        = saved ? QStringLiteral("Saved %1").arg(n) : QStringLiteral("Untitled Window %1").arg(n);
    document.wasOpenAtQuit = openAtQuit;
    document.isSavedLayout = saved;
    document.lanes = LanePresets::defaultLanes(AppSettings::currentDefaultLaneHistoryLimit());
    document.baseFieldConfig = FieldConfig::empty();
    document.syncBasePredicate();
    return document;
}

void BM_BootstrapToFirstWindow(benchmark::State &state)
{
    const int total = int(state.range(0));
    const int openAtQuit = int(state.range(1));
    const int saved = total / 10;
    QTemporaryDir settingsDir;
    UserDefaults defaults(settingsDir.filePath(QStringLiteral("defaults.json")));
    AppSettings settings(defaults);
    TimerScheduler scheduler;
    BenchSupport::NoSimulators lister;
    BenchSupport::NoSessionSettings sessionSettings;
    ProcessEnvironment environment;
    for (auto _ : state) {
        QTemporaryDir folder;
        WindowStateStore store(folder.path());
        for (int i = 0; i < total; ++i)
            (void)store.save(
                documentNumbered(i + 1, i < openAtQuit, i >= openAtQuit && i < openAtQuit + saved));
        WindowViewModel::Services services;
        services.scheduler = &scheduler;
        services.settings = &sessionSettings;
        services.environment = &environment;

        QElapsedTimer timer;
        timer.start();
        AppCoordinator coordinator(
            store, lister, [&] { return std::make_shared<UnifiedLogStreamer>(scheduler); },
            services,
            [](const QUuid &, OpenWindows &, AppCoordinator &) {
                return std::unique_ptr<LogWindowControlling>();
            },
            settings, {});
        coordinator.open().setProfileScenarioSource([] { return std::nullopt; });
        const auto ids = coordinator.open().claimLaunchWindows();
        auto *first = coordinator.open().viewModelForWindow(ids.value(0));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(first);
        if (!first)
            state.SkipWithError("no launch window registered");
        state.counters["restored"] = double(ids.size());
        state.counters["left"] = double(store.storedWindowIDs().size());
    }
}
BENCHMARK(BM_BootstrapToFirstWindow)
    ->Args({500, 5})
    ->Args({500, 0})
    ->ArgNames({"documents", "openAtQuit"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The store's own share: one listing of the same folder, before anything is purged.
void BM_StoreListing(benchmark::State &state)
{
    QTemporaryDir folder;
    WindowStateStore store(folder.path());
    for (int i = 0; i < int(state.range(0)); ++i)
        (void)store.save(documentNumbered(i + 1, false, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadStored());
}
BENCHMARK(BM_StoreListing)->Arg(500)->ArgNames({"documents"})->Unit(benchmark::kMillisecond);

void BM_SavedWindowsLaunch(benchmark::State &state)
{
    const int windows = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir home;
        const QString sessions = home.filePath(QStringLiteral("sessions"));
        {
            WindowStateStore seeding(sessions);
            for (int i = 0; i < windows; ++i)
                (void)seeding.save(documentNumbered(i + 1, true, true));
        }
        QuillmereApplication::Setup setup;
        setup.storeFolder = sessions;
        setup.defaultsFile = home.filePath(QStringLiteral("defaults.json"));
        setup.launch = LaunchEnvironment{};
        setup.exit = [](int) { };

        QElapsedTimer timer;
        timer.start();
        auto app = std::make_unique<QuillmereApplication>(std::move(setup));
        app->delegate().finishLaunching();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["open"] = double(app->coordinator().open().windowIDs().size());
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_SavedWindowsLaunch)
    ->Arg(25)
    ->Arg(100)
    ->Arg(200)
    ->ArgNames({"savedWindows"})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows are measured, not their live streams.
    qputenv("QUILLMERE_DISABLE_STREAMING", "1");
    // The updater and the shared settings must not read the user's own configuration.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    return BenchSupport::runWithApplication<QApplication>(argc, argv);
}
