/*
 * Builds real journal files from export-format text with systemd-journal-remote and checks how the
 * log tool reads, filters, follows and collects them. The fixture class makes a fresh journal of
 * six entries for each of its tests, which then run the tool on the journal file, on its folder,
 * or through QUILLMERE_LOG_JOURNAL_DIR for stream and collect. Where the journal cannot be built
 * the tests are skipped, not failed. The long scan at the end builds its own, much larger journal
 * and does not use the fixture.
 */
#include "tools/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tooltest;

namespace {

const QString journalRemote = QStringLiteral("/lib/systemd/systemd-journal-remote");

// Builds a journal file from export-format text.
bool makeJournal(const QString &exportText, const QString &journalPath, std::string &why)
{
    // Checked first so that a machine without the helper gets a clear reason for the skip.
    if (!QFileInfo(journalRemote).isExecutable()) {
        why = "systemd-journal-remote is not installed";
        return false;
    }
    // The helper reads its input from a file, so the text goes beside the journal under a second
    // suffix and is removed after the run. When the journal lies in a folder that a stream is
    // watching, this file appears there for a moment too.
    const QString input = journalPath + ".export";
    QFile f(input);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(exportText.toUtf8());
    f.close();
    const ToolResult r = runTool(journalRemote, {"--output=" + journalPath, input});
    why = r.errText().toStdString();
    QFile::remove(input);
    // Both conditions are needed: a clean exit alone does not show that a journal was written at
    // the path the tests go on to read.
    return r.exitCode == 0 && QFileInfo::exists(journalPath);
}

// Returns an empty string when the fixture cannot be opened.
QString fixtureText(const char *name)
{
    QFile f(fixture(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Gives each test its own temporary directory, with the journal in the subfolder "device".
// Archives, links and other files that a test creates go into the directory above, so they are not
// among the files read when the tool is pointed at journalDir.
class JournalArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        journalDir = dir.filePath("device");
        QDir().mkpath(journalDir);
        journalFile = journalDir + "/system.journal";
        std::string why;
        // A skip in SetUp keeps the test body from running, so the tests may take the journal file
        // as present.
        if (!makeJournal(fixtureText("device-journal.export"), journalFile, why))
            GTEST_SKIP() << "cannot build a journal fixture: " << why;
    }

    // Owns everything the test writes; the whole tree is removed when the fixture object is
    // destroyed.
    QTemporaryDir dir;
    QString journalDir;
    QString journalFile;
};

// Collects one key from all entries as text, in output order. Going through QVariant lets numbers
// be read as well as strings, and an entry without the key adds an empty string, so index i still
// belongs to entry i.
QStringList field(const std::vector<QJsonObject> &entries, const char *key)
{
    QStringList values;
    for (const auto &e : entries)
        values << e.value(QLatin1String(key)).toVariant().toString();
    return values;
}

TEST_F(JournalArchive, MapsJournalFieldsOntoEntryKeys)
{
    // All levels and the source are asked for, because the journal holds Info and Debug entries
    // that show leaves out by default.
    const ToolResult r = runLog(
        {"show", "--archive", journalFile, "--style", "ndjson", "--info", "--debug", "--source"});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    const auto entries = r.entries();
    ASSERT_EQ(entries.size(), 6u);
    // Priorities: 6 Info, 3 Error, 4 Default, 1 Fault, 7 Debug, none Default; the two entries of
    // one microsecond come in ID order, so their order is checked below, not here.
    EXPECT_EQ(field(entries, "messageType")[0], "Info");
    EXPECT_EQ(field(entries, "messageType")[3], "Fault");
    EXPECT_EQ(field(entries, "messageType")[4], "Debug");
    EXPECT_EQ(field(entries, "messageType")[5], "Default");
    // The first entry has the full set of fields, so it serves to check the plain mapping; the
    // entries with gaps are checked further down.
    const QJsonObject &first = entries[0];
    EXPECT_EQ(first.value("timestamp").toString(), "2025-03-01 10:00:00.000000+0000");
    EXPECT_EQ(first.value("eventMessage").toString(), "service started");
    EXPECT_EQ(first.value("processImagePath").toString(), "/usr/sbin/alpha");
    EXPECT_EQ(first.value("senderImagePath").toString(), "/usr/sbin/alpha");
    EXPECT_EQ(first.value("subsystem").toString(), "alpha.service");
    EXPECT_EQ(first.value("category").toString(), "alpha");
    EXPECT_EQ(first.value("processID").toInt(), 42);
    EXPECT_EQ(first.value("threadID").toInt(), 43);
    EXPECT_EQ(first.value("machTimestamp").toInteger(), 5000000);
    // The journal gives the boot ID as 32 hex digits without hyphens; the tool is expected to
    // write it in upper case, grouped 8-4-4-4-12.
    EXPECT_EQ(first.value("bootUUID").toString(), "01234567-89AB-CDEF-0123-456789ABCDEF");
    const QJsonObject source = first.value("source").toObject();
    EXPECT_EQ(source.value("file").toString(), "src/main.c");
    EXPECT_EQ(source.value("line").toInt(), 12);
    EXPECT_EQ(source.value("symbol").toString(), "main");
    // The image inside the source is the bare name, while senderImagePath above carries the whole
    // path.
    EXPECT_EQ(source.value("image").toString(), "alpha");
    // The trace ID is 16 lower-case hex digits in a string.
    EXPECT_TRUE(first.value("traceID").isString());
    EXPECT_EQ(first.value("traceID").toString().size(), 16);
    // Compared with its own lower-case form, since the test does not fix which ID the entry gets.
    EXPECT_EQ(first.value("traceID").toString(), first.value("traceID").toString().toLower());

    // Fallbacks: LOG_SUBSYSTEM/LOG_CATEGORY win; then units and the syslog identifier; a
    // process known only by its command line or syslog fields.
    QJsonObject byMessage[6];
    // Entries are found by message, not by position, because "link down" and "link down twice"
    // share a microsecond and may come in either order. A message that is not listed goes to slot
    // 0, which is where "service started" lands.
    for (const auto &e : entries) {
        const QString m = e.value("eventMessage").toString();
        const int i = m == "link down" ? 1
            : m == "link down twice"   ? 2
            : m == "fan at full speed" ? 3
            : m == "verbose detail"    ? 4
            : m == "no priority given" ? 5
                                       : 0;
        byMessage[i] = e;
    }
    EXPECT_EQ(byMessage[1].value("subsystem").toString(), "co.example.net");
    EXPECT_EQ(byMessage[1].value("category").toString(), "link");
    EXPECT_EQ(byMessage[1].value("messageType").toString(), "Error");
    // This entry has no subsystem or category of its own, so the unit name and the identifier take
    // their place.
    EXPECT_EQ(byMessage[2].value("subsystem").toString(), "netd.service");
    EXPECT_EQ(byMessage[2].value("category").toString(), "netd");
    EXPECT_EQ(byMessage[2].value("messageType").toString(), "Default");
    EXPECT_EQ(byMessage[3].value("processID").toInt(), 77);
    // With neither a subsystem nor a unit the result reads as an empty string; the check would
    // also accept a missing key.
    EXPECT_EQ(byMessage[3].value("subsystem").toString(), "");
    // --source was passed, so the key is missing because the entry has no code location, not
    // because it was not asked for.
    EXPECT_FALSE(byMessage[3].contains("source"));
    EXPECT_EQ(byMessage[5].value("processImagePath").toString(), "/opt/tool/bin/runner");
    EXPECT_FALSE(byMessage[5].contains("threadID"));
}

TEST_F(JournalArchive, OrdersEqualMicrosecondsByIdAndKeepsIdsStable)
{
    // The same journal is read once through its folder and once as a file.
    const ToolResult a = runLog({"show", "--archive", journalDir, "--info", "--debug"});
    const ToolResult b = runLog({"show", "--archive", journalFile, "--info", "--debug"});
    ASSERT_EQ(a.exitCode, 0) << a.errText().toStdString();
    ASSERT_EQ(b.exitCode, 0);
    // The same entries get the same IDs from the folder and from the file, run after run.
    EXPECT_EQ(a.out, b.out);
    const auto entries = a.entries();
    ASSERT_EQ(entries.size(), 6u);
    // Builds one text key per entry from the time, the trace ID and the mach time. The stamps have
    // a fixed width and the IDs are 16 hex digits, so sorting these keys as text orders by time
    // first and by ID within one microsecond. The mach time could decide only if both were equal.
    QStringList ids;
    for (const auto &e : entries)
        ids << e.value("timestamp").toString() + " " + e.value("traceID").toString() + "-"
                + e.value("machTimestamp").toVariant().toString();
    QStringList sorted = ids;
    sorted.sort();
    EXPECT_EQ(ids, sorted);
}

TEST_F(JournalArchive, FiltersByLevelPredicateAndBounds)
{
    struct Case {
        QStringList args;
        QStringList messages;
    };
    // Rows without --info or --debug must leave out "service started" and "verbose detail". The
    // row for process 42 shows that --debug does not bring in Info: "service started" has that
    // process ID too, yet only "verbose detail" is expected. Repeated --predicate options must all
    // hold, and so must --last and --start when given together.
    const Case cases[] = {
        {{}, {"link down", "link down twice", "fan at full speed", "no priority given"}},
        {{"--predicate", "process == \"netd\""}, {"link down", "link down twice"}},
        {{"--info", "--predicate", "process == \"alpha\""}, {"service started"}},
        {{"--debug", "--predicate", "processIdentifier == 42"}, {"verbose detail"}},
        {{"--predicate", "category == \"fand\" AND processID == 77"}, {"fan at full speed"}},
        {{"--predicate", "subsystem BEGINSWITH \"co.example\""}, {"link down"}},
        {{"--predicate", "messageType == \"Fault\""}, {"fan at full speed"}},
        {{"--predicate", "subsystem == \"netd.service\""}, {"link down twice"}},
        {{"--predicate", "category == \"link\" OR category == \"fand\""},
            {"link down", "fan at full speed"}},
        {{"--predicate", "eventMessage == \"link down\" AND subsystem == \"co.example.net\""},
            {"link down"}},
        {{"--predicate", "category == \"netd\"", "--predicate", "processID == 50"},
            {"link down twice"}},
        {{"--info", "--debug", "--start", "2025-03-01 10:00:02", "--end", "2025-03-01 10:00:03"},
            {"fan at full speed", "verbose detail"}},
        {{"--info", "--last", "2m"},
            {"service started", "link down", "link down twice", "fan at full speed",
                "no priority given"}},
        {{"--last", "1m", "--start", "2025-03-01 10:00:04"}, {"no priority given"}},
    };
    for (const Case &c : cases) {
        QStringList args{"show", "--archive", journalDir};
        args += c.args;
        const ToolResult r = runLog(args);
        ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
        QStringList messages = field(r.entries(), "eventMessage");
        // Entries of one microsecond are in ID order; compare as sets there.
        QStringList expected = c.messages;
        // With equal sizes both lists are sorted, so this test says nothing about order;
        // OrdersEqualMicrosecondsByIdAndKeepsIdsStable covers that. With different sizes the
        // comparison fails anyway, and leaving the lists alone shows the tool's real order in the
        // failure text.
        if (messages.size() == expected.size()) {
            std::sort(messages.begin(), messages.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(messages, expected) << c.args.join(' ').toStdString();
    }
}

TEST_F(JournalArchive, StreamFollowsTheJournalFolderFromItsEnd)
{
    QProcess p;
    // Points the stream at the test's folder in place of the machine's journal.
    p.setProcessEnvironment(environmentWith({{"QUILLMERE_LOG_JOURNAL_DIR", journalDir}}));
    p.start(binary("quillmere-log"),
        {"stream", "--style", "ndjson", "--level", "info", "--source", "--predicate",
            "eventMessage CONTAINS \"later\""});
    ASSERT_TRUE(p.waitForStarted());
    // Entries already in the journal are not written; a journal file added while the stream
    // runs is picked up.
    std::string why;
    // Three entries one microsecond apart, with an empty line ending each. The middle one
    // satisfies the predicate but has priority 7, which is Debug, so it can be held back only by
    // --level info.
    const QString later = QStringLiteral(
        "__REALTIME_TIMESTAMP=1740823300000000\n__MONOTONIC_TIMESTAMP=9900000\n"
        "_BOOT_ID=0123456789abcdef0123456789abcdef\nMESSAGE=later one\nPRIORITY=6\n_PID=5\n\n"
        "__REALTIME_TIMESTAMP=1740823300000001\n__MONOTONIC_TIMESTAMP=9900001\n"
        "_BOOT_ID=0123456789abcdef0123456789abcdef\nMESSAGE=later but debug\nPRIORITY=7\n_PID=5\n\n"
        "__REALTIME_TIMESTAMP=1740823300000002\n__MONOTONIC_TIMESTAMP=9900002\n"
        "_BOOT_ID=0123456789abcdef0123456789abcdef\nMESSAGE=later two\nPRIORITY=3\n_PID=5\n"
        "CODE_FILE=x.c\nCODE_LINE=3\n\n");
    // The new file must not appear before the stream is watching; otherwise its entries could
    // count as already present and would rightly not be written.
    ASSERT_TRUE(waitUntilWatching(p.processId()));
    QByteArray buffer;
    ASSERT_TRUE(makeJournal(later, journalDir + "/later.journal", why)) << why;
    readLines(p, 2, buffer, 10000);
    // Output that arrives after the second line is still gathered once the process has ended, so a
    // surplus entry would make the comparison below fail.
    p.terminate();
    p.waitForFinished();
    buffer += p.readAllStandardOutput();
    // A ToolResult filled by hand lends its JSON parsing to output that did not come from runLog.
    ToolResult r;
    r.out = buffer;
    EXPECT_EQ(field(r.entries(), "eventMessage"), (QStringList{"later one", "later two"}));
    ASSERT_EQ(r.entries().size(), 2u);
    EXPECT_EQ(r.entries()[1].value("source").toObject().value("line").toInt(), 3);
}

TEST_F(JournalArchive, CollectWritesAnArchiveThatShowReadsBack)
{
    const QString output = dir.filePath("collected.logarchive");
    // No level flag is given, yet the archive must later equal the journal read with --info and
    // --debug: collect keeps the lower levels as well.
    const ToolResult c = runLog({"collect", "--output", output, "--predicate", "processID != 77"},
        {{"QUILLMERE_LOG_JOURNAL_DIR", journalDir}});
    ASSERT_EQ(c.exitCode, 0) << c.errText().toStdString();
    const ToolResult fromArchive = runLog({"show", "--archive", output, "--info", "--debug"});
    const ToolResult fromJournal = runLog(
        {"show", "--archive", journalDir, "--info", "--debug", "--predicate", "processID != 77"});
    ASSERT_EQ(fromArchive.exitCode, 0) << fromArchive.errText().toStdString();
    // Byte equality means that times, trace IDs and all other written keys survive the way through
    // the archive. Of the six entries one has process ID 77, which leaves five.
    EXPECT_EQ(fromArchive.out, fromJournal.out);
    EXPECT_EQ(fromArchive.entries().size(), 5u);
}

TEST_F(JournalArchive, CollectReplacesOnlyARegularFileAndFollowsNoPlantedLink)
{
    const EnvChanges journal{{"QUILLMERE_LOG_JOURNAL_DIR", journalDir}};
    const QString victim = dir.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    // Opens the file anew for every call, so it sees what is on disk at that moment.
    const auto victimIntact = [&] {
        QFile f(victim);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "precious";
    };

    // A link planted at the old temporary name is neither written through nor moved into place.
    const QString output = dir.filePath("out.logarchive");
    ASSERT_TRUE(QFile::link(victim, output + ".partial"));
    const ToolResult c = runLog({"collect", "--output", output}, journal);
    ASSERT_EQ(c.exitCode, 0) << c.errText().toStdString();
    EXPECT_TRUE(victimIntact());
    EXPECT_EQ(QFileInfo(output + ".partial").symLinkTarget(), victim);
    // Had the planted link been renamed into place, the output would now be a link to the victim.
    EXPECT_FALSE(QFileInfo(output).isSymLink());
    EXPECT_EQ(runLog({"show", "--archive", output, "--info", "--debug"}).entries().size(), 6u);
    // A regular file is replaced, and no temporary file stays behind.
    ASSERT_EQ(
        runLog({"collect", "--output", output, "--predicate", "processID != 77"}, journal).exitCode,
        0);
    // Five entries show that the second run replaced the first archive of six, neither keeping it
    // nor adding to it.
    EXPECT_EQ(runLog({"show", "--archive", output, "--info", "--debug"}).entries().size(), 5u);
    // QDir::System makes the listing include broken links and special files, so a leftover of any
    // kind would show. The one name expected is the link the test planted itself.
    EXPECT_EQ(
        QDir(dir.path()).entryList({"out.logarchive.partial*"}, QDir::AllEntries | QDir::System),
        QStringList{"out.logarchive.partial"});

    // Anything but a regular file at the output is refused and left as it was.
    const QString link = dir.filePath("link.logarchive");
    ASSERT_TRUE(QFile::link(victim, link));
    const QString fifo = dir.filePath("fifo.logarchive");
    // Opening a FIFO for writing normally waits for a reader, so a tool that opened the output
    // before looking at its type would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.logarchive");
    ASSERT_TRUE(QDir().mkdir(folder));
    // lstat looks at the link itself; stat would follow it and report the victim's type. A path
    // that has vanished gives 0, which equals none of the three types compared, so a removed item
    // is noticed too.
    const auto fileType = [](const QString &path) {
        struct stat st{};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0u;
    };
    for (const QString &path : {link, fifo, folder}) {
        const auto before = fileType(path);
        const ToolResult r = runLog({"collect", "--output", path}, journal);
        EXPECT_EQ(r.exitCode, 74) << path.toStdString();
        EXPECT_EQ(r.errText(), "log: cannot write " + path + ": not a regular file, not replaced");
        EXPECT_EQ(fileType(path), before) << path.toStdString();
    }
    // The link in the loop points at the victim, so this also shows that nothing was written
    // through it.
    EXPECT_TRUE(victimIntact());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), victim);
}

// A long scan renews its journal handle as it goes (so the file windows read are let go); every
// entry must still come exactly once and in order across those renewals, including entries that
// share a microsecond.
TEST(JournalLongScan, EveryEntryOnceInOrderAcrossHandleRenewals)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int count = 70000;
    QString text;
    // Room for about 160 characters an entry, so that the text seldom has to be moved while it
    // grows.
    text.reserve(count * 160);
    const qint64 base = 1740823200LL * 1000000;
    // With i = 6 the offset is 6 - 0 = 6 ms, with i = 7 it is 7 - 1 = 6 ms again, and with i = 8
    // it is 7 ms. The monotonic time still rises by one for every entry, so the two of a pair stay
    // distinct.
    for (int i = 0; i < count; ++i) {
        // Every 7th entry shares the microsecond of the one before it.
        const qint64 t = base + qint64(i - i / 7) * 1000;
        text += QStringLiteral("__REALTIME_TIMESTAMP=%1\n__MONOTONIC_TIMESTAMP=%2\n"
                               "_BOOT_ID=0123456789abcdef0123456789abcdef\nMESSAGE=n %3\n"
                               "PRIORITY=5\n_PID=10\n\n")
                    .arg(t)
                    .arg(1000000 + i)
                    .arg(i);
    }
    const QString journalFile = dir.filePath("long.journal");
    std::string why;
    if (!makeJournal(text, journalFile, why))
        GTEST_SKIP() << "cannot build a journal fixture: " << why;
    const ToolResult r = runLog({"show", "--archive", journalFile, "--style", "ndjson"});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    const auto entries = r.entries();
    std::vector<bool> seen(count, false);
    QString previousStamp;
    for (const QJsonObject &e : entries) {
        // Drops the leading "n " and reads back the entry's number.
        const int n = e.value("eventMessage").toString().mid(2).toInt();
        // The range is tested before seen[n] is read, so an unexpected number cannot index outside
        // the vector.
        ASSERT_TRUE(n >= 0 && n < count && !seen[n]) << "entry " << n << " again or unknown";
        seen[n] = true;
        const QString stamp = e.value("timestamp").toString();
        // Equal stamps are allowed because of the pairs. Fixed-width stamps compare correctly as
        // text, and the empty first value is below them all.
        ASSERT_GE(stamp, previousStamp) << "entry " << n << " out of order";
        previousStamp = stamp;
    }
    // No number was repeated or out of range, so a full count also proves that none is missing.
    EXPECT_EQ(entries.size(), std::size_t(count));
}

} // namespace
