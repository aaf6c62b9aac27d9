/*
 * Checks how one line of newline-delimited JSON becomes a log entry or nothing. A line must be one
 * complete JSON object whose message type and timestamp are well-formed strings; if either fails,
 * the whole line is dropped. Other fields are lenient, so a wrong type reads as if the field were
 * absent, but broken JSON anywhere still rejects the line. The id is put together from the texts
 * of two fields, with a fresh UUID when the trace is missing, so entries compare equal across
 * parses only if their line has a trace. The later tests cover large and malformed input and
 * parsing on several threads.
 */
#include "model/LogEvent.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono;

namespace {

// Holds a trace ID besides the two required fields. Without it each parse would make up a new id,
// and the tests that compare whole entries would fail.
constexpr std::string_view minimalLine
    = R"({"messageType":"Default","timestamp":"2026-12-18 09:15:02.123456+0100","traceID":1,"machTimestamp":2})";

// A line as the log tool writes it, every field the entry keeps plus a few it ignores.
constexpr std::string_view fullLine = R"({
  "traceID" : 18446744073709551615, "eventMessage" : "Connection \"wlan0\" up\nsecond line",
  "eventType" : "logEvent",
  "source" : {"symbol":"-[Radio up]","line":42,"image":"WiFiKit","file":"Radio.m"},
  "formatString" : "Connection %{public}@ up", "activityIdentifier" : 0,
  "subsystem" : "com.example.wifi", "category" : "link", "threadID" : 9223372036854775807,
  "senderImageUUID" : "1F2E", "backtrace" : {"frames":[{"imageOffset":1,"imageUUID":"A"}]},
  "bootUUID" : "", "processImagePath" : "/usr/sbin/wifid", "senderImagePath" : "/usr/lib/libwifi.so",
  "timestamp" : "2026-12-18 09:15:02.123456+0100", "machTimestamp" : 123456789012,
  "messageType" : "Error", "processID" : 311, "volatile" : true, "timezoneName" : ""
})";

// Builds an acceptable line with one more field at the end. The value is pasted in as raw JSON, so
// a caller has to bring the quotes for a string and can also pass malformed text on purpose.
std::string withField(std::string_view key, std::string_view json)
{
    return R"({"messageType":"Info","timestamp":"2026-01-02 03:04:05.000006Z",")" + std::string(key)
        + "\":" + std::string(json) + "}";
}

} // namespace

TEST(LogEventParse, ReadsEveryFieldOfAToolLine)
{
    const auto entry = LogEvent::fromNdjsonLine(fullLine);
    ASSERT_TRUE(entry);
    // The trace ID is 2^64 - 1, too large for a signed 64-bit number, so the id must come from the
    // digits in the line and not from a converted number.
    EXPECT_EQ(entry->id, "18446744073709551615-123456789012");
    EXPECT_EQ(entry->timestampRaw, "2026-12-18 09:15:02.123456+0100");
    // The offset +0100 is taken off, so 09:15:02 in the text becomes 08:15:02 UTC, while
    // timestampRaw keeps the text as it was.
    EXPECT_EQ(entry->timestamp, sys_days{2026y / 12 / 18} + 8h + 15min + 2s + 123456us);
    EXPECT_EQ(entry->messageType, "Error");
    EXPECT_EQ(entry->eventMessage, "Connection \"wlan0\" up\nsecond line");
    EXPECT_EQ(entry->processImagePath, "/usr/sbin/wifid");
    EXPECT_EQ(entry->senderImagePath, "/usr/lib/libwifi.so");
    EXPECT_EQ(entry->subsystem, "com.example.wifi");
    EXPECT_EQ(entry->category, "link");
    EXPECT_EQ(entry->processID, 311);
    EXPECT_EQ(entry->threadID, std::numeric_limits<qint64>::max());
    // A written 0 is a value; a missing field would leave the optional empty and fail here.
    EXPECT_EQ(entry->activityIdentifier, 0);
    EXPECT_TRUE(entry->isVolatile);
    ASSERT_TRUE(entry->source);
    EXPECT_EQ(*entry->source,
        (LogEventSource{QString("-[Radio up]"), 42, QString("WiFiKit"), QString("Radio.m")}));
}

TEST(LogEventParse, LinesThatAreNotEntriesGiveNothing)
{
    // The groups are: no object at all, text before or after the object, a required field missing
    // or of the wrong type, a timestamp with the wrong pattern or an impossible day, and bad JSON
    // in an otherwise acceptable line. The array case shows that an entry wrapped in brackets is
    // not unpacked.
    const std::string cases[] = {
        "",
        "   \r\n",
        "[]",
        R"([{"messageType":"Info","timestamp":"2026-01-02 03:04:05.000006Z"}])",
        "null",
        "plain words",
        "{ not json",
        R"({"messageType":"Info","timestamp":"2026-01-02 03:04:05.000006Z")", // unclosed
        R"({"messageType":"Info","timestamp":"2026-01-02 03:04:05.000006Z"} trailing)",
        R"({"messageType":"Info","timestamp":"2026-01-02 03:04:05.000006Z"}{})",
        R"({"timestamp":"2026-01-02 03:04:05.000006Z"})", // no messageType
        R"({"messageType":3,"timestamp":"2026-01-02 03:04:05.000006Z"})", // not a string
        R"({"messageType":null,"timestamp":"2026-01-02 03:04:05.000006Z"})",
        R"({"messageType":"Info"})", // no timestamp
        R"({"messageType":"Info","timestamp":1766048102})", // not a string
        R"({"messageType":"Info","timestamp":"2026-01-02T03:04:05.000006Z"})", // wrong pattern
        R"({"messageType":"Info","timestamp":"2026-02-30 03:04:05.000006Z"})", // no such day
        // Invalid JSON inside a value the entry does not keep still spoils the line.
        withField("formatString", R"("bad \q escape")"),
        withField("backtrace", R"({"frames":[1,,2]})"),
        withField("eventType", "01"),
        withField("userID", "-"),
        withField("flag", "tru"),
        withField("traceID", R"({"a":})"),
        withField("processID", "1e"),
    };
    for (const std::string &line : cases)
        EXPECT_FALSE(LogEvent::fromNdjsonLine(line)) << line;
}

TEST(LogEventParse, BlanksAndCarriageReturnAroundTheObjectAreIgnored)
{
    const auto bare = LogEvent::fromNdjsonLine(minimalLine);
    ASSERT_TRUE(bare);
    // A no-break space and a line separator are not whitespace in JSON, so they must be stripped
    // before the text reaches the JSON parser.
    const std::string wrapped[] = {
        "  \t" + std::string(minimalLine) + "  ",
        std::string(minimalLine) + "\r",
        std::string(minimalLine) + "\r\n",
        "\u00a0" + std::string(minimalLine) + "\u2028",
    };
    for (const std::string &line : wrapped) {
        const auto entry = LogEvent::fromNdjsonLine(line);
        ASSERT_TRUE(entry) << line;
        // Comparing whole entries shows that the blanks leave no trace in any compared field, the
        // id included.
        EXPECT_EQ(*entry, *bare);
    }
}

TEST(LogEventParse, WrongTypesReadAsMissing)
{
    struct Case {
        const char *key;
        const char *json;
    };
    // Nothing is converted between types: the string "42" is no number, and neither 1 nor "true"
    // is a boolean. A field of the wrong type ends up like an absent one, and the entry itself
    // survives.
    const Case cases[] = {
        {"eventMessage", "12"},
        {"subsystem", "null"},
        {"category", "[\"a\"]"},
        {"processImagePath", "{}"},
        {"senderImagePath", "true"},
        {"processID", "\"42\""},
        {"threadID", "\"0x1f\""},
        {"activityIdentifier", "null"},
        {"volatile", "1"},
        {"volatile", "\"true\""},
        {"source", "\"Radio.m:12\""},
        {"source", "[]"},
    };
    for (const Case &c : cases) {
        const auto entry = LogEvent::fromNdjsonLine(withField(c.key, c.json));
        ASSERT_TRUE(entry) << c.key << " " << c.json;
        // The checks are the same for each case, because the other optional fields are absent from
        // the line and must be empty as well.
        EXPECT_TRUE(entry->eventMessage.isEmpty());
        EXPECT_TRUE(entry->subsystem.isEmpty());
        EXPECT_TRUE(entry->category.isEmpty());
        EXPECT_TRUE(entry->processImagePath.isEmpty());
        EXPECT_TRUE(entry->senderImagePath.isEmpty());
        EXPECT_FALSE(entry->processID);
        EXPECT_FALSE(entry->threadID);
        EXPECT_FALSE(entry->activityIdentifier);
        EXPECT_FALSE(entry->isVolatile);
        EXPECT_FALSE(entry->source);
    }
}

TEST(LogEventParse, IdentifierNumbersAreWholeSigned64BitNumbersOnly)
{
    struct Case {
        const char *json;
        std::optional<qint64> expected;
    };
    // What counts is the value and not the notation: 4.0 and 1e3 are whole and accepted, 4.5 is
    // not. The limits are exact, so 9223372036854775807 passes and the next number is refused
    // instead of wrapping or being rounded. 9.3e18 is whole but lies above the limit of about
    // 9.22e18.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"4.0", 4},
        {"1e3", 1000},
        {"4.5", std::nullopt},
        {"\"42\"", std::nullopt},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"123456789012345678901234567890", std::nullopt},
        {"9.3e18", std::nullopt},
        {"1e400", std::nullopt},
        {"-0.0", 0},
    };
    for (const Case &c : cases) {
        for (const char *key : {"processID", "threadID", "activityIdentifier"}) {
            const auto entry = LogEvent::fromNdjsonLine(withField(key, c.json));
            ASSERT_TRUE(entry) << key << " " << c.json;
            // The key is wrapped in a string_view because comparing two char pointers would
            // compare addresses and not the text.
            const auto &field = std::string_view(key) == "processID" ? entry->processID
                : std::string_view(key) == "threadID"                ? entry->threadID
                                                                     : entry->activityIdentifier;
            EXPECT_EQ(field, c.expected) << key << " " << c.json;
        }
    }
}

TEST(LogEventParse, SourceRecordKeepsOnlyFieldsOfTheirType)
{
    const auto empty = LogEvent::fromNdjsonLine(withField("source", "{}"));
    ASSERT_TRUE(empty);
    // An empty object still gives a source record, with all of its fields unset. That differs from
    // a source that is missing or of the wrong type, where the optional itself is empty.
    EXPECT_EQ(empty->source, LogEventSource{});

    const auto mixed = LogEvent::fromNdjsonLine(
        withField("source", R"({"symbol":7,"line":"12","image":"Kit","file":null,"extra":[1]})"));
    ASSERT_TRUE(mixed);
    // A wrong type inside the record drops only that field: the line "12" is a string and goes,
    // while the image stays. Unknown keys are skipped.
    EXPECT_EQ(
        mixed->source, (LogEventSource{std::nullopt, std::nullopt, QString("Kit"), std::nullopt}));
}

TEST(LogEventParse, IdJoinsTraceAndMachTextsAsWritten)
{
    struct Case {
        const char *fields;
        const char *id;
    };
    // Both parts are the JSON text as written: 1.50 keeps its last zero, the array keeps its inner
    // blank, and numbers of any length keep all their digits. Strings lose their quotes. A written
    // null gives the word null, whereas a missing machTimestamp leaves nothing after the hyphen.
    const Case cases[] = {
        {R"("traceID":7)", "7-"},
        {R"("traceID":7,"machTimestamp":99)", "7-99"},
        {R"("traceID":"abc","machTimestamp":"x")", "abc-x"},
        {R"("traceID":null,"machTimestamp":5)", "null-5"},
        {R"("traceID":true,"machTimestamp":false)", "true-false"},
        {R"("traceID":18446744073709551615,"machTimestamp":340282366920938463463374607431768211456)",
            "18446744073709551615-340282366920938463463374607431768211456"},
        {R"("traceID":1.50,"machTimestamp":[1, 2])", "1.50-[1, 2]"},
    };
    for (const Case &c : cases) {
        const std::string line
            = R"({"messageType":"Info","timestamp":"2026-01-02 03:04:05.000006Z",)"
            + std::string(c.fields) + "}";
        const auto entry = LogEvent::fromNdjsonLine(line);
        ASSERT_TRUE(entry) << line;
        EXPECT_EQ(entry->id, c.id);
    }
}

TEST(LogEventParse, MissingTraceGetsAFreshUuidEveryTime)
{
    // Neither traceID nor machTimestamp is given, so the id is a generated UUID followed by a bare
    // hyphen.
    const std::string line = R"({"messageType":"Info","timestamp":"2026-01-02 03:04:05.000006Z"})";
    const auto first = LogEvent::fromNdjsonLine(line);
    const auto second = LogEvent::fromNdjsonLine(line);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    // Takes off the joining hyphen, so that what remains is the UUID: 36 characters with its own
    // hyphens, in upper case and without braces.
    const QString trace = first->id.chopped(1);
    EXPECT_TRUE(first->id.endsWith(u'-'));
    EXPECT_EQ(trace.size(), 36);
    EXPECT_EQ(trace, trace.toUpper());
    EXPECT_FALSE(QUuid::fromString(trace).isNull());
}

TEST(LogEventParse, DuplicateKeysKeepTheLastValue)
{
    // The second subsystem stands after another key, so the last value must win even when the
    // duplicates are not neighbours.
    const auto entry = LogEvent::fromNdjsonLine(
        R"({"messageType":"Info","subsystem":"a","timestamp":"2026-01-02 03:04:05.000006Z","subsystem":"b"})");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->subsystem, "b");
}

TEST(LogEventParse, EscapedKeysAndUnicodeTextAreDecoded)
{
    const auto entry = LogEvent::fromNdjsonLine(
        R"({"message\u0054ype":"Info","timestamp":"2026-01-02 03:04:05.000006Z","eventMessage":"caf\u00e9 \ud83d\ude00 señor"})");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->messageType, "Info");
    EXPECT_EQ(entry->eventMessage, QString::fromUtf8("café 😀 señor"));
}

TEST(LogEventParse, HostileInputNeverCrashes)
{
    // A one-megabyte message is kept whole.
    const std::string message(1 << 20, 'x');
    const auto big = LogEvent::fromNdjsonLine(withField("eventMessage", "\"" + message + "\""));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->eventMessage.size(), qsizetype(message.size()));
    // The line after a giant one still parses normally.
    EXPECT_TRUE(LogEvent::fromNdjsonLine(minimalLine));

    // Every proper prefix of a valid line is invalid JSON, so none of them may yield an entry.
    const std::string full(fullLine);
    // The view ends at the closing brace. With blanks after it, the longest prefixes would already
    // be complete objects and would rightly parse.
    const std::string_view trimmedFull = std::string_view(full).substr(0, full.rfind('}') + 1);
    for (std::size_t length = 0; length < trimmedFull.size(); ++length)
        EXPECT_FALSE(LogEvent::fromNdjsonLine(trimmedFull.substr(0, length))) << length;

    // Nesting 100000 deep must be refused even when each bracket is closed, so depth cannot
    // exhaust the stack. Bytes that are not UTF-8 reject the line although they sit in a field the
    // entry does not keep.
    const std::string hostile[] = {
        withField("deep", std::string(100000, '[') + std::string(100000, ']')),
        withField("deep", std::string(100000, '[')),
        std::string(R"({"messageType":"Info","timestamp":"2026-01-02 03:04:05.000006Z","x":")")
            + "\xff\xfe\"}", // not UTF-8
        std::string("{\"messageType\":\"In\0fo\"}", 22),
        "{\"eventMessage\":\"\\ud800\"}",
        "{" + std::string(1 << 16, ' '),
        std::string(1 << 16, '{'),
    };
    // Only the start of the line is printed, since some of these are over 100000 characters long.
    for (const std::string &line : hostile)
        EXPECT_FALSE(LogEvent::fromNdjsonLine(line)) << line.substr(0, 120);
}

TEST(LogEventParse, ConvenienceOverloadsAgree)
{
    // The three overloads take bytes, UTF-16 text and a string view, and must give equal entries
    // in each compared field.
    const auto fromBytes = LogEvent::fromNdjsonLine(QByteArrayView(minimalLine));
    const auto fromText = LogEvent::fromNdjsonLine(QString::fromUtf8(minimalLine));
    const auto fromView = LogEvent::fromNdjsonLine(minimalLine);
    ASSERT_TRUE(fromBytes && fromText && fromView);
    EXPECT_EQ(*fromBytes, *fromView);
    EXPECT_EQ(*fromText, *fromView);
}

TEST(LogEventParse, ThreadsParseIndependently)
{
    // Each thread keeps its own parser and buffer; interleaved lines of very different sizes
    // must not leak into one another.
    std::vector<std::string> lines;
    // Lengths jump about between 1 and 3000, for example 1 for i = 0 and 1920 for i = 1, so a
    // short line often follows a long one and leftovers in a reused buffer would show as a wrong
    // length.
    for (int i = 0; i < 400; ++i)
        lines.push_back(withField("eventMessage",
            "\"" + std::string(std::size_t(1 + (i * 7919) % 3000), char('a' + i % 26)) + "\""));
    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run;
        // the shared lines are only read.
        threads.emplace_back([&, t] {
            // Each thread takes 400 steps. As 31 and 400 have no common factor, these visit 100
            // different lines four times each, in scattered order.
            for (std::size_t i = std::size_t(t); i < lines.size() * 4; i += 4) {
                const std::string &line = lines[(i * 31) % lines.size()];
                const auto entry = LogEvent::fromNdjsonLine(line);
                // Subtracting the same line with an empty message leaves the message length. The
                // letters are ASCII, so bytes and UTF-16 units agree.
                const std::size_t length = line.size() - withField("eventMessage", "\"\"").size();
                if (!entry || entry->eventMessage.size() != qsizetype(length))
                    ++mismatches;
            }
        });
    }
    // All threads must have finished before the counter is read, or late mismatches would be
    // missed.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}
