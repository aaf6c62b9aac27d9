/*
 * Reads, lists and rewrites the JSON file of simulated devices. loadRegistry reads a bounded
 * regular file and hands the bytes to parseRegistry, which keeps the whole document in root and a
 * checked, flat copy of the devices beside it. The two listings work from that pair.
 * writeDeviceState takes a RegistryLock, loads the file afresh, edits the stored JSON rather than
 * the flat copy, and replaces the file. Failures travel up as readable text in std::expected.
 */
#include "SimRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quillmere::simrun {

namespace {

// Reads errno at the moment of the call, so it must run before another library call can overwrite
// it.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the descriptor on every way out of the scope. There is no test for a negative value, so
// it must be given a descriptor that opened successfully.
struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// An exclusive lock on "<registry>.lock", a file of its own: the registry itself is replaced by
// a rename, which would leave a lock held on it behind on the old file.
class RegistryLock {
public:
    // Creates the lock file when it is absent, but not its directory: with that missing, taking
    // the lock fails. Nothing here removes the lock file afterwards, so later commands lock the
    // same one.
    static std::expected<RegistryLock, QString> take(const QString &registry)
    {
        const QString path = registry + QStringLiteral(".lock");
        const QByteArray name = QFile::encodeName(path);
        // O_NOFOLLOW makes a symbolic link at this name an error, O_NONBLOCK keeps the open from
        // waiting on a special file, and O_CLOEXEC keeps the descriptor, and with it the lock,
        // from passing to an executed program.
        const int fd = ::open(name.constData(),
            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0)
            return std::unexpected(QStringLiteral("cannot lock %1: %2").arg(path, errnoText()));
        // Takes ownership before the checks below, so that each early return closes the
        // descriptor.
        RegistryLock lock(fd);
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return std::unexpected(QStringLiteral("cannot lock %1: not a regular file").arg(path));
        // Holders only read and rewrite a small file, so a lock held for long belongs to a
        // stuck command; waiting is bounded rather than forever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Tries without blocking, because a blocking flock could not keep to the deadline. A held
        // lock or an interrupted call is tried again every 2 ms; another error ends the wait at
        // once.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return std::unexpected(QStringLiteral("cannot lock %1: %2").arg(path, errnoText()));
            if (std::chrono::steady_clock::now() >= deadline)
                return std::unexpected(
                    QStringLiteral("cannot lock %1: another command holds it").arg(path));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return lock;
    }
    // Leaves -1 behind, so destroying the moved-from object does not close the descriptor and
    // release the lock early. Returning the lock from take relies on this.
    RegistryLock(RegistryLock &&other) noexcept
        : fd(std::exchange(other.fd, -1))
    {
    }
    // A copy would close the same descriptor a second time.
    RegistryLock(const RegistryLock &) = delete;
    RegistryLock &operator=(const RegistryLock &) = delete;
    ~RegistryLock()
    {
        if (fd >= 0)
            ::close(fd); // closing the last descriptor releases the lock
    }

private:
    explicit RegistryLock(int fd)
        : fd(fd)
    {
    }
    // The owned descriptor, or -1 once it has been moved away.
    int fd;
};

// Turns a device's "log" object into a binding. Keys it does not know are ignored, and an object
// that names no source is accepted with Kind::none, which the spawn command then refuses.
std::expected<LogBinding, QString> parseBinding(const QJsonObject &log)
{
    LogBinding binding;
    // Counts the sources found. A later one overwrites an earlier one in the loop, and the check
    // after it refuses the whole binding.
    int named = 0;
    const std::pair<const char *, LogBinding::Kind> kinds[] = {
        {"journalNamespace", LogBinding::Kind::journalNamespace},
        {"journalDirectory", LogBinding::Kind::journalDirectory},
        {"feed", LogBinding::Kind::feed},
        {"machine", LogBinding::Kind::machine},
    };
    for (const auto &[key, kind] : kinds) {
        const QJsonValue v = log.value(QLatin1String(key));
        // Undefined means the key is absent. An explicit null is not undefined, so it goes on to
        // fail the string test.
        if (v.isUndefined())
            continue;
        if (!v.isString() || v.toString().isEmpty())
            return std::unexpected(
                QStringLiteral("\"%1\" must be a non-empty string").arg(QLatin1String(key)));
        binding.kind = kind;
        binding.value = v.toString();
        ++named;
    }
    if (named > 1)
        return std::unexpected(QStringLiteral("a log binding names more than one source"));
    if (const QJsonValue replay = log.value(QLatin1String("replay")); !replay.isUndefined()) {
        if (!replay.isBool())
            return std::unexpected(QStringLiteral("\"replay\" must be true or false"));
        binding.replay = replay.toBool();
    }
    if (const QJsonValue rate = log.value(QLatin1String("rate")); !rate.isUndefined()) {
        // The negated comparison also turns down a value that is not a number. Both ends are
        // allowed: 0 and 1e9 pass.
        if (!rate.isDouble() || !(rate.toDouble() >= 0) || rate.toDouble() > 1e9)
            return std::unexpected(QStringLiteral("\"rate\" must be a number of lines a second"));
        binding.rate = rate.toDouble();
    }
    return binding;
}

} // namespace

// Compares exactly, including case. The pointer leads into the devices vector, so it is valid only
// while the registry lives and that vector is not changed.
const SimDevice *SimRegistry::find(const QString &udid) const
{
    for (const auto &d : devices) {
        if (d.udid == udid)
            return &d;
    }
    return nullptr;
}

// One bad entry fails the whole text, so callers never see a partly read registry.
std::expected<SimRegistry, QString> parseRegistry(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("not valid JSON: ") + error.errorString());
    if (!doc.isObject())
        return std::unexpected(QStringLiteral("the top level is not an object"));
    SimRegistry registry;
    // Keeps the complete document, unknown members included, because writeDeviceState writes this
    // back.
    registry.root = doc.object();
    const QJsonValue devices = registry.root.value(QLatin1String("devices"));
    if (!devices.isObject())
        return std::unexpected(QStringLiteral("no \"devices\" object"));
    const QJsonObject runtimes = devices.toObject();
    for (auto it = runtimes.begin(); it != runtimes.end(); ++it) {
        if (!it.value().isArray())
            return std::unexpected(QStringLiteral("runtime %1 is not a list").arg(it.key()));
        const QJsonArray list = it.value().toArray();
        for (const QJsonValue &entry : list) {
            if (!entry.isObject())
                return std::unexpected(
                    QStringLiteral("a device of %1 is not an object").arg(it.key()));
            const QJsonObject object = entry.toObject();
            SimDevice device;
            device.runtime = it.key();
            device.object = object;
            // Pairs each required key with the field it fills. Empty names and states pass; an
            // empty "udid" is refused just below.
            for (auto [key, target] : {std::pair{"udid", &device.udid}, {"name", &device.name},
                     {"state", &device.state}}) {
                const QJsonValue v = object.value(QLatin1String(key));
                if (!v.isString())
                    return std::unexpected(QStringLiteral("a device of %1 has no string \"%2\"")
                            .arg(it.key(), QLatin1String(key)));
                *target = v.toString();
            }
            if (device.udid.isEmpty())
                return std::unexpected(
                    QStringLiteral("a device of %1 has an empty \"udid\"").arg(it.key()));
            // Looks through the devices added so far, across all runtimes, so it must come before
            // the push_back. A unique udid lets find and writeDeviceState mean the same device.
            if (registry.find(device.udid))
                return std::unexpected(
                    QStringLiteral("device %1 is listed twice").arg(device.udid));
            // Without a "log" member the device keeps the default binding, Kind::none. A null
            // there counts as present and is an error.
            if (const QJsonValue log = object.value(QLatin1String("log")); !log.isUndefined()) {
                if (!log.isObject())
                    return std::unexpected(
                        QStringLiteral("the log binding of %1 is not an object").arg(device.udid));
                auto binding = parseBinding(log.toObject());
                if (!binding)
                    return std::unexpected(
                        QStringLiteral("device %1: %2").arg(device.udid, binding.error()));
                device.log = *binding;
            }
            // Devices of one runtime are added one after another, which listingText needs to print
            // one heading for each group.
            registry.devices.push_back(std::move(device));
        }
    }
    return registry;
}

QString registryPath()
{
    // A configured path is used exactly as given, even a relative one.
    const QString configured = qEnvironmentVariable("QUILLMERE_SIM_REGISTRY");
    if (!configured.isEmpty())
        return configured;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as if it were unset.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/quillmere/simulators.json");
}

std::expected<SimRegistry, QString> loadRegistry(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a FIFO planted at the path cannot hold the command up before it is
    // seen not to be a file.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // This also covers a missing parent directory. The empty "devices" object gives the result
        // the same shape as a parsed file.
        if (errno == ENOENT) {
            SimRegistry empty;
            empty.root.insert(QStringLiteral("devices"), QJsonObject());
            return empty;
        }
        return std::unexpected(QStringLiteral("cannot read %1: %2").arg(path, errnoText()));
    }
    const FileCloser closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return std::unexpected(QStringLiteral("cannot read %1: %2").arg(path, errnoText()));
    if (!S_ISREG(st.st_mode))
        return std::unexpected(QStringLiteral("cannot read %1: not a regular file").arg(path));
    // The size is checked again while reading: the file may grow after fstat.
    const QString tooLarge
        = QStringLiteral("cannot read %1: larger than %2 bytes").arg(path).arg(maxRegistryBytes);
    if (st.st_size > maxRegistryBytes)
        return std::unexpected(tooLarge);
    QByteArray bytes;
    // Reserving comes after the size check, so the reported size cannot ask for more than the
    // limit.
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(QStringLiteral("cannot read %1: %2").arg(path, errnoText()));
        }
        if (n == 0)
            break;
        // Checked before the append, so the buffer never goes past the limit, whatever size fstat
        // reported.
        if (bytes.size() + n > maxRegistryBytes)
            return std::unexpected(tooLarge);
        bytes.append(chunk, n);
    }
    auto registry = parseRegistry(bytes);
    if (!registry)
        return std::unexpected(
            QStringLiteral("malformed registry %1: %2").arg(path, registry.error()));
    return registry;
}

QByteArray listingJson(const SimRegistry &registry, bool bootedOnly)
{
    QJsonObject runtimes;
    // Every runtime of the registry is listed, even when none of its devices is.
    const QJsonObject stored = registry.root.value(QLatin1String("devices")).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        runtimes.insert(it.key(), QJsonArray());
    for (const auto &device : registry.devices) {
        if (bootedOnly && device.state != bootedState)
            continue;
        QJsonObject shown = device.object;
        // Works on a copy, so the stored device keeps its binding. Other extra members are shown
        // as they are.
        shown.remove(QStringLiteral("log"));
        // QJsonObject hands out the array by value, so the extended list has to be inserted again
        // to take effect.
        QJsonArray list = runtimes.value(device.runtime).toArray();
        list.append(shown);
        runtimes.insert(device.runtime, list);
    }
    QJsonObject top;
    top.insert(QStringLiteral("devices"), runtimes);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// Unlike the JSON listing, this leaves out the heading of a runtime that has no device to show.
QByteArray listingText(const SimRegistry &registry, bool bootedOnly)
{
    QByteArray out = "== Devices ==\n";
    QString runtime;
    // Forces a heading for the first device shown, whatever its runtime key is.
    bool first = true;
    for (const auto &device : registry.devices) {
        if (bootedOnly && device.state != bootedState)
            continue;
        if (first || device.runtime != runtime) {
            out += "-- " + device.runtime.toUtf8() + " --\n";
            runtime = device.runtime;
            first = false;
        }
        out += "    " + device.name.toUtf8() + " (" + device.udid.toUtf8() + ") ("
            + device.state.toUtf8() + ")\n";
    }
    return out;
}

std::expected<void, QString> writeDeviceState(
    const QString &path, const QString &udid, const QString &state)
{
    // Taken before the load and held until the function returns. If the file were loaded first, a
    // change committed by another command in between would be overwritten.
    auto lock = RegistryLock::take(path);
    if (!lock)
        return std::unexpected(lock.error());
    auto registry = loadRegistry(path);
    if (!registry)
        return std::unexpected(registry.error());
    // A missing file loads as an empty registry and so ends here; this function never creates a
    // registry. The simctl command recognises the start of this message and picks its exit status
    // by it, so the wording matters.
    if (!registry->find(udid))
        return std::unexpected(QStringLiteral("Invalid device: ") + udid);
    // Edits the raw JSON so that members this code does not know survive the rewrite.
    QJsonObject root = registry->root;
    QJsonObject runtimes = root.value(QLatin1String("devices")).toObject();
    for (auto it = runtimes.begin(); it != runtimes.end(); ++it) {
        QJsonArray list = it.value().toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Each level is a copy: the changed device goes back into the list, the list into its
            // runtime, and the runtimes into the root. Leaving out one of these steps would lose
            // the change.
            QJsonObject device = list.at(i).toObject();
            if (device.value(QLatin1String("udid")).toString() == udid) {
                device.insert(QStringLiteral("state"), state);
                list.replace(i, device);
            }
        }
        it.value() = list;
    }
    root.insert(QStringLiteral("devices"), runtimes);
    // Writes to a temporary file. If the function returns without a commit, that file is dropped
    // and the registry stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // QSaveFile remembers a failed write and makes the commit fail, which is why the result of
    // write is not tested above.
    if (!file.commit())
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace quillmere::simrun
