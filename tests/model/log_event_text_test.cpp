/*
 * Checks the texts and keys derived from an entry that is already built, and the names of the log
 * levels. Most entries are put together field by field, so that each fallback can be reached
 * alone; the search and copy texts start from a parsed line because they need the raw and the
 * decoded timestamp together. Empty texts count as missing when a label is chosen, yet they stay
 * in the dictionary and in the search text.
 */
#include "model/LogEvent.h"
#include "model/LogLevel.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

LogEvent entryWithSource(std::optional<LogEventSource> source, QString process = {},
    QString subsystem = {}, QString category = {}, QString sender = {})
{
    LogEvent entry;
    entry.source = std::move(source);
    entry.processImagePath = std::move(process);
    entry.subsystem = std::move(subsystem);
    entry.category = std::move(category);
    entry.senderImagePath = std::move(sender);
    return entry;
}

// The record's own order is symbol, line, image, file, so the arguments are rearranged here; the
// symbol stays unset.
LogEventSource source(std::optional<QString> file, std::optional<qint64> line,
    std::optional<QString> image = std::nullopt)
{
    return LogEventSource{std::nullopt, line, std::move(image), std::move(file)};
}

} // namespace

TEST(LogEventText, SourceLabelTakesTheFirstRuleThatApplies)
{
    struct Case {
        LogEvent entry;
        QString label;
    };
    const Case cases[] = {
        {entryWithSource(source("/src/Radio.m", 12, "Kit"), "/bin/p"), "/src/Radio.m:12"},
        {entryWithSource(source("Radio.m", 0, "Kit"), "/bin/p"), "Kit"},
        {entryWithSource(source("", 3, "Kit")), "Kit:3"},
        {entryWithSource(source(std::nullopt, -1, "Kit")), "Kit"},
        {entryWithSource(source("Radio.m", std::nullopt, "")), QStringLiteral("\u2014")},
        {entryWithSource(LogEventSource{}, "/usr/sbin/wifid/"), "wifid"},
        {entryWithSource(std::nullopt, "", "com.example", "link"),
            QStringLiteral("com.example \u2014 link")},
        {entryWithSource(std::nullopt, "", "com.example"), "com.example"},
        {entryWithSource(std::nullopt, "", "", "link", "/usr/lib/libx.so"), "libx.so"},
        {entryWithSource(std::nullopt), QStringLiteral("\u2014")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.entry.sourceLabel(), c.label) << c.label.toStdString();
}

TEST(LogEventText, LastPathComponentFollowsPathRules)
{
    // Trailing slashes are ignored, so "/usr/sbin/wifid//" gives wifid, but a path of slashes
    // alone gives a single slash and not an empty text. Blanks inside a name are kept.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"wifid", "wifid"},
        {"/usr/sbin/wifid", "wifid"},
        {"/usr/sbin/wifid//", "wifid"},
        {"/Applications/Some App.app/Contents/MacOS/Some App", "Some App"},
    };
    for (const auto &[path, component] : cases)
        EXPECT_EQ(lastPathComponent(path), component) << path.toStdString();
    EXPECT_EQ(LogEvent{}.processName(), "");
}

TEST(LogEventText, PredicateDictionaryHoldsOnlyPresentNumbers)
{
    LogEvent entry;
    entry.messageType = "Error";
    entry.eventMessage = "boom";
    entry.threadID = 77;
    QVariantHash keys = entry.predicateDictionary();
    // Seven keys do not depend on an optional number, and the thread ID makes eight; setting the
    // other two numbers later gives ten.
    EXPECT_EQ(keys.size(), 8);
    EXPECT_FALSE(keys.contains("processID"));
    EXPECT_FALSE(keys.contains("activityIdentifier"));
    EXPECT_EQ(keys.value("threadID"), QVariant(qint64(77)));
    // The type is checked separately because QVariant may convert between number types when it
    // compares, and a plain int could pass as equal.
    EXPECT_EQ(keys.value("threadID").typeId(), QMetaType::LongLong);
    EXPECT_EQ(keys.value("volatile"), QVariant(false));
    EXPECT_EQ(keys.value("subsystem").typeId(), QMetaType::QString);
    // An empty text keeps its key, unlike an unset number, so a lookup finds an empty string and
    // not an invalid value.
    EXPECT_EQ(keys.value("subsystem").toString(), "");

    // Zero and negative numbers count as present; only an unset optional leaves its key out.
    entry.processID = 0;
    entry.activityIdentifier = -5;
    keys = entry.predicateDictionary();
    EXPECT_EQ(keys.size(), 10);
    EXPECT_EQ(keys.value("processID"), QVariant(qint64(0)));
}

TEST(LogEventText, SearchTextAndCopyLine)
{
    const auto entry = LogEvent::fromNdjsonLine(
        R"({"messageType":"Error","timestamp":"2026-12-18 09:15:02.123456+0100","eventMessage":"a\tb",)"
        R"("processImagePath":"/usr/sbin/wifid","subsystem":"com.example","category":"link",)"
        R"("processID":311,"traceID":1})");
    ASSERT_TRUE(entry);
    // Empty parts are kept, so blanks double where a part is empty (sender path, thread ID).
    EXPECT_EQ(entry->searchText(TimestampFormat::None),
        " Error wifid a\tb /usr/sbin/wifid  com.example link 311 ");
    // The search text shows the time in UTC, 08:15, while the copied line below keeps the written
    // 09:15 with its offset.
    EXPECT_EQ(entry->searchText(TimestampFormat::Time),
        "08:15:02.123 Error wifid a\tb /usr/sbin/wifid  com.example link 311 ");
    // The message is the last column, so the tab inside it, which is copied unescaped, does not
    // shift the columns before it.
    EXPECT_EQ(entry->copyLineText(),
        "2026-12-18 09:15:02.123456+0100\tError\twifid\tcom.example\tlink\ta\tb");
}

TEST(LogLevelNames, ExactAndLenientConstruction)
{
    EXPECT_EQ(rawValue(LogLevel::Default), "default");
    EXPECT_EQ(logLevelFromRawValue(u"fault"), LogLevel::Fault);
    // Raw values must match exactly, so a capital letter is enough to fail. The lenient form below
    // ignores case and outer whitespace, but "err or" still fails, as a blank inside is not
    // removed.
    EXPECT_EQ(logLevelFromRawValue(u"Fault"), std::nullopt);
    const std::pair<QString, std::optional<LogLevel>> lenient[] = {
        {" ErRoR\n", LogLevel::Error},
        {"DEBUG", LogLevel::Debug},
        {"\tinfo\r\n", LogLevel::Info},
        {"warning", std::nullopt},
        {"", std::nullopt},
        {"err or", std::nullopt},
    };
    for (const auto &[text, level] : lenient)
        EXPECT_EQ(logLevelFromLenient(text), level) << text.toStdString();
    QStringList names;
    for (LogLevel level : allLogLevels)
        names << rawValue(level);
    // The order counts as well as the names: the list runs from debug up to fault, with default
    // between info and error.
    EXPECT_EQ(names, QStringList({"debug", "info", "default", "error", "fault"}));
    QStringList shown;
    for (LogLevel level : allLogLevels)
        shown << logLevelDisplayName(level);
    EXPECT_EQ(shown, QStringList({"Debug", "Info", "Default", "Error", "Fault"}));
}

TEST(LogLevelNames, LevelsAreSetKeys)
{
    // Error is given twice and kept once, which needs hashing and equality to agree for the enum.
    const QSet<LogLevel> levels{LogLevel::Error, LogLevel::Fault, LogLevel::Error};
    EXPECT_EQ(levels.size(), 2);
    EXPECT_TRUE(levels.contains(LogLevel::Fault));
    EXPECT_FALSE(levels.contains(LogLevel::Default));
}
