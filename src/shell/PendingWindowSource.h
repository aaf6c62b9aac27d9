#pragma once

#include "sources/SimulatorDevice.h"

#include <QString>

#include <optional>

// A source chosen for a window that already has one, waiting for the answer of the replace
// prompt. Compared by kind and payload; only the payload of its own kind is meaningful.
struct PendingWindowSource {
    enum class Kind { simulator, logArchive, hostBlank, hostSample, hostLive };

    Kind kind = Kind::hostBlank;
    SimulatorDevice device;
    QString path;

    static PendingWindowSource simulator(SimulatorDevice device);
    static PendingWindowSource logArchive(QString path);
    static PendingWindowSource hostBlank() { return {Kind::hostBlank, {}, {}}; }
    static PendingWindowSource hostSample() { return {Kind::hostSample, {}, {}}; }
    static PendingWindowSource hostLive() { return {Kind::hostLive, {}, {}}; }

    bool operator==(const PendingWindowSource &) const = default;
};

QString rawValue(PendingWindowSource::Kind kind);
std::optional<PendingWindowSource::Kind> pendingWindowSourceKindFromRawValue(QStringView text);
