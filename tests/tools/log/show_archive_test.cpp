/*
 * Runs the log tool's show command on archive files and checks which entries it writes, in what
 * order and form, and how it fails. A parameterised test covers level flags, predicates and time
 * bounds on one fixture archive, comparing lists of trace IDs. The other tests write small
 * archives of JSON lines into temporary folders to cover output format, time zones, undecidable
 * patterns, damaged data and folder archives. The last two tests use large inputs, one cut short
 * while it is being read and one spread over more files than a process can keep open.
 */
#include "tools/ToolRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tooltest;

namespace {

const QString basic = fixture("basic.logarchive");

struct ShowCase {
    // Also becomes part of the test's name, so two cases must still differ once every character
    // but letters and digits has turned into an underscore.
    const char *name;
    QStringList args; // after "show --archive basic --style ndjson"
    // Compared as a list, so the order counts. An empty list means that the run succeeds and
    // writes nothing.
    QStringList traceIDs;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to print a case by
// name, where it would otherwise dump the struct's bytes.
void PrintTo(const ShowCase &c, std::ostream *os)
{
    *os << c.name;
}

// The synthetic trace ID of the fixture's line 9, which has none of its own.
const QString line9 = QStringLiteral("0000000000000009");

class ShowArchive : public ::testing::TestWithParam<ShowCase> { };

// Checks the exit code first, so that an expected empty result cannot be satisfied by a run that
// failed.
TEST_P(ShowArchive, WritesTheMatchingEntriesInOrder)
{
    const ShowCase &c = GetParam();
    QStringList args{"show", "--archive", basic, "--style", "ndjson"};
    args += c.args;
    const ToolResult r = runLog(args);
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.traceIDs(), c.traceIDs) << c.name;
}

// Entry 3 is stamped 10:00:05.999999, so --end 10:00:05 keeps it and --end 10:00:04 drops it. The
// --last cases count back from the archive's newest entry; counted from the clock they would find
// nothing in this old fixture. In the offset case 05:00:06-05:00 and 10:00:06Z are the same
// second, so both bounds together leave entry 4. A key without a value fails even a != comparison,
// which is why the processImageUUID case expects nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ShowArchive,
    ::testing::Values(
        // Levels: Default, Error and Fault always; --info and --debug add theirs.
        ShowCase{"no level flag", {},
            {"0000000000000001", "0000000000000003", "0000000000000005", "0000000000000006"}},
        ShowCase{"info", {"--info"},
            {"0000000000000001", "0000000000000002", "0000000000000003", "0000000000000005",
                "0000000000000006", line9}},
        ShowCase{"debug without info", {"--debug"},
            {"0000000000000001", "0000000000000003", "0000000000000004", "0000000000000005",
                "0000000000000006"}},
        ShowCase{"debug and info", {"--debug", "--info"},
            {"0000000000000001", "0000000000000002", "0000000000000003", "0000000000000004",
                "0000000000000005", "0000000000000006", line9}},
        // Predicates over the application's keys and over the tool's own keys.
        ShowCase{"app key", {"--info", "--predicate", "subsystem == \"co.example.disk\""},
            {"0000000000000003"}},
        ShowCase{"app key, case-insensitive level",
            {"--debug", "--info", "--predicate", "messageType ==[c] \"debug\""},
            {"0000000000000004"}},
        ShowCase{"process from the image path", {"--predicate", "process == \"beta\""},
            {"0000000000000003"}},
        ShowCase{"process given by the archive line",
            {"--predicate", "process == \"gamma-worker\""}, {"0000000000000006"}},
        ShowCase{"composedMessage", {"--info", "--predicate", "composedMessage CONTAINS \"micro\""},
            {"0000000000000002"}},
        ShowCase{"processIdentifier", {"--info", "--predicate", "processIdentifier == 300"},
            {"0000000000000006", line9}},
        ShowCase{"sender", {"--predicate", "sender == \"libcore.so\""}, {"0000000000000001"}},
        ShowCase{"logType", {"--predicate", "logType == \"Fault\""}, {"0000000000000005"}},
        ShowCase{
            "key without a value never matches", {"--predicate", "processImageUUID != \"x\""}, {}},
        ShowCase{"repeated predicates are ANDed",
            {"--info", "--predicate", "process == \"alpha\"", "--predicate",
                "messageType == \"Info\""},
            {"0000000000000002"}},
        // Bounds: --start inclusive, --end includes its whole second, --last from the newest.
        ShowCase{"start inclusive", {"--debug", "--start", "2025-03-01 10:00:06"},
            {"0000000000000004", "0000000000000005", "0000000000000006"}},
        ShowCase{"end includes its second", {"--debug", "--end", "2025-03-01 10:00:05"},
            {"0000000000000001", "0000000000000003"}},
        ShowCase{"end before the second", {"--debug", "--end", "2025-03-01 10:00:04"},
            {"0000000000000001"}},
        ShowCase{"start and end",
            {"--debug", "--start", "2025-03-01 10:00:01", "--end", "2025-03-01 10:00:06"},
            {"0000000000000003", "0000000000000004"}},
        ShowCase{
            "last from the newest entry", {"--info", "--last", "1m"}, {"0000000000000006", line9}},
        ShowCase{"last and predicate",
            {"--info", "--last", "1h", "--predicate", "messageType == \"Fault\""},
            {"0000000000000005"}},
        ShowCase{"bound with an offset",
            {"--debug", "--start", "2025-03-01 05:00:06-05:00", "--end", "2025-03-01 10:00:06Z"},
            {"0000000000000004"}},
        ShowCase{"no match", {"--predicate", "FALSEPREDICATE"}, {}}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so "start and end" becomes
        // "start_and_end". The cast matters because isalnum is undefined for negative char values.
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ShowArchiveOutput, RewritesEntriesInTheLocalZoneWithTheirKeys)
{
    // One instant written in three zones: 10:00:05 UTC is 05:00:05 at -05:00 and 15:30:05 at
    // +05:30. The .999999 must come through unrounded, since rounding would move the entry into
    // the next second.
    for (const auto &[zone, stamp] : {std::pair{"UTC", "2025-03-01 10:00:05.999999+0000"},
             std::pair{"America/New_York", "2025-03-01 05:00:05.999999-0500"},
             std::pair{"Asia/Kolkata", "2025-03-01 15:30:05.999999+0530"}}) {
        const ToolResult r = runLog({"show", "--archive", basic, "--style", "ndjson", "--source",
                                        "--predicate", "category == \"io\""},
            {{"TZ", zone}});
        ASSERT_EQ(r.exitCode, 0) << zone;
        const auto entries = r.entries();
        ASSERT_EQ(entries.size(), 1u) << zone;
        const QJsonObject &e = entries.front();
        EXPECT_EQ(e.value("timestamp").toString(), QLatin1String(stamp)) << zone;
        EXPECT_EQ(e.value("messageType").toString(), "Error");
        EXPECT_EQ(e.value("eventMessage").toString(), "disk failed");
        EXPECT_EQ(e.value("processID").toInt(), 200);
        EXPECT_EQ(e.value("machTimestamp").toInt(), 12);
        // Compared as a JSON value, because toBool() would also give false for a missing key.
        EXPECT_EQ(e.value("volatile"), QJsonValue(false));
        EXPECT_EQ(e.value("source").toObject().value("file").toString(), "disk.c");
        EXPECT_EQ(e.value("source").toObject().value("line").toInt(), 40);
    }
}

TEST(ShowArchiveOutput, LeavesOutTheSourceUnlessAskedAndKeepsNewlinesInsideTheLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("multi.logarchive");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The escapes belong to the JSON, not to C++: in the raw string \n stays a backslash and an n,
    // so the file holds one physical line. The lower-case "error" and the two unusual ID types are
    // there for the checks below.
    f.write(
        R"({"timestamp":"2025-03-01 10:00:00.000000Z","messageType":"error","eventMessage":"a\nb\t\"c\"\u0001","traceID":42,"machTimestamp":"7","source":{"file":"x.c"}})"
        "\n");
    f.close();
    const ToolResult r = runLog({"show", "--archive", path});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    // The message contains a newline, which must stay escaped; written raw it would split the
    // entry and make this count 2.
    ASSERT_EQ(r.out.count('\n'), 1);
    const auto entries = r.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].value("eventMessage").toString(), "a\nb\t\"c\"\x01");
    // The level is written in its standard spelling, whatever case the archive used.
    EXPECT_EQ(entries[0].value("messageType").toString(), "Error");
    EXPECT_FALSE(entries[0].contains("source"));
    // The archive's own trace and mach values pass through with their JSON types, so the
    // application builds the same entry ID from the output as from the archive.
    EXPECT_TRUE(r.out.contains("\"traceID\":42,"));
    EXPECT_TRUE(r.out.contains("\"machTimestamp\":\"7\""));
}

// A regular expression the engine gives up on (it backtracks past its step limit) must not pass
// for "no match": the entry would be dropped although ".*" matches it.
TEST(ShowArchivePredicates, AMatchThatCannotBeDecidedFailsNamingThePattern)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("runaway.logarchive");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        R"({"timestamp":"2025-03-01 10:00:00.000000Z","messageType":"Default","eventMessage":"short","traceID":"1"})"
        "\n"
        R"({"timestamp":"2025-03-01 10:00:01.000000Z","messageType":"Error","eventMessage":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","traceID":"2"})"
        "\n");
    f.close();
    // The second message has no b, so the first alternative tries every way of splitting the run
    // into "a" and "aa" before it fails. Four letters can be split in 5 ways, five in 8, and the
    // number keeps growing in that manner with the length of the run. The ".*" would match at once
    // but is tried second.
    const QString runaway = QStringLiteral("eventMessage MATCHES \"(a|aa)+b|.*\"");
    const ToolResult r = runLog({"show", "--archive", path, "--predicate", runaway});
    // The same status as for a usage error: the predicate is at fault, not the archive.
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_TRUE(r.errText().startsWith(
        "log: predicate cannot be evaluated: MATCHES \"(a|aa)+b|.*\" could not be decided"))
        << r.errText().toStdString();
    // Where the rest of the predicate decides, the entry is written as usual.
    const ToolResult decided = runLog(
        {"show", "--archive", path, "--predicate", runaway + " OR messageType == \"Error\""});
    ASSERT_EQ(decided.exitCode, 0) << decided.errText().toStdString();
    EXPECT_EQ(decided.traceIDs(), (QStringList{"1", "2"}));
    // Here the first predicate is false for entry 2, so the AND is settled whatever the pattern
    // would have given.
    const ToolResult excluded = runLog({"show", "--archive", path, "--predicate",
        "messageType == \"Default\"", "--predicate", runaway});
    ASSERT_EQ(excluded.exitCode, 0) << excluded.errText().toStdString();
    EXPECT_EQ(excluded.traceIDs(), QStringList{"1"});
}

// The repeated hour of a fall-back change: a lower bound takes the earlier instant, an upper
// bound the later one, so no entry of the hour is lost at a page border.
TEST(ShowArchiveZones, AmbiguousLocalTimesWidenTheBounds)
{
    const QString archive = fixture("fallback.logarchive");
    // An empty stamps list means that the written times are not checked for that row.
    struct Case {
        const char *zone;
        QStringList bounds;
        QStringList ids;
        QStringList stamps;
    };
    // New York's clock goes from 02:00 back to 01:00, so 01:30 occurs at 05:30 and again at 06:30
    // UTC. As a start it means 05:30, which lets in all four entries; as an end it means 06:30,
    // which leaves out the last. In the third row 01:00 is both bounds and still spans the hour
    // from 05:00 to 06:00 UTC. The UTC row repeats no hour, so its bounds are taken as they stand.
    const Case cases[] = {
        {"America/New_York", {"--start", "2025-11-02 01:30:00"},
            {"00000000000000d1", "00000000000000d2", "00000000000000d3", "00000000000000d4"},
            {"2025-11-02 01:30:00.000000-0400", "2025-11-02 01:00:00.000000-0500",
                "2025-11-02 01:30:00.000000-0500", "2025-11-02 02:30:00.000000-0500"}},
        {"America/New_York", {"--end", "2025-11-02 01:30:00"},
            {"00000000000000d1", "00000000000000d2", "00000000000000d3"}, {}},
        {"America/New_York", {"--start", "2025-11-02 01:00:00", "--end", "2025-11-02 01:00:00"},
            {"00000000000000d1", "00000000000000d2"}, {}},
        {"UTC", {"--start", "2025-11-02 06:00:00", "--end", "2025-11-02 06:30:00"},
            {"00000000000000d2", "00000000000000d3"},
            {"2025-11-02 06:00:00.000000+0000", "2025-11-02 06:30:00.000000+0000"}},
    };
    for (const Case &c : cases) {
        QStringList args{"show", "--archive", archive, "--style", "ndjson"};
        args += c.bounds;
        // The zone goes to the tool through TZ and governs both how bounds are read and how stamps
        // are written.
        const ToolResult r = runLog(args, {{"TZ", c.zone}});
        ASSERT_EQ(r.exitCode, 0) << c.zone << r.errText().toStdString();
        EXPECT_EQ(r.traceIDs(), c.ids) << c.zone << " " << c.bounds.join(' ').toStdString();
        if (!c.stamps.isEmpty()) {
            QStringList stamps;
            for (const auto &e : r.entries())
                stamps << e.value("timestamp").toString();
            EXPECT_EQ(stamps, c.stamps) << c.zone;
        }
    }
}

TEST(ShowArchiveZones, SkippedLocalTimesMoveForward)
{
    // 02:30 does not exist in New York on 2025-03-09; it reads as 03:30 daylight time.
    QTemporaryDir dir;
    const QString path = dir.filePath("spring.logarchive");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The two entries lie on either side of the expected bound. 03:30 daylight time is 07:30 UTC,
    // so the entry one second earlier must be left out and the one exactly on the bound kept.
    f.write(
        R"({"timestamp":"2025-03-09 07:29:59.000000Z","messageType":"Default","traceID":"1","machTimestamp":1})"
        "\n"
        R"({"timestamp":"2025-03-09 07:30:00.000000Z","messageType":"Default","traceID":"2","machTimestamp":2})"
        "\n");
    f.close();
    const ToolResult r = runLog({"show", "--archive", path, "--start", "2025-03-09 02:30:00"},
        {{"TZ", "America/New_York"}});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.traceIDs(), QStringList{"2"});
}

// Bad archive data stops `show` with a message naming the line: entries are never dropped
// silently.
TEST(ShowArchiveErrors, BadArchivesFailNamingTheLine)
{
    // Two valid entries one second apart, from which most of the rows below are put together.
    const QByteArray a
        = R"({"timestamp":"2025-03-01 10:00:00.000000Z","messageType":"Default","traceID":"a","machTimestamp":1})";
    const QByteArray b
        = R"({"timestamp":"2025-03-01 10:00:01.000000Z","messageType":"Default","traceID":"b","machTimestamp":1})";
    struct Case {
        const char *name;
        QByteArray text;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {"unsorted", a + "\n" + b + "\n" + a + "\n", 65, "log: archive not sorted at line 3"},
        {"duplicate", a + "\n\n" + a + "\n", 65, "log: duplicate archive entry at line 3"},
        {"not json", a + "\n{\"timestamp\": oops}\n", 65, "log: malformed archive entry at line 2"},
        {"plain words", "hello\n", 65, "log: malformed archive entry at line 1"},
        {"no messageType",
            R"({"timestamp":"2025-03-01 10:00:00.000000Z"})"
            "\n",
            65, "log: malformed archive entry at line 1"},
        {"unreadable timestamp",
            R"({"timestamp":"yesterday","messageType":"Info"})"
            "\n",
            65, "log: malformed archive entry at line 1"},
        {"header later", a + "\n{\"format\":\"ndjson-logarchive\"}\n", 65,
            "log: malformed archive entry at line 2"},
    };
    QTemporaryDir dir;
    // Each row gets a file named after it, so the rows do not disturb one another within the
    // shared folder.
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".logarchive");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        const ToolResult r = runLog({"show", "--archive", path, "--style", "ndjson"});
        EXPECT_EQ(r.exitCode, c.status) << c.name;
        EXPECT_TRUE(r.errText().startsWith(QLatin1String(c.message)))
            << c.name << ": " << r.errText().toStdString();
    }
    // With --last the newest line is read first; a bad one fails the same way.
    const QString path = dir.filePath("bad-last.logarchive");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(a + "\n" + b + "\nnot an entry\n\n");
    f.close();
    const ToolResult r = runLog({"show", "--archive", path, "--last", "5m"});
    EXPECT_EQ(r.exitCode, 65);
    EXPECT_TRUE(r.errText().startsWith(QLatin1String("log: malformed archive entry at line 3")))
        << r.errText().toStdString();
}

TEST(ShowArchiveErrors, MissingOrUnreadableArchives)
{
    QTemporaryDir dir;
    // A folder that exists but has nothing in it, as opposed to a path that does not exist.
    QDir(dir.path()).mkdir("empty-bundle");
    struct Case {
        QString path;
        int status;
        QString message;
    };
    // All three end with status 66, but the message tells a missing path from one that is no
    // archive. The "-x" row shows that a path with a leading dash is taken as the option's value.
    const Case cases[] = {
        {dir.filePath("absent.logarchive"), 66,
            "log: archive not found: " + dir.filePath("absent.logarchive")},
        {"-x", 66, "log: archive not found: -x"},
        {dir.filePath("empty-bundle"), 66, "log: not a log archive"},
    };
    for (const Case &c : cases) {
        const ToolResult r = runLog({"show", "--archive", c.path, "--style", "ndjson"});
        EXPECT_EQ(r.exitCode, c.status) << c.path.toStdString();
        EXPECT_TRUE(r.errText().startsWith(c.message)) << r.errText().toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(ShowArchiveErrors, BundleFolderOfNdjsonFilesIsMerged)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath("x.logarchive");
    QDir().mkpath(bundle);
    // A failed assertion in here leaves the lambda, not the test.
    auto write = [&](const char *name, const QByteArray &text) {
        QFile f(bundle + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The times interleave: this file has seconds 0 and 2, the next one has second 1. Reading the
    // files one after the other would give 1, 3, 2, so the expected 1, 2, 3 needs a merge by time.
    write("entries.ndjson",
        R"({"timestamp":"2025-03-01 10:00:00.000000Z","messageType":"Default","traceID":"1","machTimestamp":1})"
        "\n"
        R"({"timestamp":"2025-03-01 10:00:02.000000Z","messageType":"Default","traceID":"3","machTimestamp":1})"
        "\n");
    write("more.ndjson",
        R"({"timestamp":"2025-03-01 10:00:01.000000Z","messageType":"Default","traceID":"2","machTimestamp":1})"
        "\n");
    const ToolResult r = runLog({"show", "--archive", bundle});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.traceIDs(), (QStringList{"1", "2", "3"}));
}

// An archive cut short while `show` reads it ends the run with a message, never with a fault.
TEST(ShowArchiveErrors, ArchiveTruncatedWhileReadFailsWithAMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shrinking.logarchive");
    QByteArray text;
    // The counter is padded to six digits and used as the microseconds, so 100000 entries fit into
    // one second in rising order. At more than 100 bytes a line the text exceeds 10 MB, far beyond
    // what a pipe holds.
    for (int i = 0; i < 100000; ++i)
        text += R"({"timestamp":"2025-03-01 10:00:00.)"
            + QByteArray::number(i).rightJustified(6, '0')
            + R"(Z","messageType":"Default","eventMessage":"long enough to fill the pipe soon",)"
            + R"("traceID":")" + QByteArray::number(i)
            + R"(","machTimestamp":1})"
              "\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QProcess p;
    p.setProcessEnvironment(environmentWith({}));
    p.start(binary("quillmere-log"), {"show", "--archive", path, "--style", "ndjson"});
    ASSERT_TRUE(p.waitForStarted());
    // The tool writes as far as the output pipe takes it and then waits: it has read little of
    // the archive when the archive loses its second half.
    ASSERT_TRUE(p.waitForReadyRead(30000));
    ASSERT_TRUE(QFile::resize(path, text.size() / 2));
    // Emptying the pipe lets the tool go on, and it then runs into the part that is gone.
    QByteArray out = p.readAllStandardOutput();
    ASSERT_TRUE(p.waitForFinished(60000));
    out += p.readAllStandardOutput();
    // Touching a mapped page beyond a file's new end raises SIGBUS, which would show here as a
    // crash. The tool has to notice the loss and exit by itself with a status of its own.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 74);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).trimmed(),
        "log: archive was truncated while it was read: " + path);
    // A run that had read the whole archive before the cut would not have tested anything.
    EXPECT_LT(out.size(), text.size());
}

// Folder archives of more files than a process can map, or hold open, at once.
TEST(ShowArchiveErrors, BundleOfManyFilesIsRead)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath("many.logarchive");
    QDir().mkpath(bundle);
    // Above 65530, the usual Linux limit on the number of mappings in one process.
    constexpr int files = 66000;
    for (int i = 0; i < files; ++i) {
        // Padding to five digits makes the names sort in the same order as the numbers, from 00000
        // to 65999.
        QFile f(bundle + QStringLiteral("/%1.ndjson").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // File i holds the entries of seconds i and files + i, so every file stays in the merge
        // to the end.
        for (int second : {i, files + i})
            f.write(R"({"timestamp":")"
                + QDateTime::fromSecsSinceEpoch(1740823200 + second, QTimeZone::utc())
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .toLatin1()
                + R"(.000000Z","messageType":"Default","traceID":")" + QByteArray::number(second)
                + R"(","machTimestamp":1})"
                  "\n");
    }
    // Although just 61 entries are expected, they come from 61 different files, and every file has
    // to be considered to find the newest.
    const ToolResult r = runLog({"show", "--archive", bundle, "--last", "1m"});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    QStringList expected;
    // The newest entry is at second 131999. One minute back is 131939, and that bound is
    // inclusive, so 61 entries are expected and not 60.
    for (int second = 2 * files - 61; second < 2 * files; ++second)
        expected << QString::number(second);
    EXPECT_EQ(r.traceIDs(), expected);
}

} // namespace
