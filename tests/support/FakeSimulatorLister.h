#pragma once

#include "sources/SimulatorListing.h"

#include <QList>
#include <QPointer>

// An in-memory simulator lister for session and coordinator tests: each listing waits until the
// test answers it (through the event loop), or is answered with `devices` at once when
// `answerAtOnce` is set.
class FakeSimulatorLister final : public SimulatorListing {
public:
    void bootedSimulators(
        QObject *context, std::function<void(const SimulatorListResult &)> completion) override;

    // Answers every waiting listing.
    void answerAll(const SimulatorListResult &result);

    bool answerAtOnce = false;
    QList<SimulatorDevice> devices;
    int callCount = 0;
    qsizetype waitingCount() const { return waiting.size(); }

private:
    struct Waiting {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(const SimulatorListResult &)> completion;
    };
    void deliver(const Waiting &call, const SimulatorListResult &result);
    QList<Waiting> waiting;
};
