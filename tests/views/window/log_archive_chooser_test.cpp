/*
 * Checks which paths the log archive panel takes and what it reports once the user has acted. The
 * path rule is tested first on plain strings, then through a real panel over a temporary folder,
 * and last through the blocking call that runs the panel modally and returns the choice.
 */
#include "views/window/LogArchiveChooser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(LogArchiveChooser, AcceptsOnlyPathsNamedAsLogArchives)
{
    struct Case {
        const char *path;
        std::optional<QString> accepted;
    };
    // Only the last path component counts. Its suffix matches in any letter case and needs a name
    // before it, so a bare ".logarchive" is refused. A trailing slash is dropped from the result,
    // while the letter case is kept as given.
    const Case cases[] = {
        {"/var/log/boot.logarchive", QStringLiteral("/var/log/boot.logarchive")},
        {"/var/log/Boot.LogArchive", QStringLiteral("/var/log/Boot.LogArchive")},
        // A folder as the panel may give it.
        {"/var/log/boot.logarchive/", QStringLiteral("/var/log/boot.logarchive")},
        {"relative/x.LOGARCHIVE", QStringLiteral("relative/x.LOGARCHIVE")},
        {"/var/log/boot.logarchive.json", std::nullopt},
        {"/var/log/boot.json", std::nullopt},
        {"/var/log/logarchive", std::nullopt},
        {"/var/log/.logarchive", std::nullopt},
        {"/var/boot.logarchive/inner", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LogArchiveChooser::acceptedArchive(QString::fromUtf8(c.path)), c.accepted)
            << c.path;
}

// The panel as the user works it: a file or a folder picked and opened, or an archive folder
// double-clicked (entered).
TEST(LogArchiveChooser, GivesAnArchiveFileOrFolderAndNothingElse)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir dir(home.path());
    const QString archiveFile = dir.filePath(QStringLiteral("collected.logarchive"));
    const QString archiveFolder = dir.filePath(QStringLiteral("Device.LOGARCHIVE"));
    const QString otherFile = dir.filePath(QStringLiteral("notes.json"));
    const QString otherFolder = dir.filePath(QStringLiteral("plain"));
    for (const QString &file : {archiveFile, otherFile}) {
        // The file is closed when this object goes out of scope, so its content is on disk before
        // a panel looks at it.
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("{}\n");
    }
    for (const QString &folder : {archiveFolder, otherFolder})
        ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        const char *what;
        // The user's action, run on a panel that is already showing.
        std::function<void(LogArchiveChooser &)> act;
        std::optional<QString> chosen;
        // Tells a panel that closed without a choice from one still waiting: both have no chosen
        // archive.
        bool stillUp;
    };
    // Builds an action that picks a path and presses Open. The path is captured by copy because
    // the action runs later, from the table loop.
    const auto open = [](const QString &path) {
        return [path](LogArchiveChooser &chooser) {
            chooser.selectFile(path);
            chooser.accept();
        };
    };
    const Case cases[] = {
        {"archive file opened", open(archiveFile), archiveFile, false},
        {"archive folder opened", open(archiveFolder), archiveFolder, false},
        {"archive folder entered",
            [&](LogArchiveChooser &chooser) { emit chooser.directoryEntered(archiveFolder); },
            archiveFolder, false},
        {"other file opened", open(otherFile), std::nullopt, false},
        // Browsed into, as any folder: the panel stays up.
        {"other folder opened", open(otherFolder), std::nullopt, true},
        {"cancelled", [](LogArchiveChooser &chooser) { chooser.reject(); }, std::nullopt, false},
    };
    for (const Case &c : cases) {
        // Each case gets a new panel, so a choice made in one cannot show up in the next.
        LogArchiveChooser chooser(nullptr, home.path());
        // The panel is in single-file mode, yet archive folders must be accepted too; the folder
        // cases below check that.
        EXPECT_EQ(chooser.fileMode(), QFileDialog::ExistingFile) << c.what;
        chooser.show();
        c.act(chooser);
        EXPECT_EQ(chooser.chosenArchive(), c.chosen) << c.what;
        EXPECT_EQ(chooser.isVisible(), c.stillUp) << c.what;
    }
}

TEST(LogArchiveChooser, AskRunsThePanelAndGivesTheChosenArchive)
{
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath(QStringLiteral("boot.logarchive"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Queued before the call because ask() blocks: the timer fires inside the panel's own event
    // loop, where the panel is the active modal widget.
    QTimer::singleShot(0, [folder] {
        auto *chooser = qobject_cast<LogArchiveChooser *>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        chooser->selectFile(folder);
        chooser->accept();
    });
    EXPECT_EQ(LogArchiveChooser::ask(), std::optional<QString>(folder));
}

} // namespace
