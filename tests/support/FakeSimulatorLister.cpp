/*
 * A listing is either queued or answered from `devices`, and both ways end in one posted call, so
 * a completion never runs inside the call that asked or answered.
 */
#include "support/FakeSimulatorLister.h"

#include <QCoreApplication>
#include <QMetaObject>

void FakeSimulatorLister::bootedSimulators(
    QObject *context, std::function<void(const SimulatorListResult &)> completion)
{
    ++callCount;
    Waiting call{context, context != nullptr, std::move(completion)};
    if (answerAtOnce)
        deliver(call, devices);
    else
        waiting.append(std::move(call));
}

void FakeSimulatorLister::answerAll(const SimulatorListResult &result)
{
    const QList<Waiting> calls = std::exchange(waiting, {});
    for (const Waiting &call : calls)
        deliver(call, result);
}

void FakeSimulatorLister::deliver(const Waiting &call, const SimulatorListResult &result)
{
    // The guarded pointer is null both for a destroyed context and for one never given; the flag
    // tells them apart. The first drops the answer, the second goes through the application
    // object.
    if (call.hasContext && !call.context)
        return;
    QObject *receiver = call.context ? call.context.data() : QCoreApplication::instance();
    QMetaObject::invokeMethod(
        receiver, [call, result] { call.completion(result); }, Qt::QueuedConnection);
}
