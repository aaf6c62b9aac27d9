/*
 * Checks where the launch message goes and how configuration text is cleaned.
 * LaunchLog::writeDebug takes a journal sender and a fallback writer; the tests pass lambdas that
 * record what they get, so no real journal is needed. The sender's return value picks the route: 0
 * ends the write, while -ENOENT passes one formatted line to the fallback. The Bundle test covers
 * trimming and the abort on a blank required value.
 */
#include "shell/Bundle.h"
#include "shell/LaunchLog.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(LaunchLog, HelloGoesToTheJournalWithItsSubsystemAndCategory)
{
    std::vector<QByteArray> sent;
    std::vector<QByteArray> fallback;
    const bool written = LaunchLog::writeDebug(
        LaunchLog::helloMessage,
        [&](const std::vector<QByteArray> &fields) {
            sent = fields;
            return 0;
        },
        [&](const QByteArray &line) { fallback.push_back(line); });
    EXPECT_TRUE(written);
    EXPECT_EQ(sent,
        (std::vector<QByteArray>{"MESSAGE=Quillmere Hello \xF0\x9F\x91\x8B", "PRIORITY=7",
            "LOG_SUBSYSTEM=co.brindlework.quillmere", "LOG_CATEGORY=app"}));
    EXPECT_TRUE(fallback.empty());
}

TEST(LaunchLog, WithoutAJournalTheLineGoesToStandardError)
{
    std::vector<QByteArray> fallback;
    LaunchLog::writeDebug(
        LaunchLog::helloMessage, [](const std::vector<QByteArray> &) { return -ENOENT; },
        [&](const QByteArray &line) { fallback.push_back(line); });
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(
        fallback[0], "co.brindlework.quillmere[app] debug: Quillmere Hello \xF0\x9F\x91\x8B\n");
}

TEST(LaunchLog, NothingIsWrittenWhenDebugOutputIsOff)
{
    // Filter rules hold for the whole process, so the rule is lifted again before the first
    // assertion; otherwise later tests would run with this category's debug output off.
    QLoggingCategory::setFilterRules(QStringLiteral("co.brindlework.quillmere.app.debug=false"));
    int sends = 0;
    int fallbacks = 0;
    const bool written = LaunchLog::writeDebug(
        LaunchLog::helloMessage,
        [&](const std::vector<QByteArray> &) {
            ++sends;
            // Failing here means a wrongly attempted send would also reach the fallback, so the
            // sum of 0 below rules out both routes.
            return -ENOENT;
        },
        [&](const QByteArray &) { ++fallbacks; });
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(written);
    EXPECT_EQ(sends + fallbacks, 0);
}

TEST(Bundle, ValuesAreTrimmedAndABlankOneStopsTheProgram)
{
    struct Case {
        std::string_view raw;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"  https://x.test \n", QStringLiteral("https://x.test")},
        {"https://quillmere.example", QStringLiteral("https://quillmere.example")},
        {"", std::nullopt},
        {" \t\r\n", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Bundle::trimmedValue(c.raw), c.expected) << c.raw;

    EXPECT_FALSE(Bundle::websiteOrigin().isEmpty());
    EXPECT_EQ(Bundle::websiteOrigin(), Bundle::websiteOrigin().trimmed());

    // The threadsafe style runs the death test in a freshly executed child, so the abort in
    // requiredValue ends that child and not this test run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Bundle::requiredValue(" \n"), testing::KilledBySignal(SIGABRT), "");
}

} // namespace
