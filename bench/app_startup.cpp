// Start-up of the application as a user meets it, and the memory a log window leaves behind.
//
// ProcessLaunch: from process start until the launch windows are shown and a termination signal
// has ended it (the signal is handled on the event loop after the launch sequence, so this is an
// upper bound of start to first window shown), with 0 and 20 stored windows open at quit.
// NewWindowCycles: 100 windows made, shown and closed; resident memory before and after.
#include "BenchSupport.h"
#include "app/LogWindowController.h"
#include "storage/IsoDate.h"
#include "storage/WindowState.h"
#include "storage/WindowStateStore.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <csignal>

namespace {

const QString program = QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere");

void seed(const QString &dataHome, int count)
{
    WindowStateStore store(dataHome + QStringLiteral("/co.brindlework.quillmere/sessions"));
    for (int i = 0; i < count; ++i) {
        WindowState document;
        document.id = QUuid::createUuid();
        document.name = QStringLiteral("Window %1").arg(i + 1);
        document.createdAt = document.updatedAt = document.lastOpenedAt = IsoDate::now();
        document.wasOpenAtQuit = true;
        document.windowFrame = WindowFrameCodable{double(20 * i), double(10 * i), 900, 600};
        document.syncBasePredicate();
        (void)store.save(document);
    }
}

void ProcessLaunch(benchmark::State &state)
{
    if (!QFile::exists(program)) {
        state.SkipWithError("the application is not built");
        return;
    }
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    seed(home.filePath(QStringLiteral("data")), int(state.range(0)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    const QString lock = home.filePath(
        QStringLiteral("data/co.brindlework.quillmere/sessions/.quillmere-instance.lock"));
    const QString sessions
        = home.filePath(QStringLiteral("data/co.brindlework.quillmere/sessions"));
    for (auto _ : state) {
        if (state.range(0) == 0) {
            // The window the last run saved would be restored: start empty every time.
            state.PauseTiming();
            QDir(sessions).removeRecursively();
            state.ResumeTiming();
        }
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setStandardErrorFile(QProcess::nullDevice());
        app.start(program, {});
        app.waitForStarted();
        QDeadlineTimer deadline(15000);
        while (!QFile::exists(lock) && !deadline.hasExpired())
            QThread::usleep(200);
        ::kill(pid_t(app.processId()), SIGTERM);
        app.waitForFinished(15000);
        if (app.exitCode() != 0)
            state.SkipWithError("the application did not end cleanly");
    }
}
BENCHMARK(ProcessLaunch)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(10);

void NewWindowCycles(benchmark::State &state)
{
    for (auto _ : state) {
        const qint64 before = BenchSupport::residentKiB();
        for (int i = 0; i < 100; ++i) {
            LogWindowHost host;
            host.makeRootView = [](const QUuid &) { return new QWidget; };
            LogWindowController controller(QUuid::createUuid(), host);
            controller.showWindow();
            controller.performClose();
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 after = BenchSupport::residentKiB();
        state.counters["rss_before_KiB"] = double(before);
        state.counters["rss_after_KiB"] = double(after);
    }
}
BENCHMARK(NewWindowCycles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return BenchSupport::runWithApplication<QApplication>(argc, argv);
}
