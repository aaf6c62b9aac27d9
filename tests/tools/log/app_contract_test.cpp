#include "tools/ToolRun.h"

#include "model/LogEvent.h"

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
            EXPECT_EQ(event->id, json.value("traceID").toVariant().toString() + "-"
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

} // namespace
