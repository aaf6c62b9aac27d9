/*
 * Builds a new shared row style whenever the values read from its inputs differ from those behind
 * the current one, then signals the change. The constructor refreshes once, so a style exists as
 * soon as the object does. Later refreshes come from the change signals connected when the
 * coordinator's instance is created.
 */
#include "views/grid/LogRowStyleSource.h"

#include "shell/AppCoordinator.h"
#include "storage/AppSettings.h"
#include "storage/UserDefaults.h"

#include <atomic>

namespace {

// Counting starts at 1, so no style gets generation 0.
quint64 nextGeneration()
{
    static std::atomic<quint64> generation{0};
    return ++generation;
}

} // namespace

LogRowStyleSource::LogRowStyleSource(Inputs inputs, QObject *parent)
    : QObject(parent)
    , inputs(std::move(inputs))
{
    refresh();
}

LogRowStyleSource &LogRowStyleSource::of(AppCoordinator &coordinator, AppSettings &settings)
{
    static const char *const name = "LogRowStyleSource";
    // The coordinator's direct children act as the registry: a later call finds the object by
    // name, and its `settings` argument is then unused.
    if (auto *existing = coordinator.findChild<LogRowStyleSource *>(
            QLatin1StringView(name), Qt::FindDirectChildrenOnly))
        return *existing;
    Inputs inputs{
        [&coordinator] { return coordinator.logCellTypographyRevision(); },
        [&settings] { return settings.logTextSize(); },
        [&settings] { return settings.showLogFilepath(); },
        [] { return AppSettings::storedLogCellTypographyPreset(UserDefaults::standard()); },
    };
    auto *source = new LogRowStyleSource(std::move(inputs), &coordinator);
    source->setObjectName(QLatin1StringView(name));
    connect(&coordinator, &AppCoordinator::logCellTypographyRevisionChanged, source,
        &LogRowStyleSource::refresh);
    connect(&settings, &AppSettings::logTextSizeChanged, source, &LogRowStyleSource::refresh);
    connect(&settings, &AppSettings::showLogFilepathChanged, source, &LogRowStyleSource::refresh);
    return *source;
}

void LogRowStyleSource::refresh()
{
    ++reads;
    const LogRowStyleSettings settings{
        inputs.typographyRevision(), inputs.textSize(), inputs.preset(), inputs.showLogFilepath()};
    if (current && current->settings == settings)
        return;
    // Replaced before the signal, so a slot that calls style() gets the new style. Holders of the
    // old pointer keep that style alive.
    current = std::make_shared<const LogRowStyle>(settings, nextGeneration());
    emit styleChanged();
}
