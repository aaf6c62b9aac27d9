#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quillmere::logtool {

// In a device's stream (spawned by the runner), notices the device leaving the "Booted" state.
class DeviceWatch {
public:
    // From QUILLMERE_SIM_DEVICE_UDID and QUILLMERE_SIM_REGISTRY; nothing outside device mode.
    static std::optional<DeviceWatch> fromEnvironment();

    // True while the device is booted. Re-reads the registry only when its modification time
    // changed, at most every `interval`.
    bool stillBooted();
    const std::string &udid() const { return deviceUdid; }

    static constexpr std::chrono::milliseconds interval{200};

private:
    std::string deviceUdid;
    std::string registry;
    std::chrono::steady_clock::time_point lastCheck{};
    std::int64_t lastModified = -1;
    bool booted = true;
};

} // namespace quillmere::logtool
