#pragma once

#include <QList>
#include <QString>

// A booted simulator device as the simulator runner lists it. Its identity is `id`.
struct SimulatorDevice {
    QString id; // the UDID, passed after "spawn" to the runner
    QString name;
    QString runtime; // readable, such as "iOS 17.2"

    bool operator==(const SimulatorDevice &) const = default;

    // By runtime, then by name, both in Unicode scalar order (so "iOS 17.2" sorts before
    // "iOS 9.3").
    static bool sortsBefore(const SimulatorDevice &a, const SimulatorDevice &b);
};
