// quillmere-xcrun: the developer tool runner. It understands the "simctl" commands the
// application uses: listing devices from the registry, spawning the log tool for a device, and
// booting or shutting a device down.

#include "SimRegistry.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace quillmere::simrun;

namespace {

constexpr int invalidDeviceStatus = 2;
constexpr int usageStatus = 64;

// Hands the status back so that a caller can report and return in one statement.
int fail(int status, const QString &message)
{
    std::fprintf(stderr, "simctl: %s\n", message.toUtf8().constData());
    return status;
}

int usage()
{
    std::fputs("usage: quillmere-xcrun simctl list [devices] [booted] [-j]\n"
               "       quillmere-xcrun simctl spawn UDID log ARGUMENTS...\n"
               "       quillmere-xcrun simctl boot UDID\n"
               "       quillmere-xcrun simctl shutdown UDID\n",
        stderr);
    return usageStatus;
}

// Finds the log tool beside this program's own binary, independent of PATH and the working
// directory. On failure the result is empty, and the exec in spawn then fails and is reported.
std::string siblingLogTool()
{
    char self[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    std::string dir(self);
    // Erases after the last slash and keeps the slash itself, so the tool name can be appended
    // directly.
    dir.erase(dir.rfind('/') + 1);
    return dir + "quillmere-log";
}

// Entries ending in "=" match one variable exactly. The others match a family:
// "QUILLMERE_LOG_FEED" also covers the _REPLAY and _RATE variables that spawn sets.
bool isBindingVariable(const char *entry)
{
    static const char *const prefixes[] = {"QUILLMERE_LOG_FEED", "QUILLMERE_LOG_JOURNAL_",
        "QUILLMERE_SIM_DEVICE_UDID=", "QUILLMERE_SIM_REGISTRY="};
    for (const char *p : prefixes) {
        if (std::strncmp(entry, p, std::strlen(p)) == 0)
            return true;
    }
    return false;
}

// "devices" is accepted only as the first argument and may be left out; the other words may come
// in any order and repeat.
int list(const std::vector<QString> &args)
{
    bool json = false;
    bool bootedOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("-j") || a == QLatin1String("--json"))
            json = true;
        else if (a == QLatin1String("booted"))
            bootedOnly = true;
        else if (!(a == QLatin1String("devices") && i == 0))
            return usage();
    }
    const auto registry = loadRegistry(registryPath());
    if (!registry)
        return fail(1, registry.error());
    const QByteArray out
        = json ? listingJson(*registry, bootedOnly) : listingText(*registry, bootedOnly);
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    // Output is buffered, so a write error such as a full disk may show up only at the flush; it
    // then becomes exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Here argv starts at the UDID. On success this does not return, because the log tool takes over
// the process. The registry is only read, without taking its lock.
int spawn(int argc, char **argv)
{
    // argv: ... "spawn" UDID PROGRAM ARGUMENTS...; the UDID is taken verbatim.
    if (argc < 2)
        return usage();
    const QString udid = QString::fromUtf8(argv[0]);
    const auto registry = loadRegistry(registryPath());
    if (!registry)
        return fail(1, registry.error());
    const SimDevice *device = registry->find(udid);
    // Unknown, shut down and unbound devices all exit with invalidDeviceStatus, while a registry
    // that cannot be read gives 1.
    if (udid.isEmpty() || !device)
        return fail(invalidDeviceStatus, QStringLiteral("Invalid device: ") + udid);
    if (device->state != bootedState)
        return fail(invalidDeviceStatus, QStringLiteral("device is not booted: ") + udid);
    if (std::strcmp(argv[1], "log") != 0)
        return fail(invalidDeviceStatus,
            QStringLiteral("only log can be spawned, not: ") + QString::fromUtf8(argv[1]));
    if (device->log.kind == LogBinding::Kind::none)
        return fail(invalidDeviceStatus, QStringLiteral("device has no log binding: ") + udid);

    // Copies the environment without inherited binding variables. Otherwise a feed set by the
    // caller could stand next to the journal namespace of this device.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        if (!isBindingVariable(*e))
            env.emplace_back(*e);
    }
    const std::string value = device->log.value.toStdString();
    switch (device->log.kind) {
    case LogBinding::Kind::journalNamespace:
        env.push_back("QUILLMERE_LOG_JOURNAL_NAMESPACE=" + value);
        break;
    case LogBinding::Kind::journalDirectory:
        env.push_back("QUILLMERE_LOG_JOURNAL_DIR=" + value);
        break;
    case LogBinding::Kind::machine:
        env.push_back("QUILLMERE_LOG_JOURNAL_ROOT=/var/lib/machines/" + value);
        break;
    case LogBinding::Kind::feed:
        env.push_back("QUILLMERE_LOG_FEED=" + value);
        if (device->log.replay)
            env.push_back("QUILLMERE_LOG_FEED_REPLAY=1");
        // A rate of 0 means no limit and is expressed by leaving the variable out. A rate of 2.5
        // is passed as "2.500000".
        if (device->log.rate > 0)
            env.push_back("QUILLMERE_LOG_FEED_RATE=" + std::to_string(device->log.rate));
        break;
    // Already refused above; the case keeps the switch complete.
    case LogBinding::Kind::none:
        break;
    }
    env.push_back("QUILLMERE_SIM_DEVICE_UDID=" + udid.toStdString());
    // Made absolute, so the path does not depend on the working directory of whoever reads it.
    env.push_back(
        "QUILLMERE_SIM_REGISTRY=" + QFileInfo(registryPath()).absoluteFilePath().toStdString());

    const std::string tool = siblingLogTool();
    std::vector<char *> childArgv;
    // execve takes pointers to non-const characters, so the name is a writable array and not a
    // literal.
    static char name[] = "quillmere-log";
    childArgv.push_back(name);
    // Skips the UDID and the word "log"; the remaining arguments are passed on unchanged.
    for (int i = 2; i < argc; ++i)
        childArgv.push_back(argv[i]);
    childArgv.push_back(nullptr);
    // These pointers lead into the strings of env, so env must be complete by now: adding another
    // entry could move the strings and leave the pointers dangling.
    std::vector<char *> childEnv;
    for (auto &e : env)
        childEnv.push_back(e.data());
    childEnv.push_back(nullptr);
    // Exec, not fork: the caller's terminate signal then reaches the log tool itself.
    ::execve(tool.c_str(), childArgv.data(), childEnv.data());
    // Reached only when execve has failed.
    return fail(1,
        QStringLiteral("cannot run the log tool %1: %2")
            .arg(QString::fromStdString(tool), QString::fromUtf8(std::strerror(errno))));
}

// Shared by boot and shutdown. Setting the state a device already has succeeds and rewrites the
// file.
int setState(const std::vector<QString> &args, const QString &state)
{
    if (args.size() != 1)
        return usage();
    const auto written = writeDeviceState(registryPath(), args[0], state);
    // writeDeviceState reports failures as text only, so an unknown device is told apart from lock
    // and file errors by how the message begins.
    if (!written)
        return fail(
            written.error().startsWith(QLatin1String("Invalid device")) ? invalidDeviceStatus : 1,
            written.error());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], "simctl") != 0)
        return usage();
    const std::string command = argv[2];
    // Handled before the conversion to QString below, so that the log tool's arguments keep their
    // original bytes.
    if (command == "spawn")
        return spawn(argc - 3, argv + 3);
    std::vector<QString> args;
    for (int i = 3; i < argc; ++i)
        args.push_back(QString::fromUtf8(argv[i]));
    if (command == "list")
        return list(args);
    if (command == "boot")
        return setState(args, bootedState);
    if (command == "shutdown")
        return setState(args, shutdownState);
    return usage();
}
