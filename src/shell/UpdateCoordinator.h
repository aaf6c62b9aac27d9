#pragma once

#include "shell/Updater.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DefaultsAccess;
class QAction;
class QRandomGenerator;
class StatusFooterMessages;
class UpdateCoordinator;

// The updater's delegate: passes the user's choice, with the version and the automatic-download
// flag read at once, to the coordinator on the main thread. Safe to call on any thread.
class UpdateChoiceRecorder final : public UpdaterDelegate {
public:
    explicit UpdateChoiceRecorder(UpdateCoordinator *coordinator)
        : coordinator(coordinator)
    {
    }
    void updaterDidMakeChoice(Updater &updater, int choice, const QString &displayVersion) override;

private:
    QPointer<UpdateCoordinator> coordinator;
};

// Owns the updater, keeps the version whose update the user put off, and from it chooses the
// status footer's advice. Main thread only.
class UpdateCoordinator final : public QObject {
    Q_OBJECT
public:
    static inline const QString deferredVersionKey
        = QStringLiteral("quillmere.deferredUpdateShortVersion");

    using UpdaterFactory = std::function<std::unique_ptr<Updater>(UpdaterDelegate &)>;

    struct Services {
        DefaultsAccess *defaults = nullptr;
        // The running version; none when it is unknown.
        std::optional<QString> currentShortVersion;
        UpdaterFactory makeUpdater;
        StatusFooterMessages *footer = nullptr;
        // Draws the footer's tip, and its roll unless `roll` is given; the system's generator
        // when none is given.
        QRandomGenerator *random = nullptr;
        std::function<double()> roll;
    };

    explicit UpdateCoordinator(Services services, QObject *parent = nullptr);
    ~UpdateCoordinator() override;

    // Creates and starts the updater once per coordinator, then refreshes the footer.
    void startUpdater();
    // Does nothing before `startUpdater`.
    void checkForUpdates();
    void recordUpdateChoice(int choice, const QString &version, bool automaticDownloads);

    // Only a dismissal without automatic downloads defers, and only a version that is not
    // blank once trimmed.
    static std::optional<QString> versionToDefer(
        int choice, const QString &version, bool automaticDownloads);
    // The stored deferred version, trimmed; a version that is not newer than the running one
    // is removed from the defaults and gives nothing.
    std::optional<QString> deferredUpdateVersion();
    std::optional<QString> currentShortVersion() const { return services.currentShortVersion; }

    Updater *updaterController() const { return updater.get(); }

    // The coordinator the running application uses, for what asks for updates without being
    // handed one (the footer's update notice, the About pane); none before it is set or once it
    // is gone.
    static UpdateCoordinator *application();
    static void setApplication(UpdateCoordinator *coordinator);
    UpdateChoiceRecorder &updateChoiceRecorder() { return recorder; }

private:
    void refreshFooter();

    Services services;
    std::unique_ptr<Updater> updater;
    UpdateChoiceRecorder recorder{this};
};

// The "Check for Updates…" menu item: always enabled, no shortcut.
namespace UpdateCommands {
inline const QString checkForUpdatesTitle = QStringLiteral("Check for Updates…");
QAction *makeCheckForUpdatesAction(UpdateCoordinator &coordinator, QObject *parent);
} // namespace UpdateCommands
