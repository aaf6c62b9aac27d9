/*
 * Runs the log tool's `stream` command on feed files in a temporary directory and checks what it
 * prints while they grow. Two of the tests write a feed, start the tool, wait until it is watching
 * the file and only then append, because a line appended earlier would fall before the end from
 * which following starts. Output is gathered in a byte buffer, and a ToolResult filled by hand
 * parses it once the stream has been terminated.
 */
#include "tools/ToolRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tooltest;

namespace {

// The timestamp is the same in each line, so tests tell entries apart by message and trace.
// Arguments go into the JSON unescaped: a quote or backslash in one would break the line.
QByteArray entryLine(const char *type, const char *message, const char *trace)
{
    return QStringLiteral("{\"timestamp\":\"2025-03-01 10:00:00.000000Z\",\"messageType\":\"%1\","
                          "\"eventMessage\":\"%2\",\"processImagePath\":\"/usr/bin/app\","
                          "\"traceID\":\"%3\",\"machTimestamp\":1}\n")
        .arg(QLatin1String(type), QLatin1String(message), QLatin1String(trace))
        .toUtf8();
}

// Creates the file if it is absent. The QFile is closed on return, so the bytes have reached the
// file by the time the caller goes on.
void append(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

// A feed is followed from its end: lines appended while the stream runs come out, filtered by
// level and predicate, each as soon as it is complete.
TEST(StreamFeed, AppendedLinesAreFilteredAndWrittenPromptly)
{
    QTemporaryDir dir;
    const QString feed = dir.filePath("feed.ndjson");
    append(feed, entryLine("Default", "before the start", "0"));
    QProcess p;
    p.setProcessEnvironment(environmentWith({{"QUILLMERE_LOG_FEED", feed}}));
    p.start(binary("quillmere-log"),
        {"stream", "--style", "ndjson", "--level", "info", "--source", "--predicate",
            "process == \"app\" AND NOT eventMessage CONTAINS \"skip\""});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(waitUntilWatching(p.processId()));
    QByteArray buffer;
    append(feed, entryLine("Info", "first", "1"));
    readLines(p, 1, buffer);
    EXPECT_EQ(buffer.count('\n'), 1) << "a single line is not held back";
    // The Debug line falls to the level and "skip me" to the predicate, so only "second" is due
    // from these three.
    append(feed,
        entryLine("Debug", "debug is not at level info", "2") + entryLine("Error", "skip me", "3")
            + entryLine("Fault", "second", "4"));
    // A line written in two pieces comes out once, whole.
    const QByteArray third = entryLine("Default", "third", "5");
    // The cut falls inside the timestamp, after `{"timestamp":"2025-0`, so the first piece is
    // neither valid JSON nor ended by a newline.
    append(feed, third.left(20));
    append(feed, third.mid(20));
    // The buffer still holds "first", so three is the total, with two more lines due.
    readLines(p, 3, buffer);
    p.terminate();
    p.waitForFinished();
    ToolResult r;
    r.out = buffer;
    QStringList messages;
    for (const auto &e : r.entries())
        messages << e.value("eventMessage").toString();
    EXPECT_EQ(messages, (QStringList{"first", "second", "third"}));
}

TEST(StreamFeed, ReplayStartsFromTheBeginningAndSyntheticIdsAreStable)
{
    QTemporaryDir dir;
    const QString feed = dir.filePath("feed.ndjson");
    append(feed,
        entryLine("Default", "one", "a") + "\n"
            + R"({"timestamp":"2025-03-01 10:00:01.000000Z","messageType":"Default","eventMessage":"no id"})"
            + "\n");
    QProcess p;
    p.setProcessEnvironment(
        environmentWith({{"QUILLMERE_LOG_FEED", feed}, {"QUILLMERE_LOG_FEED_REPLAY", "1"}}));
    p.start(binary("quillmere-log"), {"stream", "--level", "default"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray buffer;
    readLines(p, 2, buffer);
    ASSERT_TRUE(waitUntilWatching(p.processId()));
    // Followed from its end, the next line without an ID is numbered from the file's start.
    QProcess q;
    q.setProcessEnvironment(environmentWith({{"QUILLMERE_LOG_FEED", feed}}));
    q.start(binary("quillmere-log"), {"stream", "--level", "default"});
    ASSERT_TRUE(q.waitForStarted());
    ASSERT_TRUE(waitUntilWatching(q.processId()));
    append(feed,
        R"({"timestamp":"2025-03-01 10:00:02.000000Z","messageType":"Default","eventMessage":"late"})"
        "\n");
    QByteArray late;
    readLines(q, 1, late);
    readLines(p, 3, buffer);
    p.terminate();
    q.terminate();
    p.waitForFinished();
    q.waitForFinished();
    ToolResult replay;
    replay.out = buffer;
    ToolResult followed;
    followed.out = late;
    EXPECT_EQ(replay.traceIDs(), (QStringList{"a", "0000000000000003", "0000000000000004"}));
    // This process never printed the earlier lines, yet it must give the late entry the same ID as
    // the replaying one.
    EXPECT_EQ(followed.traceIDs(), QStringList{"0000000000000004"});
}

// The directory is new, so the path names nothing. The tool must fail at once instead of waiting
// for the file to appear.
TEST(StreamFeed, MissingFeedFails)
{
    QTemporaryDir dir;
    const ToolResult r = runLog(
        {"stream", "--level", "info"}, {{"QUILLMERE_LOG_FEED", dir.filePath("absent.ndjson")}});
    EXPECT_EQ(r.exitCode, 66);
    EXPECT_TRUE(r.errText().startsWith("log: cannot read feed")) << r.errText().toStdString();
}

} // namespace
