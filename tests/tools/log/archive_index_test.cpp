// `show` over ndjson archives that were read before: the tool keeps what it learnt about each
// file (whether every line is good, and where times fall) in the cache folder and answers
// later runs from there. Every answer must be the one a read from the start gives.
#include "tools/ToolRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace tooltest;

namespace {

// 2025-03-01 10:00:00 UTC.
constexpr qint64 baseMicros = 1740823200LL * 1'000'000;

// Entry i's time: one every 200 ms, the first twenty of every hundred at one instant, and three
// hours without entries after entry 3000.
qint64 entryMicros(int i)
{
    const int at = i % 100 < 20 ? i - i % 100 : i;
    return baseMicros + qint64(at) * 200'000 + (at >= 3000 ? 3LL * 3600 * 1'000'000 : 0);
}

QByteArray timestampText(qint64 micros)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(micros / 1000, QTimeZone::utc());
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")).toLatin1()
        + QByteArray::number(micros % 1'000'000).rightJustified(6, '0') + "Z";
}

// Entry i as an archive line. Some lines have no trace ID (the tool makes one from the line
// number), some spell a text with escapes or in capitals, which a search of the raw line has
// to allow for.
QByteArray entryLine(int i)
{
    static const char *levels[] = {"Default", "Info", "Debug", "Error", "fault"};
    QByteArray message = "message " + QByteArray::number(i);
    if (i % 7 == 0)
        message += " needle";
    if (i % 11 == 0)
        message += " NEEDLE";
    if (i % 13 == 0)
        message = "ne\\u0065dle in escapes " + QByteArray::number(i);
    if (i % 17 == 0)
        message += " caf\\u00e9 \\\"quoted\\\"";
    QByteArray line = "{";
    if (!(i % 100 >= 20 && i % 9 == 0))
        line += R"("traceID":"t)" + QByteArray::number(i).rightJustified(6, '0') + R"(",)";
    line += R"("timestamp":")" + timestampText(entryMicros(i)) + R"(","messageType":")"
        + levels[i % 5] + R"(","eventMessage":")" + message + R"(","subsystem":"com.example.)"
        + (i % 3 ? "a" : "b") + R"(","processImagePath":"/usr/bin/)" + (i % 4 ? "alpha" : "beta")
        + R"(","machTimestamp":)" + QByteArray::number(i) + "}";
    return line;
}

// Entries [from, to) with step `step`, a header first and a blank line every 500 lines.
QByteArray archiveText(int from, int to, int step = 1)
{
    QByteArray text = R"({"format":"ndjson-logarchive","version":1})"
                      "\n";
    int lines = 1;
    for (int i = from; i < to; i += step) {
        if (++lines % 500 == 0)
            text += "\n";
        text += entryLine(i) + "\n";
    }
    return text;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Replaces line `n` (1-based) of the text.
QByteArray withLine(const QByteArray &text, int n, const QByteArray &line)
{
    QList<QByteArray> lines = text.split('\n');
    lines[n - 1] = line;
    return lines.join('\n');
}

QStringList indexFiles(const QString &cache)
{
    return QDir(cache + "/quillmere/archive-index").entryList({"*.index"}, QDir::Files);
}

// A cache folder that cannot be made: nothing is kept, every run reads from the start.
struct NoCache {
    NoCache() { writeFile(dir.filePath("file"), "x"); }
    QString path() const { return dir.filePath("file/cache"); }
    QTemporaryDir dir;
};

ToolResult show(const QString &archive, const QStringList &args, const QString &cache)
{
    return runLog(QStringList{"show", "--archive", archive, "--style", "ndjson"} + args,
        {{"XDG_CACHE_HOME", cache}});
}

void expectSameAnswer(const ToolResult &indexed, const ToolResult &scanned, const std::string &what)
{
    EXPECT_FALSE(indexed.crashed) << what;
    EXPECT_EQ(indexed.exitCode, scanned.exitCode) << what;
    EXPECT_EQ(indexed.err, scanned.err) << what;
    EXPECT_TRUE(indexed.out == scanned.out)
        << what << ": " << indexed.out.count('\n') << " lines, read from the start "
        << scanned.out.count('\n');
}

const QStringList bounds[] = {
    {},
    {"--start", "2025-03-01 10:00:00Z"}, // the first entry
    {"--end", "2025-03-01 13:19:59Z"}, // the last entry's second
    {"--start", "2025-03-01 10:03:20Z"}, // a group of equal times
    {"--end", "2025-03-01 10:03:20Z"}, // up to and with that group
    {"--start", "2025-03-01 10:06:40Z", "--end", "2025-03-01 10:06:41Z"},
    {"--start", "2025-02-01 00:00:00Z"}, // before the first
    {"--end", "2025-02-01 00:00:00Z"},
    {"--start", "2025-03-02 00:00:00Z"}, // after the last
    {"--end", "2025-03-02 00:00:00Z"},
    {"--start", "2025-03-01 11:00:00Z"}, // in the gap
    {"--end", "2025-03-01 11:00:00Z"},
    {"--start", "2025-03-01 10:01:07Z", "--end", "2025-03-01 10:09:13Z"},
    {"--last", "1m"},
    {"--last", "5m"},
    {"--last", "4h"},
};

const QStringList filters[] = {
    {},
    {"--debug", "--info"},
    {"--info", "--predicate", "eventMessage CONTAINS[c] \"needle\""},
    {"--predicate", "eventMessage == \"needle in escapes 0\" OR eventMessage ENDSWITH \"needle\""},
    {"--debug", "--info", "--predicate",
        "(subsystem == \"com.example.b\" OR process == \"beta\") AND messageType ==[c] \"FAULT\""},
};

class ArchiveIndexAnswers : public ::testing::Test {
protected:
    // Every bound with every filter: the run that uses the index answers as a read from the start.
    void expectIndexedAnswersLikeScans(const QString &archive, int expectedIndexes)
    {
        const QString cache = dir.filePath("cache");
        // Each file is indexed by a read to its end (of a folder, one read of every file).
        const QStringList files = QFileInfo(archive).isDir()
            ? QDir(archive).entryList({"*.ndjson"}, QDir::Files)
            : QStringList{QString()};
        for (const QString &file : files) {
            const ToolResult first
                = show(file.isEmpty() ? archive : archive + "/" + file, {}, cache);
            ASSERT_FALSE(first.crashed);
        }
        ASSERT_EQ(indexFiles(cache).size(), expectedIndexes);
        for (const QStringList &b : bounds) {
            for (const QStringList &f : filters) {
                const QStringList args = b + f;
                const std::string what
                    = (QFileInfo(archive).fileName() + " " + args.join(' ')).toStdString();
                expectSameAnswer(
                    show(archive, args, cache), show(archive, args, noCache.path()), what);
            }
        }
    }

    QTemporaryDir dir;
    NoCache noCache;
};

TEST_F(ArchiveIndexAnswers, GoodArchive)
{
    const QString archive = dir.filePath("good.logarchive");
    ASSERT_TRUE(writeFile(archive, archiveText(0, 6000)));
    expectIndexedAnswersLikeScans(archive, 1);
}

TEST_F(ArchiveIndexAnswers, ArchiveWithAnUnsortedLine)
{
    const QString archive = dir.filePath("unsorted.logarchive");
    ASSERT_TRUE(writeFile(archive, withLine(archiveText(0, 6000), 4200, entryLine(10))));
    expectIndexedAnswersLikeScans(archive, 1);
}

TEST_F(ArchiveIndexAnswers, FolderOfFilesOneWithABadLine)
{
    const QString bundle = dir.filePath("bundle.logarchive");
    ASSERT_TRUE(QDir().mkpath(bundle));
    ASSERT_TRUE(writeFile(bundle + "/even.ndjson", archiveText(0, 6000, 2)));
    ASSERT_TRUE(writeFile(
        bundle + "/odd.ndjson", withLine(archiveText(1, 6000, 2), 2100, "{\"timestamp\": oops}")));
    expectIndexedAnswersLikeScans(bundle, 2);
}

// A file that changed after it was indexed is read from its start again, and what changed is
// reported as a first read reports it.
TEST(ArchiveIndexChanges, ChangedArchivesAreCheckedAgain)
{
    const QByteArray text = archiveText(0, 3000);
    const int lines = int(text.count('\n'));
    const QByteArray bad = "this is not an entry";
    const int rewritten = lines / 4;
    const QByteArray rewrittenLine = text.split('\n')[rewritten - 1];
    ASSERT_GT(rewrittenLine.size(), bad.size());
    const QByteArray rewrittenMessage = "log: malformed archive entry at line "
        + QByteArray::number(rewritten) + ": not a JSON object";
    struct Case {
        const char *name;
        QByteArray changed;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {"appended", text + entryLine(3000) + "\n" + bad + "\n", 65,
            "log: malformed archive entry at line "},
        {"truncated at a line", text.left(text.indexOf('\n', text.size() / 2) + 1), 0, nullptr},
        {"truncated inside a line", text.left(text.size() / 2), 65,
            "log: malformed archive entry at line "},
        {"rewritten with the same size",
            withLine(text, rewritten, bad.leftJustified(rewrittenLine.size(), ' ')), 65,
            rewrittenMessage.constData()},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        NoCache noCache;
        const QString cache = dir.filePath("cache");
        const QString archive = dir.filePath("changing.logarchive");
        ASSERT_TRUE(writeFile(archive, text));
        ASSERT_EQ(show(archive, {"--last", "1m"}, cache).exitCode, 0) << c.name;
        ASSERT_EQ(indexFiles(cache).size(), 1) << c.name;
        ASSERT_TRUE(writeFile(archive, c.changed)) << c.name;
        for (const QStringList &args :
            {QStringList{"--start", "2025-03-01 10:09:00Z"}, QStringList{"--last", "1m"}}) {
            const ToolResult r = show(archive, args, cache);
            expectSameAnswer(r, show(archive, args, noCache.path()), c.name);
            EXPECT_EQ(r.exitCode, c.status) << c.name;
            if (c.status == 0)
                EXPECT_TRUE(r.err.isEmpty()) << c.name;
            else
                EXPECT_TRUE(r.errText().startsWith(QLatin1String(c.message)))
                    << c.name << ": " << r.errText().toStdString();
        }
    }
}

class ArchiveIndexFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(writeFile(archive, archiveText(0, 6000))); }

    QTemporaryDir dir;
    NoCache noCache;
    const QString cache = dir.filePath("cache");
    const QString archive = dir.filePath("indexed.logarchive");
};

// An index that does not read back whole, or is of another format, is made anew.
TEST_F(ArchiveIndexFiles, DamagedIndexesAreRebuilt)
{
    ASSERT_EQ(show(archive, {}, cache).exitCode, 0);
    ASSERT_EQ(indexFiles(cache).size(), 1);
    const QString index = cache + "/quillmere/archive-index/" + indexFiles(cache).front();
    QFile f(index);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    ASSERT_GT(good.size(), 100);

    auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    // The points are the last records before the final checksum, preceded by their count:
    // moving each point by a few bytes keeps the index plausible in every other way.
    auto pointsMoved = [&] {
        QByteArray b = good;
        for (qsizetype n = 1; 8 + 24 * n + 8 <= b.size(); ++n) {
            const qsizetype countAt = b.size() - 8 - 24 * n - 8;
            quint64 count = 0;
            std::memcpy(&count, b.constData() + countAt, 8);
            if (count != quint64(n))
                continue;
            for (qsizetype i = 0; i < n; ++i)
                b[countAt + 8 + 24 * i + 8] = char(b[countAt + 8 + 24 * i + 8] ^ 0x20);
            return b;
        }
        return QByteArray();
    };
    ASSERT_FALSE(pointsMoved().isEmpty());
    const std::pair<const char *, QByteArray> damages[] = {
        {"points moved", pointsMoved()},
        {"empty", {}},
        {"cut short", good.left(good.size() / 2)},
        {"a byte changed in the points", flipped(good.size() - 20)},
        {"a byte changed in the header", flipped(20)},
        {"another format", QByteArray("QMAIDX00") + good.mid(8)},
        {"noise", QByteArray(good.size(), 'x')},
    };
    // A read to the end of the file, as the newest page is, makes the index anew.
    const QStringList args{"--info", "--start", "2025-03-01 10:05:00Z"};
    const ToolResult expected = show(archive, args, noCache.path());
    ASSERT_EQ(expected.exitCode, 0);
    for (const auto &[name, damaged] : damages) {
        ASSERT_TRUE(writeFile(index, damaged));
        expectSameAnswer(show(archive, args, cache), expected, name);
        // The damaged index was replaced by a whole one: a later run finds it and answers alike.
        QFile rebuilt(index);
        ASSERT_TRUE(rebuilt.open(QIODevice::ReadOnly));
        EXPECT_TRUE(rebuilt.readAll() == good) << name;
    }
}

TEST_F(ArchiveIndexFiles, CacheFoldersThatCannotBeWrittenStillAnswer)
{
    const QString readOnly = dir.filePath("read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    const QStringList args{"--debug", "--info", "--last", "5m"};
    const ToolResult expected = show(archive, args, noCache.path());
    ASSERT_EQ(expected.exitCode, 0);
    ASSERT_FALSE(expected.out.isEmpty());
    for (const QString &cache : {readOnly, noCache.path(), QStringLiteral("/proc/self")}) {
        for (int run = 0; run < 2; ++run)
            expectSameAnswer(show(archive, args, cache), expected, cache.toStdString());
    }
    ::chmod(QFile::encodeName(readOnly).constData(), 0755);
}

// Tools that make the same index at once each put a whole one in place.
TEST_F(ArchiveIndexFiles, ToolsIndexingAtOnceLeaveAWholeIndex)
{
    const QStringList args{"--info", "--last", "1m"};
    const ToolResult expected = show(archive, args, noCache.path());
    std::vector<std::unique_ptr<QProcess>> tools;
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environmentWith({{"XDG_CACHE_HOME", cache}}));
        p->start(binary("quillmere-log"),
            QStringList{"show", "--archive", archive, "--style", "ndjson"} + args);
        tools.push_back(std::move(p));
    }
    for (auto &p : tools) {
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_TRUE(p->readAllStandardOutput() == expected.out);
    }
    ASSERT_EQ(indexFiles(cache).size(), 1);
    EXPECT_EQ(QDir(cache + "/quillmere/archive-index").entryList(QDir::Files).size(), 1)
        << "temporary files were left";
    expectSameAnswer(show(archive, {"--start", "2025-03-01 10:09:00Z"}, cache),
        show(archive, {"--start", "2025-03-01 10:09:00Z"}, noCache.path()),
        "after the concurrent runs");
}

} // namespace
