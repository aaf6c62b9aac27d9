#include "app/LaunchFailureNotice.h"
#include "shell/SingleInstanceGuard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// A user who started the application from the desktop never sees standard error: the reason
// also comes in a message box, and the launch ends once it is dismissed.
TEST(LaunchFailureNotice, AStoreThatCannotBeUsedIsShownAndEndsTheLaunch)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("sessions"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList written;
    QStringList shown;
    LaunchFailureNotice notice;
    notice.writeError = [&](const QString &message) { written.append(message); };
    notice.showMessage = [&](const QString &title, const QString &message) {
        shown.append(title + u'|' + message);
    };

    SingleInstanceGuard unusable(
        SingleInstanceGuard::lockFilePathForStore(dir.filePath("sessions")));
    EXPECT_EQ(claimStoreOrExit(unusable, notice), std::optional(1));
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].contains(dir.filePath("sessions")));
    EXPECT_EQ(shown, QStringList{LaunchFailureNotice::title + u'|' + written[0]});

    // A launch that can go on or hand over tells nobody anything.
    QTemporaryDir storeDir;
    const QString lockPath
        = SingleInstanceGuard::lockFilePathForStore(storeDir.filePath("sessions"));
    SingleInstanceGuard first(lockPath);
    EXPECT_EQ(claimStoreOrExit(first, notice), std::nullopt);
    std::optional<int> second;
    std::atomic<bool> done = false;
    std::unique_ptr<QThread> launch(QThread::create([&] {
        SingleInstanceGuard guard(lockPath);
        second = claimStoreOrExit(guard, notice);
        done = true;
    }));
    launch->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    launch->wait();
    EXPECT_EQ(second, std::optional(0));
    EXPECT_EQ(written.size(), 1);
    EXPECT_EQ(shown.size(), 1);
}

} // namespace
