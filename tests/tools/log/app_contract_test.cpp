#include "tools/ToolRun.h"

#include "model/LogEvent.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tooltest;

namespace {

// The application reads the tool's lines with its own parser: every line must parse, give the
// same ID and instant in every time zone, and come in (instant, ID) order, which the archive
// reader's paging depends on.
TEST(AppContract, EveryOutputLineParsesInOrderWithStableIds)
{
    std::vector<LogEvent> reference;
    for (const char *zone : {"UTC", "America/New_York", "Australia/Lord_Howe"}) {
        const ToolResult r = runLog({"show", "--archive", fixture("basic.logarchive"), "--style",
                                        "ndjson", "--info", "--debug", "--source"},
            {{"TZ", zone}});
        ASSERT_EQ(r.exitCode, 0) << zone;
        std::vector<LogEvent> events;
        for (const QByteArray &line : r.out.split('\n')) {
            if (line.isEmpty())
                continue;
            auto event = LogEvent::fromNdjsonLine(line);
            ASSERT_TRUE(event) << zone << ": " << line.toStdString();
            const QJsonObject json = QJsonDocument::fromJson(line).object();
            EXPECT_EQ(event->id,
                json.value("traceID").toVariant().toString() + "-"
                    + json.value("machTimestamp").toVariant().toString());
            events.push_back(*event);
        }
        ASSERT_EQ(events.size(), 7u) << zone;
        for (std::size_t i = 1; i < events.size(); ++i) {
            const auto &a = events[i - 1];
            const auto &b = events[i];
            EXPECT_TRUE(a.timestamp < b.timestamp || (a.timestamp == b.timestamp && a.id < b.id))
                << zone << ": " << a.id.toStdString() << " before " << b.id.toStdString();
        }
        if (reference.empty()) {
            reference = events;
            continue;
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].id, reference[i].id) << zone;
            EXPECT_EQ(events[i].timestamp, reference[i].timestamp) << zone;
            EXPECT_EQ(events[i].source, reference[i].source) << zone;
        }
    }
    ASSERT_EQ(reference.size(), 7u);
    EXPECT_EQ(reference[2].messageType, "Error");
    ASSERT_TRUE(reference[2].source);
    EXPECT_EQ(reference[2].source->file, QStringLiteral("disk.c"));
    EXPECT_EQ(reference[2].processID, 200);
    // Microseconds survive the round trip.
    EXPECT_EQ(reference[2].timestamp.time_since_epoch().count() % 1'000'000, 999'999);
}

// What the tool writes is read back by the tool itself (a saved output is an archive) and by the
// application: each line must come back as the entry it was, with the level it was filtered by
// and its exact instant.
TEST(AppContract, EveryOutputLineReadsBackAsTheSameEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath("original.logarchive");
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Keys given twice: the first occurrence counts, for the level as for the written text.
        f.write(
            R"({"timestamp":"1880-01-01 12:00:00.000001Z","messageType":"Notice","messageType":"Debug","eventMessage":"local mean time","traceID":"a1"})"
            "\n"
            R"({"timestamp":"2025-03-01 10:00:00.000000Z","messageType":"Debug","messageType":"Error","eventMessage":"first","eventMessage":"second","traceID":"a2","traceID":"b2"})"
            "\n"
            R"({"timestamp":"2025-03-01 10:00:01.000000Z","timestamp":"2025-03-01 10:00:09.000000Z","messageType":"Info","source":{"line":1,"line":2},"traceID":"a3"})"
            "\n");
    }
    const QStringList everyLevel{"--info", "--debug", "--source"};
    for (const char *zone : {"UTC", "America/New_York"}) {
        const EnvChanges env{{"TZ", zone}};
        const ToolResult written
            = runLog(QStringList{"show", "--archive", original} + everyLevel, env);
        ASSERT_EQ(written.exitCode, 0) << zone << ": " << written.errText().toStdString();
        const QString copy
            = dir.filePath(QStringLiteral("copy-%1.logarchive").arg(zone).replace('/', '-'));
        {
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written.out);
        }
        for (const QStringList &levels :
            {QStringList{}, QStringList{"--info"}, QStringList{"--debug"}, everyLevel}) {
            const ToolResult a = runLog(QStringList{"show", "--archive", original} + levels, env);
            const ToolResult b = runLog(QStringList{"show", "--archive", copy} + levels, env);
            ASSERT_EQ(b.exitCode, 0) << zone << ": " << b.errText().toStdString();
            EXPECT_EQ(b.out.toStdString(), a.out.toStdString())
                << zone << " " << levels.join(' ').toStdString();
        }

        const auto entries = written.entries();
        ASSERT_EQ(entries.size(), 3u) << zone;
        EXPECT_EQ(entries[0].value("messageType").toString(), "Notice") << zone;
        EXPECT_EQ(entries[1].value("messageType").toString(), "Debug") << zone;
        EXPECT_EQ(entries[1].value("eventMessage").toString(), "first") << zone;
        EXPECT_EQ(entries[1].value("traceID").toString(), "a2") << zone;
        EXPECT_EQ(entries[2].value("source").toObject().value("line").toInt(), 1) << zone;
        // The application's reader gives the instants the archive holds.
        const qint64 expectedMicros[] = {-2840097599999999, 1740823200000000, 1740823201000000};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto event = LogEvent::fromNdjsonLine(
                QJsonDocument(entries[i]).toJson(QJsonDocument::Compact));
            ASSERT_TRUE(event) << zone;
            EXPECT_EQ(event->timestamp.time_since_epoch().count(), expectedMicros[i])
                << zone << ": " << entries[i].value("timestamp").toString().toStdString();
        }
    }
}

} // namespace
