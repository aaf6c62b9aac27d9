/*
 * Gets the booted simulators by running a child process and turning its JSON output into a sorted
 * list. The public call prepares a timeout flag, a receiver that may vanish and a timer on the
 * caller's thread, then hands the blocking work to a pool thread. That thread polls the child and
 * the flag, parses the output and posts the result back to the receiver's thread, where the timer
 * is cancelled before the completion runs.
 */
#include "sources/SimctlSimulatorLister.h"

#include "base/Scheduler.h"
#include "sources/ChildProcess.h"
#include "sources/PostTarget.h"
#include "sources/SourcesThreadPool.h"
#include "sources/ToolPaths.h"
#include "sources/Utf8Chunks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

// Compares UTF-8 bytes because QString orders by UTF-16 code units, which would put characters
// above U+FFFF (surrogates from 0xD800) before those from U+E000 to U+FFFF.
bool SimulatorDevice::sortsBefore(const SimulatorDevice &a, const SimulatorDevice &b)
{
    // UTF-8 byte order is Unicode scalar order.
    const QByteArray runtimeA = a.runtime.toUtf8();
    const QByteArray runtimeB = b.runtime.toUtf8();
    if (runtimeA != runtimeB)
        return runtimeA < runtimeB;
    return a.name.toUtf8() < b.name.toUtf8();
}

SimctlSimulatorLister::SimctlSimulatorLister(Scheduler &scheduler)
    : scheduler(scheduler)
{
}

QStringList SimctlSimulatorLister::listArguments()
{
    return {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
        QStringLiteral("booted"), QStringLiteral("-j")};
}

QString SimctlSimulatorLister::readableRuntime(const QString &runtimeKey)
{
    static const QString marker = QStringLiteral("SimRuntime.");
    const qsizetype at = runtimeKey.indexOf(marker);
    const QString text = at < 0 ? runtimeKey : runtimeKey.mid(at + marker.size());
    // "iOS-17-2" gives the pieces "iOS", "17" and "2"; the first stays in front and the others are
    // joined to "17.2". A key without the marker is split whole.
    const QStringList pieces = text.split(u'-', Qt::SkipEmptyParts);
    // Happens only for text that is empty or all hyphens.
    if (pieces.isEmpty())
        return text;
    if (pieces.size() == 1)
        return pieces.front();
    return pieces.front() + u' ' + pieces.mid(1).join(u'.');
}

QList<SimulatorDevice> SimctlSimulatorLister::parseDevices(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty output fails here too, so a runner that exits with a failure status is reported as a
    // successful listing without devices, not as an error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue devicesValue = document.object().value(QStringLiteral("devices"));
    if (!devicesValue.isObject())
        return {};
    QList<SimulatorDevice> devices;
    const QJsonObject byRuntime = devicesValue.toObject();
    for (auto runtime = byRuntime.begin(); runtime != byRuntime.end(); ++runtime) {
        if (!runtime.value().isArray())
            continue;
        const QString readable = readableRuntime(runtime.key());
        for (const QJsonValue &entry : runtime.value().toArray()) {
            // An entry that is not an object becomes an empty one, and the string checks below
            // then reject it.
            const QJsonObject device = entry.toObject();
            const QJsonValue state = device.value(QStringLiteral("state"));
            const QJsonValue udid = device.value(QStringLiteral("udid"));
            const QJsonValue name = device.value(QStringLiteral("name"));
            if (!state.isString() || state.toString() != QStringLiteral("Booted"))
                continue;
            if (!udid.isString() || udid.toString().isEmpty() || !name.isString()
                || name.toString().isEmpty())
                continue;
            devices.append({udid.toString(), name.toString(), readable});
        }
    }
    std::sort(devices.begin(), devices.end(), SimulatorDevice::sortsBefore);
    return devices;
}

namespace {

// Shared between the timer callback, which sets the flag, and the pool thread, which reads it;
// hence the atomic.
struct ListingRun {
    std::atomic<bool> timedOut = false;
};

// Runs the runner to its end on the calling pool thread: its output bytes (empty for a status
// other than 0), or why there are none.
std::expected<QByteArray, SimulatorListingError> runSimctlList(
    const QString &runner, const ListingRun &run)
{
    QProcess process;
    prepareChildProcess(process);
    process.start(runner, SimctlSimulatorLister::listArguments(), QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return std::unexpected(SimulatorListingError{process.errorString()});
    QByteArray output;
    QByteArray errorBytes;
    // Both pipes are drained while waiting, so a runner that writes much error text cannot
    // block on a full pipe.
    while (!process.waitForFinished(50)) {
        output += process.readAllStandardOutput();
        appendErrorBytes(errorBytes, process.readAllStandardError());
        // Read after each wait of up to 50 ms, so the kill follows the timer by about that much. A
        // child that ends during the wait leaves the loop first and keeps its output.
        if (run.timedOut) {
            process.kill();
            // Lets the killed child end before the QProcess is destroyed on this thread.
            process.waitForFinished(-1);
            QString message = QStringLiteral("The simulator list did not answer within %1 seconds.")
                                  .arg(SimctlSimulatorLister::timeLimit.count());
            if (const QString text = trimmedErrorText(errorBytes); !text.isEmpty())
                message += u' ' + text;
            return std::unexpected(SimulatorListingError{message});
        }
    }
    // Collects what arrived after the last pass of the loop.
    output += process.readAllStandardOutput();
    if (!childExit(process).succeeded())
        return QByteArray();
    return output;
}

} // namespace

void SimctlSimulatorLister::bootedSimulators(
    QObject *context, std::function<void(const SimulatorListResult &)> completion)
{
    auto run = std::make_shared<ListingRun>();
    auto receiver = std::make_shared<ContextTarget>(ContextTarget::watching(context));
    // The clock starts before the task has a pool thread, so time spent queued counts toward the
    // limit. The callback shares ownership of the flag, which stays valid even if the timer
    // outlasts the task.
    const Scheduler::TaskID limit
        = scheduler.schedule(timeLimit, nullptr, [run] { run->timedOut = true; });
    auto finish = [timer = &scheduler, limit, receiver, completion = std::move(completion)](
                      const SimulatorListResult &result) {
        // Runs on the receiver's thread, never on the pool thread, because the scheduler belongs
        // to the caller's thread.
        timer->cancel(limit);
        receiver->release();
        completion(result);
    };
    sourcesThreadPool().start([run, receiver, runner = ToolPaths::simulatorRunner(),
                                  finish = std::move(finish)] {
        auto bytes = runSimctlList(runner, *run);
        SimulatorListResult result = bytes ? SimulatorListResult(parseDevices(*bytes))
                                           : SimulatorListResult(std::unexpected(bytes.error()));
        // If the context is gone, the post does nothing and the completion is never called.
        receiver->target->post([finish, result](QObject *) { finish(result); });
    });
}
