/*
 * Checks how an event becomes the texts of one row, and which event's id stands for a given moment
 * in a list sorted by time.
 */
#include "model/LogArchive.h"
#include "model/LogCellRow.h"

#include "support/LogEventSamples.h"

#include <gtest/gtest.h>

TEST(LogCellRow, MadeFromAnEntryInTheLaneFormat)
{
    LogEventSample sample;
    sample.id = QStringLiteral("9-1");
    // 3723 s is 1 h 2 min 3 s; the rest, .456789, is cut to .456 and not rounded up to .457.
    sample.micros = 3723456789; // 01:02:03.456789 UTC
    sample.messageType = QStringLiteral("error");
    sample.message = QStringLiteral("boom");
    sample.processImagePath = QStringLiteral("/usr/bin/daemon");
    const LogEvent entry = sample.event();
    EXPECT_EQ(LogCellRow::make(entry, TimestampFormat::Time),
        (LogCellRow{"9-1", "error", "boom", "01:02:03.456", "daemon"}));
    EXPECT_EQ(LogCellRow::make(entry, TimestampFormat::None).timestampText, "");
    EXPECT_EQ(LogCellRow::make(entry, TimestampFormat::DateTime).timestampText,
        "1970-01-01 01:02:03.456");
}

TEST(LogArchive, LastEventID)
{
    auto at = [](qint64 micros, const char *id) {
        LogEventSample s;
        s.id = QString::fromLatin1(id);
        s.micros = micros;
        return s.ptr();
    };
    // The list is in time order, and "b" and "c" share 20 so that the tie rule shows.
    const QList<LogEventPtr> events = {at(10, "a"), at(20, "b"), at(20, "c"), at(30, "d")};
    auto moment = [](qint64 micros) { return LogArchiveTime(std::chrono::microseconds(micros)); };
    EXPECT_EQ(lastEventID({}, moment(5)), std::nullopt);
    // A moment before the first event still gives that first event; only an empty list gives
    // nothing.
    EXPECT_EQ(lastEventID(events, moment(5)), "a");
    EXPECT_EQ(lastEventID(events, moment(10)), "a");
    EXPECT_EQ(lastEventID(events, moment(25)), "c");
    // On equal times the event later in the list wins, so 20 gives "c" and not "b".
    EXPECT_EQ(lastEventID(events, moment(20)), "c");
    EXPECT_EQ(lastEventID(events, moment(99)), "d");
}
