/*
 * Runs one update check at a time, from the feed's location through fetching, parsing and
 * comparing versions to an offer. Quiet and user-requested checks share this path and differ in a
 * flag that decides whether failures and "up to date" are shown. An offer ends in an install, skip
 * or dismiss, which is reported to the delegate if there is one, except that a skipped version
 * found quietly ends without a report.
 */
#include "shell/FeedUpdater.h"

#include "shell/DefaultsAccess.h"
#include "shell/UpdateFeed.h"
#include "shell/UpdateFeedFetcher.h"
#include "shell/UpdateUserInterface.h"

// The defaults, fetcher and user interface are held by reference and must outlive this object. The
// automatic setting is read once here; afterwards only an answer in `offer` changes it.
FeedUpdater::FeedUpdater(DefaultsAccess &defaults, QString currentVersion,
    UpdaterDelegate *delegate, UpdateFeedFetcher &fetcher, UpdateUserInterface &userInterface,
    QObject *parent)
    : QObject(parent)
    , defaults(defaults)
    , currentVersion(std::move(currentVersion))
    , delegate(delegate)
    , fetcher(fetcher)
    , userInterface(userInterface)
    , automatic(defaults.boolean(automaticDownloadsKey))
{
}

QString FeedUpdater::upToDateText(const QString &version)
{
    return QStringLiteral("Quillmere %1 is the newest version available.").arg(version);
}

void FeedUpdater::start()
{
    // A local feed answers at once; its offer must not interrupt the launch that starts us.
    QMetaObject::invokeMethod(this, [this] { check(false); }, Qt::QueuedConnection);
}

void FeedUpdater::checkForUpdates()
{
    check(true);
}

void FeedUpdater::check(bool userInitiated)
{
    if (checking) {
        // The request joins the fetch under way. A quiet request cannot silence one the user made:
        // true || false stays true.
        answerUser = answerUser || userInitiated;
        return;
    }
    // Read on every check, so a changed feed address takes effect without a restart.
    const auto location = updateFeedLocation(defaults.string(feedKey).value_or(QString()));
    if (!location) {
        if (userInitiated)
            userInterface.showNotice(noFeedText, noFeedDetail);
        return;
    }
    // Set before fetching: if the fetcher answered within the call, setting it afterwards would
    // leave it true and block every later check.
    checking = true;
    answerUser = userInitiated;
    fetcher.fetch(*location, this, [this](UpdateFeedFetcher::Result result) {
        // Both flags are reset before anything is shown, so a check requested while a notice or
        // question is open starts a new fetch instead of joining this finished one.
        checking = false;
        const bool toUser = answerUser;
        answerUser = false;
        const auto entry = result
            ? parseUpdateFeed(*result)
            : std::expected<UpdateFeedEntry, UpdateFeedError>(std::unexpected(result.error()));
        if (!entry) {
            if (toUser)
                userInterface.showNotice(failedText, entry.error().message);
            return;
        }
        if (!isNewerVersion(entry->version, currentVersion)) {
            if (toUser)
                userInterface.showNotice(upToDateText(currentVersion), {});
            return;
        }
        offer(*entry, toUser);
    });
}

void FeedUpdater::offer(const UpdateFeedEntry &entry, bool userInitiated)
{
    if (!userInitiated) {
        const auto skipped = defaults.string(skippedVersionKey);
        // Skipping covers older versions too: with 2.1 skipped, 2.1 and 2.0 stay quiet, while 2.2
        // is offered. This comes before the automatic download, so that a skipped version is not
        // downloaded either.
        if (skipped && !isNewerVersion(entry.version, *skipped))
            return;
        if (automatic.load()) {
            install(entry);
            return;
        }
    }

    const UpdateAnswer answer = userInterface.askAboutUpdate(
        {entry.version, currentVersion, entry.url, automatic.load()});
    // The setting is kept whatever the choice, even skip or dismiss, and is written only when it
    // changed.
    if (answer.automaticDownloads != automatic.load()) {
        automatic.store(answer.automaticDownloads);
        defaults.setBoolean(automaticDownloadsKey, answer.automaticDownloads);
    }
    switch (answer.choice) {
    case UpdateChoice::install:
        install(entry);
        return;
    case UpdateChoice::skip:
        defaults.setString(skippedVersionKey, entry.version);
        report(UpdateChoice::skip, entry.version);
        return;
    case UpdateChoice::dismiss:
        report(UpdateChoice::dismiss, entry.version);
        return;
    }
}

void FeedUpdater::install(const UpdateFeedEntry &entry)
{
    if (userInterface.openDownload(entry.url)) {
        report(UpdateChoice::install, entry.version);
        return;
    }
    // Nothing was installed, so the offer stands as if the user had put it off.
    userInterface.showNotice(failedText,
        QStringLiteral("The download at %1 could not be opened.").arg(entry.url.toDisplayString()));
    report(UpdateChoice::dismiss, entry.version);
}

void FeedUpdater::report(UpdateChoice choice, const QString &version)
{
    if (delegate)
        delegate->updaterDidMakeChoice(*this, int(choice), version);
}
