#pragma once

#include "sources/SimulatorDevice.h"

#include <QObject>
#include <expected>
#include <functional>

struct SimulatorListingError {
    QString message;
    bool operator==(const SimulatorListingError &) const = default;
};

using SimulatorListResult = std::expected<QList<SimulatorDevice>, SimulatorListingError>;

// Lists the booted simulator devices.
class SimulatorListing {
public:
    virtual ~SimulatorListing() = default;

    // Lists in the background and calls `completion` once on `context`'s thread (the caller's),
    // unless `context` has been destroyed by then. Without a context it runs on the
    // application object's thread.
    virtual void bootedSimulators(
        QObject *context, std::function<void(const SimulatorListResult &)> completion)
        = 0;
};
