/*
 * Drives the xcrun tool's `simctl` commands against a device registry kept in a JSON file. The
 * fixture writes that file before each test and passes its path in an environment variable; tests
 * that need other devices or a broken registry overwrite it or point elsewhere. Each command is a
 * separate process, so what one changes reaches the next only through the file. Listings are
 * flattened to short strings for comparison, while the spawn test follows one device from
 * streaming through shutdown to booting again.
 */
#include "tools/ToolRun.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tooltest;

namespace {

// GoogleTest builds a new fixture object for each test, so no registry or feed carries over from
// one test to another, and the directory is removed with the object.
class Runner : public ::testing::Test {
protected:
    // The devices differ in what the tests need: Phone is booted and has a feed, Pad is shut down,
    // Watch is booted under a second runtime, and the last runtime is empty.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        registry = dir.filePath("simulators.json");
        feed = dir.filePath("phone.ndjson");
        // The feed starts empty but has to exist, since the log tool's stream fails on a feed it
        // cannot read.
        QFile f(feed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        writeRegistry(QStringLiteral(R"({"devices":{
            "local.SimRuntime.Debian-12":[
                {"udid":"A1B2-PHONE","name":"Phone","state":"Booted","log":{"feed":"%1"}},
                {"udid":"C3D4-PAD","name":"Pad","state":"Shutdown","log":{"journalDirectory":"%2"}}],
            "local.SimRuntime.Debian-13":[
                {"udid":"E5F6-WATCH","name":"Watch","state":"Booted","log":{"journalNamespace":"watch"}}],
            "local.SimRuntime.Empty-1":[]}})")
                .arg(feed, dir.path())
                .toUtf8());
    }

    // Opening with WriteOnly truncates, so the text replaces the whole registry. A failed
    // assertion here leaves only this helper, not the calling test.
    void writeRegistry(const QByteArray &text)
    {
        QFile f(registry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Suits commands that end by themselves. A stream that keeps running needs its own QProcess,
    // as in the spawn test.
    ToolResult xcrun(const QStringList &args)
    {
        return runTool(binary("quillmere-xcrun"), args, {{"QUILLMERE_SIM_REGISTRY", registry}});
    }

    // Turns a JSON listing into strings such as "local.SimRuntime.Debian-12/A1B2-PHONE/Booted".
    // Runtimes come in key order, because QJsonObject sorts its keys, and devices in list order.
    // Output that is not JSON gives an empty list rather than a failure, so callers have to
    // compare the result with what they expect.
    static QStringList udids(const ToolResult &r)
    {
        QStringList ids;
        const QJsonObject runtimes
            = QJsonDocument::fromJson(r.out).object().value("devices").toObject();
        for (auto it = runtimes.begin(); it != runtimes.end(); ++it) {
            for (const QJsonValue &d : it.value().toArray()) {
                ids << it.key() + "/" + d.toObject().value("udid").toString() + "/"
                        + d.toObject().value("state").toString();
                EXPECT_FALSE(d.toObject().contains("log")) << "bindings stay private";
            }
        }
        return ids;
    }

    QTemporaryDir dir;
    QString registry;
    QString feed;
};

TEST_F(Runner, ListsDevicesInTheRegistryShape)
{
    const ToolResult booted = xcrun({"simctl", "list", "devices", "booted", "-j"});
    ASSERT_EQ(booted.exitCode, 0) << booted.errText().toStdString();
    EXPECT_EQ(udids(booted),
        (QStringList{"local.SimRuntime.Debian-12/A1B2-PHONE/Booted",
            "local.SimRuntime.Debian-13/E5F6-WATCH/Booted"}));
    // udids() leaves the name out, so it is read here. A missing runtime or device would give an
    // empty string and fail the comparison, not crash.
    const QJsonObject device = QJsonDocument::fromJson(booted.out)
                                   .object()
                                   .value("devices")
                                   .toObject()
                                   .value("local.SimRuntime.Debian-12")
                                   .toArray()
                                   .at(0)
                                   .toObject();
    EXPECT_EQ(device.value("name").toString(), "Phone");

    const ToolResult all = xcrun({"simctl", "list", "devices", "-j"});
    ASSERT_EQ(all.exitCode, 0);
    // Phone, Pad and Watch; the empty runtime adds nothing.
    EXPECT_EQ(udids(all).size(), 3);

    const ToolResult text = xcrun({"simctl", "list", "devices"});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains("Phone (A1B2-PHONE) (Booted)"));
    EXPECT_TRUE(text.out.contains("Pad (C3D4-PAD) (Shutdown)"));
}

// An absent registry means no devices and is a success. One that exists but has the wrong shape is
// an error as a whole, even if only a single device entry is at fault.
TEST_F(Runner, RegistryProblems)
{
    // A null `out` marks a case that must fail with the malformed registry message; otherwise
    // `out` is text the listing must contain.
    struct Case {
        const char *name;
        QByteArray text; // empty: no registry file
        int status;
        const char *out;
    };
    // The first case matches raw text, line break and indent included, so it also depends on how
    // the tool lays out an empty object.
    const Case cases[] = {
        {"no registry", {}, 0, "\"devices\": {\n    }"},
        {"not json", "{", 1, nullptr},
        {"top-level array", "[]", 1, nullptr},
        {"no devices", "{}", 1, nullptr},
        {"runtime not a list", R"({"devices":{"r":{}}})", 1, nullptr},
        {"device without udid", R"({"devices":{"r":[{"name":"x","state":"Booted"}]}})", 1, nullptr},
        {"binding with two sources",
            R"({"devices":{"r":[{"udid":"u","name":"x","state":"Booted","log":{"feed":"/a","journalNamespace":"b"}}]}})",
            1, nullptr},
        {"udid listed twice",
            R"({"devices":{"r":[{"udid":"u","name":"x","state":"Booted"}],"s":[{"udid":"u","name":"y","state":"Booted"}]}})",
            1, nullptr},
    };
    for (const Case &c : cases) {
        // SetUp and the earlier cases leave a registry behind. Without this removal, the case with
        // no file would read the fixture's three devices.
        QFile::remove(registry);
        if (!c.text.isEmpty())
            writeRegistry(c.text);
        const ToolResult r = xcrun({"simctl", "list", "devices", "booted", "-j"});
        EXPECT_EQ(r.exitCode, c.status) << c.name;
        if (c.out)
            EXPECT_TRUE(r.out.contains(c.out)) << c.name << ": " << r.out.toStdString();
        else
            EXPECT_TRUE(r.errText().startsWith("simctl: malformed registry")) << c.name;
    }
}

TEST_F(Runner, ReadsTheRegistryOnlyFromABoundedRegularFile)
{
    // A FIFO would block the open or the read forever, /dev/zero would be read until memory
    // runs out; both, like a folder or an oversized file, are refused with a message at once.
    const QString fifo = dir.filePath("fifo.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.json");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString huge = dir.filePath("huge.json");
    {
        // Resizing makes a file of 67,108,864 zero bytes. The error has to name the size, not the
        // content, which would not parse either.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 * 1024 * 1024)); // sparse: no disk space is used
    }
    struct Case {
        QString path;
        const char *message;
    };
    const Case cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {folder, "not a regular file"},
        {huge, "larger than"},
    };
    for (const Case &c : cases) {
        // One command only reads the registry, one would rewrite it and one would start another
        // program. All three must stop at the same refusal.
        const QStringList commands[] = {
            {"simctl", "list", "devices", "-j"},
            {"simctl", "boot", "A1B2-PHONE"},
            {"simctl", "spawn", "A1B2-PHONE", "log", "stream"},
        };
        for (const QStringList &args : commands) {
            // xcrun() passes the fixture's registry, so the bad path goes through runTool
            // directly.
            const ToolResult r = runTool(
                binary("quillmere-xcrun"), args, {{"QUILLMERE_SIM_REGISTRY", c.path}}, 10000);
            const std::string what = (c.path + " " + args.join(' ')).toStdString();
            EXPECT_EQ(r.exitCode, 1) << what << ": " << r.errText().toStdString();
            EXPECT_TRUE(r.errText().startsWith("simctl: cannot read " + c.path + ": "))
                << what << ": " << r.errText().toStdString();
            EXPECT_TRUE(r.errText().contains(QLatin1String(c.message)))
                << what << ": " << r.errText().toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << what;
        }
    }
}

TEST_F(Runner, BootAndShutdownRunTogetherKeepBothChanges)
{
    // Each command reads the registry, changes one device and replaces the file; without a lock
    // around that, the later rename drops the other command's change while both report success.
    const QByteArray twoDevices = R"({"devices":{"local.SimRuntime.Debian-12":[
        {"udid":"UP","name":"Up","state":"Booted","log":{"journalNamespace":"up"}},
        {"udid":"DOWN","name":"Down","state":"Shutdown","log":{"journalNamespace":"down"}}]}})";
    const QProcessEnvironment env = environmentWith({{"QUILLMERE_SIM_REGISTRY", registry}});
    // Whether the two commands overlap is up to the scheduler, so a single round could pass even
    // without a lock.
    for (int round = 0; round < 25; ++round) {
        // Each round changes both devices, so both are put back to their starting states first.
        writeRegistry(twoDevices);
        QProcess shutdown;
        QProcess boot;
        shutdown.setProcessEnvironment(env);
        boot.setProcessEnvironment(env);
        // start() does not wait for the command to finish, so the second is launched while the
        // first may still be running. Waiting between them would remove the overlap under test.
        shutdown.start(binary("quillmere-xcrun"), {"simctl", "shutdown", "UP"});
        boot.start(binary("quillmere-xcrun"), {"simctl", "boot", "DOWN"});
        ASSERT_TRUE(shutdown.waitForFinished(10000) && boot.waitForFinished(10000));
        ASSERT_EQ(shutdown.exitCode(), 0) << shutdown.readAllStandardError().toStdString();
        ASSERT_EQ(boot.exitCode(), 0) << boot.readAllStandardError().toStdString();
        // Had both read the old file and boot replaced it last, UP would be back to Booted beside
        // a booted DOWN, although both commands exited with 0.
        ASSERT_EQ(udids(xcrun({"simctl", "list", "devices", "-j"})),
            (QStringList{"local.SimRuntime.Debian-12/UP/Shutdown",
                "local.SimRuntime.Debian-12/DOWN/Booted"}))
            << "round " << round;
    }
}

TEST_F(Runner, RefusesWhatItMustNotRun)
{
    struct Case {
        QStringList args;
        int status;
        const char *message;
    };
    // Status 2 is for a well-formed request that is refused: an unknown device, one that is not
    // booted, or a program other than log. Status 64 with the usage text is for a command line
    // that does not parse, such as a spawn without a program. Matching is exact: the lowercase
    // udid is unknown, and /usr/bin/log is refused although its last part is log.
    const Case cases[] = {
        {{"simctl", "spawn", "NO-SUCH", "log", "stream"}, 2, "simctl: Invalid device: NO-SUCH"},
        {{"simctl", "spawn", "", "log", "stream"}, 2, "simctl: Invalid device:"},
        {{"simctl", "spawn", "a1b2-phone", "log", "stream"}, 2,
            "simctl: Invalid device: a1b2-phone"},
        {{"simctl", "spawn", "C3D4-PAD", "log", "stream"}, 2,
            "simctl: device is not booted: C3D4-PAD"},
        {{"simctl", "spawn", "A1B2-PHONE", "sh", "-c", "touch pwned"}, 2,
            "simctl: only log can be spawned"},
        {{"simctl", "spawn", "A1B2-PHONE", "/usr/bin/log", "stream"}, 2,
            "simctl: only log can be spawned"},
        {{"simctl", "spawn", "A1B2-PHONE"}, 64, "usage:"},
        {{"simctl", "erase", "A1B2-PHONE"}, 64, "usage:"},
        {{"simctl", "boot", "NO-SUCH"}, 2, "simctl: Invalid device: NO-SUCH"},
        {{"version"}, 64, "usage:"},
    };
    for (const Case &c : cases) {
        const ToolResult r = xcrun(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.errText().startsWith(QLatin1String(c.message)))
            << c.args.join(' ').toStdString() << " -> " << r.errText().toStdString();
    }
    // The name is relative, so this looks in the test's own working directory, where a shell
    // started from there would have created the file.
    EXPECT_FALSE(QFileInfo::exists("pwned"));
}

TEST_F(Runner, SpawnExecsTheLogToolWithTheArgumentsUnchanged)
{
    // The arguments reach the log tool as they are: a predicate that looks like an option is
    // still the predicate.
    const ToolResult bad
        = xcrun({"simctl", "spawn", "A1B2-PHONE", "log", "stream", "--predicate", "--level"});
    EXPECT_EQ(bad.exitCode, 64);
    EXPECT_TRUE(bad.errText().startsWith("log: invalid predicate")) << bad.errText().toStdString();

    QProcess p;
    // The host feed names a path that does not exist. If it won over the device's feed, the stream
    // would fail instead of starting to watch.
    p.setProcessEnvironment(environmentWith(
        {{"QUILLMERE_SIM_REGISTRY", registry}, {"QUILLMERE_LOG_FEED", "/nonexistent/host-feed"}}));
    p.start(binary("quillmere-xcrun"),
        {"simctl", "spawn", "A1B2-PHONE", "log", "stream", "--style", "ndjson", "--level", "info",
            "--predicate", "eventMessage != \"hidden\""});
    ASSERT_TRUE(p.waitForStarted());
    // The device's own feed replaces the host's, and the process the caller started is the one
    // that streams: after the exec it is the log tool.
    ASSERT_TRUE(waitUntilWatching(p.processId()));
    // exec keeps the process ID, so the /proc link of the process started as xcrun now leads to
    // the log tool's binary.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(p.processId())).symLinkTarget(),
        binary("quillmere-log"));
    QFile f(feed);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(
        R"({"timestamp":"2025-03-01 10:00:00.000000Z","messageType":"Info","eventMessage":"hidden"})"
        "\n"
        R"({"timestamp":"2025-03-01 10:00:01.000000Z","messageType":"Info","eventMessage":"from the phone"})"
        "\n");
    // QFile buffers writes. Without closing it here, the lines could stay in this process while
    // readLines waits for them.
    f.close();
    QByteArray buffer;
    readLines(p, 1, buffer);
    EXPECT_TRUE(buffer.contains("from the phone")) << buffer.toStdString();
    // The hidden entry comes first in the feed, so had the predicate let it through, it would be
    // in the buffer ahead of the other.
    EXPECT_FALSE(buffer.contains("hidden"));

    // Shutting the device down ends its stream with a failure.
    const ToolResult shutdown = xcrun({"simctl", "shutdown", "A1B2-PHONE"});
    ASSERT_EQ(shutdown.exitCode, 0) << shutdown.errText().toStdString();
    // No signal is sent here: the stream has to notice the registry change and exit by itself,
    // hence NormalExit with status 1.
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).trimmed(),
        "log: device A1B2-PHONE is no longer booted");
    EXPECT_EQ(udids(xcrun({"simctl", "list", "devices", "booted", "-j"})),
        QStringList{"local.SimRuntime.Debian-13/E5F6-WATCH/Booted"});

    // Booting it again makes it spawnable, and the registry keeps its other members.
    ASSERT_EQ(xcrun({"simctl", "boot", "A1B2-PHONE"}).exitCode, 0);
    EXPECT_EQ(udids(xcrun({"simctl", "list", "devices", "booted", "-j"})).size(), 2);
    // Listings leave the log bindings out, so only the file can show that the rewrites by shutdown
    // and boot kept the feed path.
    QFile stored(registry);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().contains(feed.toUtf8()));
}

} // namespace
