#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <vector>

namespace quillmere::simrun {

// Where a device's log comes from; becomes the log tool's environment when it is spawned.
struct LogBinding {
    enum class Kind { none, journalNamespace, journalDirectory, feed, machine };
    Kind kind = Kind::none;
    QString value; // the namespace, directory, feed path or machine name
    bool replay = false;
    double rate = 0; // feed lines per second when replaying; 0 = as fast as possible
};

struct SimDevice {
    QString runtime;
    QString udid;
    QString name;
    QString state;
    LogBinding log;
    QJsonObject object; // the device as stored, extra members included
};

// The device registry: {"devices": {"<runtime key>": [{"udid", "name", "state", "log"}]}}.
struct SimRegistry {
    QJsonObject root;
    std::vector<SimDevice> devices;

    const SimDevice *find(const QString &udid) const;
};

inline const QString bootedState = QStringLiteral("Booted");
inline const QString shutdownState = QStringLiteral("Shutdown");

// Reads registry text. Every device must be an object with string "udid", "name" and
// "state"; "log", when present, an object naming one binding.
std::expected<SimRegistry, QString> parseRegistry(const QByteArray &bytes);

// The registry file: QUILLMERE_SIM_REGISTRY, else $XDG_STATE_HOME (or ~/.local/state)
// "/quillmere/simulators.json".
QString registryPath();

// A registry lists a handful of devices; anything far larger is not one.
inline constexpr qint64 maxRegistryBytes = 4 * 1024 * 1024;

// Reads the registry file; a missing file is an empty registry. Only a regular file of at most
// maxRegistryBytes is read, and opening never waits (a FIFO or a device is refused).
std::expected<SimRegistry, QString> loadRegistry(const QString &path);

// The listing `simctl list devices [booted] -j` prints: the registry's shape without the
// log bindings.
QByteArray listingJson(const SimRegistry &registry, bool bootedOnly);
QByteArray listingText(const SimRegistry &registry, bool bootedOnly);

// Sets one device's state and replaces the file atomically (a temporary file renamed over it).
// The read, change and replacement hold an exclusive lock on "<path>.lock", so commands run
// together each see the others' changes.
std::expected<void, QString> writeDeviceState(
    const QString &path, const QString &udid, const QString &state);

} // namespace quillmere::simrun
