/*
 * Runs the log tool with faulty and sound command lines and checks what comes back in the
 * ToolResult. A table pairs faulty argument lists with the start of the error text they must give,
 * and one loop puts every row through the same four checks. The second test passes one query in
 * two option orders and compares the output byte for byte.
 */
#include "tools/ToolRun.h"

#include <gtest/gtest.h>

using namespace tooltest;

namespace {

// Usage errors exit 64 with one "log: ..." line and nothing on standard output. Every option
// value is the next argument, taken as data even when it starts with "-".
TEST(LogArguments, UsageErrorsExit64WithOneLine)
{
    const QString archive = fixture("basic.logarchive");
    struct Case {
        QStringList args;
        const char *message;
    };
    // A value counts as missing when the option is the last argument; otherwise the next argument
    // is consumed. So "--style --info" complains about a style named --info, and "--predicate
    // --archive" about a predicate. --level is known to stream but not to show, and --archive the
    // other way round.
    const Case cases[] = {
        {{}, "log: missing subcommand"},
        {{"watch"}, "log: unknown subcommand: watch"},
        {{"show", "--archive", archive, "--verbose"}, "log: unknown option for show: --verbose"},
        {{"show", "--archive"}, "log: missing value for --archive"},
        {{"show", "--archive", archive, "--style", "json"}, "log: unsupported style: json"},
        {{"show", "--archive", archive, "--style", "--info"}, "log: unsupported style: --info"},
        {{"show", "--archive", archive, "--level", "info"},
            "log: unknown option for show: --level"},
        {{"stream", "--level", "warning"}, "log: invalid level: warning"},
        {{"stream", "--level"}, "log: missing value for --level"},
        {{"stream", "--archive", archive}, "log: unknown option for stream: --archive"},
        {{"show", "--archive", archive, "--last", "5s"}, "log: invalid --last duration: 5s"},
        {{"show", "--archive", archive, "--last", "0m"}, "log: invalid --last duration: 0m"},
        {{"show", "--archive", archive, "--start", "2025-02-30 10:00:00"},
            "log: invalid --start time: 2025-02-30 10:00:00"},
        {{"show", "--archive", archive, "--end", "10:00"}, "log: invalid --end time: 10:00"},
        {{"show", "--archive", archive, "--predicate", "-x"}, "log: invalid predicate: "},
        {{"show", "--archive", archive, "--predicate", "process =="}, "log: invalid predicate: "},
        {{"show", "--archive", archive, "--predicate", "--archive"}, "log: invalid predicate: "},
        {{"stream", "--predicate", "eventMessage CONTAINS"}, "log: invalid predicate: "},
        {{"collect"}, "log: collect needs --output PATH"},
    };
    for (const Case &c : cases) {
        const ToolResult r = runLog(c.args);
        EXPECT_EQ(r.exitCode, 64) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // The predicate rows stop after the colon, so the wording of the explanation that follows
        // is left open.
        EXPECT_TRUE(r.errText().startsWith(QLatin1String(c.message)))
            << c.args.join(' ').toStdString() << " -> " << r.errText().toStdString();
        // The text is expected without its closing newline, so one line counts 0.
        EXPECT_EQ(r.errText().count('\n'), 0) << r.errText().toStdString();
    }
}

// Options may come in any order, and an empty predicate-looking value is still a value.
TEST(LogArguments, OptionsInAnyOrder)
{
    const QString archive = fixture("basic.logarchive");
    const ToolResult a = runLog({"show", "--predicate", "process == \"beta\"", "--style", "ndjson",
        "--archive", archive, "--debug"});
    // Leaving out --style here also shows that ndjson is the default, since the output must equal
    // that of a.
    const ToolResult b
        = runLog({"show", "--debug", "--archive", archive, "--predicate", "process == \"beta\""});
    ASSERT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.out, b.out);
    // ID 4 is a debug entry and is listed because both calls pass --debug.
    EXPECT_EQ(a.traceIDs(), (QStringList{"0000000000000003", "0000000000000004"}));
}

} // namespace
