/*
 * Tests the order in which a program path is chosen: a non-empty environment variable first, then
 * the platform's program if it can run, then the bundled name inside the application folder. The
 * fixture clears the test variable before and after each test, because the environment belongs to
 * the whole process and a leftover value would decide the next test. Real files with chosen
 * permissions stand for the platform's program.
 */
#include "sources/ToolPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ToolPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        qunsetenv("QUILLMERE_TEST_TOOL");
    }
    void TearDown() override { qunsetenv("QUILLMERE_TEST_TOOL"); }

    QString makeFile(const QString &name, bool executable)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // The permissions are set as a whole, so the execute bit is there only when the caller
        // asks for it.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(ToolPathsTest, EnvironmentOverridesEverything)
{
    const QString platform = makeFile("log", true);
    qputenv("QUILLMERE_TEST_TOOL", "/opt/other/log");
    EXPECT_EQ(ToolPaths::locate("QUILLMERE_TEST_TOOL", platform, "quillmere-log", "/app"),
        "/opt/other/log");
}

TEST_F(ToolPathsTest, EmptyEnvironmentValueIsIgnored)
{
    qputenv("QUILLMERE_TEST_TOOL", "");
    EXPECT_EQ(ToolPaths::locate(
                  "QUILLMERE_TEST_TOOL", folder.filePath("absent"), "quillmere-log", "/app"),
        "/app/quillmere-log");
}

TEST_F(ToolPathsTest, PlatformProgramIsUsedOnlyWhenItCanRun)
{
    const QString runnable = makeFile("log", true);
    const QString notRunnable = makeFile("xcrun", false);
    EXPECT_EQ(
        ToolPaths::locate("QUILLMERE_TEST_TOOL", runnable, "quillmere-log", "/app"), runnable);
    EXPECT_EQ(ToolPaths::locate("QUILLMERE_TEST_TOOL", notRunnable, "quillmere-xcrun", "/app"),
        "/app/quillmere-xcrun");
    // A folder normally carries the execute bit too, so testing that bit alone would accept it.
    EXPECT_EQ(ToolPaths::locate("QUILLMERE_TEST_TOOL", folder.path(), "quillmere-log", "/app"),
        "/app/quillmere-log")
        << "a folder is not a program";
}

TEST_F(ToolPathsTest, RealToolsReadTheirVariables)
{
    qputenv(ToolPaths::logToolVariable, "/x/log-tool");
    qputenv(ToolPaths::simulatorRunnerVariable, "/x/runner");
    EXPECT_EQ(ToolPaths::logTool(), "/x/log-tool");
    EXPECT_EQ(ToolPaths::simulatorRunner(), "/x/runner");
    // TearDown clears only the test variable, so the real ones have to be cleared here.
    qunsetenv(ToolPaths::logToolVariable);
    qunsetenv(ToolPaths::simulatorRunnerVariable);
}

} // namespace
