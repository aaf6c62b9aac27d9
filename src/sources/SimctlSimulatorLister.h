#pragma once

#include "sources/SimulatorListing.h"

#include <QByteArray>
#include <QStringList>
#include <chrono>

class Scheduler;

// Lists booted devices by running the simulator runner with "simctl list devices booted -j" on
// the sources thread pool and reading its JSON answer.
class SimctlSimulatorLister final : public SimulatorListing {
public:
    // A runner that has not answered this long after the start is killed and the listing fails.
    static constexpr std::chrono::seconds timeLimit{10};

    // `scheduler` times the limit; it must outlive the lister and belong to the caller's thread.
    explicit SimctlSimulatorLister(Scheduler &scheduler);

    void bootedSimulators(
        QObject *context, std::function<void(const SimulatorListResult &)> completion) override;

    static QStringList listArguments();
    // Booted devices of a listing, sorted; anything unreadable gives fewer devices, never an
    // error.
    static QList<SimulatorDevice> parseDevices(const QByteArray &json);
    // "com.apple.CoreSimulator.SimRuntime.iOS-17-2" reads "iOS 17.2".
    static QString readableRuntime(const QString &runtimeKey);

private:
    Scheduler &scheduler;
};
