#include "sources/ChildProcess.h"

#include "support/FakeChild.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The parent-death signal is tied to the thread that started the child: when that thread ends
// without the QProcess ever stopping the child (as when the application dies), the kernel kills
// the child, even one that ignores SIGTERM.
TEST(ChildProcess, ChildDiesWithTheThreadThatStartedIt)
{
    QTemporaryDir folder;
    const QString record = folder.filePath("record");
    FakeChild::install(FakeChild::Script().ignoreTerm().hang(), record);
    std::thread starter([&] {
        // Deliberately never destroyed: its destructor would kill the child itself.
        auto *process = new QProcess;
        prepareChildProcess(*process);
        process->start(FakeChild::program(), {});
        process->waitForStarted(-1);
        (void)QTest::qWaitFor([&] { return FakeChild::readRecord(record).has_value(); }, 20000);
    });
    starter.join();
    ASSERT_TRUE(FakeChild::readRecord(record).has_value());
    const qint64 pid = FakeChild::readRecord(record)->pid;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FakeChild::processIsAlive(pid); }, 20000));
}

TEST(ChildProcess, ErrorTextKeepsItsNewestPartWhenLong)
{
    QByteArray buffer;
    appendErrorBytes(buffer, QByteArray(maxErrorBytes, 'a'));
    appendErrorBytes(buffer, "log: the reason");
    EXPECT_EQ(buffer.size(), maxErrorBytes);
    EXPECT_TRUE(buffer.endsWith("log: the reason"));
}

} // namespace
