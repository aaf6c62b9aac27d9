/*
 * Follows log lines from the producing sink to the consuming stream, which hands them on as raw
 * lines or, after a switch, as parsed entries. Producers may yield from another thread, while
 * delivery waits for the consumer's event loop. The tests cover the order around the switch and
 * the silence after a cancel.
 */
#include "sources/LogLineStream.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

// The number goes into both the message and the machine time, so "entry m2" can be traced back to
// its line.
QByteArray entryLine(int n)
{
    return QByteArray(R"({"messageType":"Info","timestamp":"2026-12-18 10:00:00.000000+0000",)")
        + R"("eventMessage":"m)" + QByteArray::number(n) + R"(","traceID":1,"machTimestamp":)"
        + QByteArray::number(n) + "}";
}

// What reaches the consumer, in the order it arrived.
struct Received {
    QStringList items;
    bool finished = false;

    void connect(LogLineStream &stream)
    {
        // The lambdas capture this object, so it must stay in place while the stream can still
        // deliver.
        QObject::connect(&stream, &LogLineStream::linesReceived, [this](const LogLines &lines) {
            for (const QByteArray &line : lines)
                items << QStringLiteral("line ") + QString::fromUtf8(line).left(1);
        });
        QObject::connect(
            &stream, &LogLineStream::entriesReceived, [this](const LogEntries &entries) {
                for (const LogEventPtr &entry : entries)
                    items << QStringLiteral("entry ") + entry->eventMessage;
            });
        QObject::connect(&stream, &LogLineStream::finished, [this] { finished = true; });
    }
};

TEST(LogLineStreamEntries, TheProducerParsesLinesYieldedAfterTheSwitchAndEarlierLinesComeFirst)
{
    auto [stream, sink] = LogLineSink::create();
    Received received;
    received.connect(*stream);
    // Yielded before the switch, so both stay raw. Even the second, a valid entry, arrives as a
    // line and shows up as "line {".
    sink->yield({"{early", entryLine(0)});
    stream->parseIntoEntries();
    // From a producer thread, as the stream's reader yields; a line that is not an entry is
    // dropped.
    std::thread producer([sink = sink] {
        sink->yield({entryLine(1), "not json", entryLine(2)});
        sink->yield({entryLine(3)});
        sink->finish();
    });
    producer.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.finished; }, 5000));
    EXPECT_EQ(
        received.items, QStringList({"line {", "line {", "entry m1", "entry m2", "entry m3"}));
}

TEST(LogLineStreamEntries, NothingArrivesAfterTheConsumerCancelled)
{
    auto [stream, sink] = LogLineSink::create();
    Received received;
    received.connect(*stream);
    stream->parseIntoEntries();
    sink->yield({entryLine(1)});
    // The first entry is yielded but not yet delivered, since no event loop has run. Cancelling
    // must drop it as well as the one yielded afterwards.
    stream->cancel();
    sink->yield({entryLine(2)});
    // Runs whatever is still queued, so a late delivery would show up here.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(received.items.isEmpty());
    EXPECT_FALSE(received.finished);
}

} // namespace
