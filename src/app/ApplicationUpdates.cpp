/*
 * Wires the update coordinator to its services on the first call and returns that same object on
 * later ones.
 */
#include "app/ApplicationUpdates.h"

#include "app/DialogUpdateUserInterface.h"
#include "shell/DefaultsAccess.h"
#include "shell/FeedUpdater.h"
#include "shell/StatusFooterMessages.h"
#include "shell/UpdateCoordinator.h"
#include "shell/UpdateFeedFetcher.h"

#include "AppInfo.h"

UpdateCoordinator &applicationUpdateCoordinator()
{
    // The fetcher and the coordinator are never deleted, so no destructor of theirs runs at exit.
    static auto *fetcher = new StandardUpdateFeedFetcher;
    static DialogUpdateUserInterface dialogs;
    static auto *instance = new UpdateCoordinator(UpdateCoordinator::Services{
        &DefaultsAccess::standard(),
        QString::fromUtf8(AppInfo::shortVersion),
        [](UpdaterDelegate &delegate) -> std::unique_ptr<Updater> {
            // The factory needs no captures: it reaches the fetcher and the dialogs as function
            // statics, which still exist when the coordinator calls it after this function has
            // returned.
            return std::make_unique<FeedUpdater>(DefaultsAccess::standard(),
                QString::fromUtf8(AppInfo::shortVersion), &delegate, *fetcher, dialogs);
        },
        &StatusFooterMessages::shared(),
        nullptr,
        {},
    });
    return *instance;
}
