#pragma once

#include "shell/Updater.h"

#include <QObject>
#include <QString>

#include <atomic>

class DefaultsAccess;
class UpdateFeedFetcher;
class UpdateUserInterface;
struct UpdateFeedEntry;

// An updater that reads the update feed named in the defaults. Without a feed there is nothing
// to check: the user is told that updates come with the system's packages.
//
// At start it looks at the feed quietly and speaks only when a newer version is there that the
// user has not skipped; a check the user asks for always answers, and offers a skipped version
// again. With automatic downloads on, a newer version found at start is handed to the desktop
// to download without asking.
class FeedUpdater final : public QObject, public Updater {
    Q_OBJECT
public:
    static inline const QString feedKey = QStringLiteral("quillmere.updateFeedURL");
    static inline const QString automaticDownloadsKey
        = QStringLiteral("quillmere.automaticallyDownloadsUpdates");
    static inline const QString skippedVersionKey
        = QStringLiteral("quillmere.skippedUpdateVersion");

    static inline const QString noFeedText
        = QStringLiteral("Updates for Quillmere come with your system's packages.");
    static inline const QString noFeedDetail
        = QStringLiteral("Use your system's package manager to get a newer version.");
    static inline const QString failedText
        = QStringLiteral("Quillmere couldn't check for updates.");

    FeedUpdater(DefaultsAccess &defaults, QString currentVersion, UpdaterDelegate *delegate,
        UpdateFeedFetcher &fetcher, UpdateUserInterface &userInterface, QObject *parent = nullptr);

    void start() override;
    void checkForUpdates() override;
    bool automaticallyDownloadsUpdates() const override { return automatic.load(); }

    static QString upToDateText(const QString &version);

private:
    void check(bool userInitiated);
    void offer(const UpdateFeedEntry &entry, bool userInitiated);
    void install(const UpdateFeedEntry &entry);
    void report(UpdateChoice choice, const QString &version);

    DefaultsAccess &defaults;
    QString currentVersion;
    UpdaterDelegate *delegate;
    UpdateFeedFetcher &fetcher;
    UpdateUserInterface &userInterface;
    std::atomic<bool> automatic;
    bool checking = false;
    // Set when the user asks while a quiet check is still under way: its answer is then theirs.
    bool answerUser = false;
};
