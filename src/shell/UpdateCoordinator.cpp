/*
 * Ties the updater to the status footer through one stored setting, the deferred version. The
 * updater reports a choice to the recorder, which queues it to the coordinator's thread; there
 * recordUpdateChoice stores or removes the version, and refreshFooter picks new advice from what
 * is stored. Reading the deferred version can also erase it, so a footer refresh may write to the
 * defaults.
 */
#include "shell/UpdateCoordinator.h"

#include "shell/DefaultsAccess.h"
#include "shell/StatusFooterMessages.h"
#include "shell/UpdateFeed.h"

#include <QAction>
#include <QRandomGenerator>
#include <QThread>

void UpdateChoiceRecorder::updaterDidMakeChoice(
    Updater &updater, int choice, const QString &displayVersion)
{
    // The flag and the version are copied now because the queued call runs later, when the setting
    // may have changed and the references may no longer be valid.
    const bool automatic = updater.automaticallyDownloadsUpdates();
    const QString version = displayVersion;
    QPointer<UpdateCoordinator> target = coordinator;
    if (!target)
        return;
    // Queued even when the caller is already on the coordinator's thread, so there the defaults
    // and the footer change only after this callback has returned.
    QMetaObject::invokeMethod(
        target.data(),
        [target, choice, version, automatic] {
            if (target)
                target->recordUpdateChoice(choice, version, automatic);
        },
        Qt::QueuedConnection);
}

UpdateCoordinator::UpdateCoordinator(Services services, QObject *parent)
    : QObject(parent)
    , services(std::move(services))
{
    Q_ASSERT(this->services.defaults && this->services.footer && this->services.makeUpdater);
}

UpdateCoordinator::~UpdateCoordinator() = default;

namespace {
QPointer<UpdateCoordinator> &applicationCoordinator()
{
    // A guarded pointer turns null by itself when the coordinator is destroyed, so application()
    // then gives null without a call to setApplication.
    static QPointer<UpdateCoordinator> coordinator;
    return coordinator;
}
} // namespace

UpdateCoordinator *UpdateCoordinator::application()
{
    return applicationCoordinator().data();
}

void UpdateCoordinator::setApplication(UpdateCoordinator *coordinator)
{
    applicationCoordinator() = coordinator;
}

void UpdateCoordinator::startUpdater()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (updater)
        return;
    // The member is set before start(), so that a checkForUpdates call reached from inside start()
    // already finds the updater.
    updater = services.makeUpdater(recorder);
    updater->start();
    refreshFooter();
}

void UpdateCoordinator::checkForUpdates()
{
    if (updater)
        updater->checkForUpdates();
}

void UpdateCoordinator::recordUpdateChoice(
    int choice, const QString &version, bool automaticDownloads)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // A choice that does not defer clears the key, so installing or skipping 1.3 also drops an
    // earlier deferral of 1.2.
    if (const auto deferred = versionToDefer(choice, version, automaticDownloads))
        services.defaults->setString(deferredVersionKey, *deferred);
    else
        services.defaults->remove(deferredVersionKey);
    refreshFooter();
}

std::optional<QString> UpdateCoordinator::versionToDefer(
    int choice, const QString &version, bool automaticDownloads)
{
    if (choice != int(UpdateChoice::dismiss) || automaticDownloads)
        return std::nullopt;
    const QString trimmed = version.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> UpdateCoordinator::deferredUpdateVersion()
{
    const auto stored = services.defaults->string(deferredVersionKey);
    if (!stored)
        return std::nullopt;
    const QString trimmed = stored->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // With the running version unknown there is nothing to compare, so the stored version stands.
    const auto current = services.currentShortVersion;
    if (!current)
        return trimmed;
    // Once the running version has caught up with the deferred one, or gone past it, the notice
    // would offer an update that is already installed (or older).
    const bool installed = trimmed == *current
        || (strictVersion(trimmed) && strictVersion(*current)
            && !isNewerVersion(trimmed, *current));
    // Deferred 1.2 counts as installed when 1.2.0 runs, since trailing zeros are ignored; deferred
    // 1.3 does not when 1.2 runs. A text such as 1.3-beta is no strict version and counts as
    // installed only when the running version is the identical text.
    if (installed) {
        services.defaults->remove(deferredVersionKey);
        return std::nullopt;
    }
    return trimmed;
}

void UpdateCoordinator::refreshFooter()
{
    const auto deferred = deferredUpdateVersion();
    // Before startUpdater there is no updater to ask, and automatic downloads count as off.
    const bool automatic = updater && updater->automaticallyDownloadsUpdates();
    QRandomGenerator &random = services.random ? *services.random : *QRandomGenerator::system();
    const double roll = services.roll ? services.roll() : random.generateDouble();
    services.footer->setCurrent(StatusFooterAdvice::choose(deferred, automatic, roll, random));
}

QAction *UpdateCommands::makeCheckForUpdatesAction(UpdateCoordinator &coordinator, QObject *parent)
{
    auto *action = new QAction(checkForUpdatesTitle, parent);
    action->setMenuRole(QAction::ApplicationSpecificRole);
    // The action belongs to parent and may outlive the coordinator; triggering it then does
    // nothing.
    QPointer<UpdateCoordinator> target(&coordinator);
    QObject::connect(action, &QAction::triggered, action, [target] {
        if (target)
            target->checkForUpdates();
    });
    return action;
}
