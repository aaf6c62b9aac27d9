/*
 * Answers whether one device is still booted by polling its registry file, with each costlier step
 * behind a cheaper one: the time since the last check, then the file's modification time, then a
 * full parse.
 */
#include "DeviceWatch.h"

#include "SimRegistry.h"

#include <cstdlib>
#include <sys/stat.h>

namespace quillmere::logtool {

std::optional<DeviceWatch> DeviceWatch::fromEnvironment()
{
    const char *udid = std::getenv("QUILLMERE_SIM_DEVICE_UDID");
    const char *registry = std::getenv("QUILLMERE_SIM_REGISTRY");
    if (!udid || !*udid || !registry || !*registry)
        return std::nullopt;
    DeviceWatch watch;
    watch.deviceUdid = udid;
    watch.registry = registry;
    return watch;
}

bool DeviceWatch::stillBooted()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCheck < interval)
        return booted;
    lastCheck = now;
    struct stat st{};
    if (::stat(registry.c_str(), &st) != 0) {
        booted = false; // the registry itself is gone
        return booted;
    }
    const std::int64_t modified
        = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (modified == lastModified)
        return booted;
    // Stored before the parse, so a version that fails to load is not parsed again at every check;
    // the last known answer stands until the file changes.
    lastModified = modified;
    const auto loaded = simrun::loadRegistry(QString::fromStdString(registry));
    if (!loaded)
        return booted; // a registry being edited by hand: judge by its next version
    const auto *device = loaded->find(QString::fromStdString(deviceUdid));
    // A device that is no longer listed counts as not booted.
    booted = device && device->state == simrun::bootedState;
    return booted;
}

} // namespace quillmere::logtool
