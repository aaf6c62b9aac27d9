/*
 * Chooses a profiling scenario from the environment and builds the window document for it. Names
 * are matched by running through the list of scenarios and comparing with rawValue(), so both
 * directions use one set of strings. The three builders share presetDocument() for the common
 * fields and pass in just a title, a whole-log flag and lanes. The synthetic load adds lanes from
 * a table and works out a predicate for each of them.
 */
#include "storage/ProfileScenario.h"

#include "filter/LanePresets.h"
#include "filter/PredicateCompiler.h"
#include "filter/PredicateText.h"
#include "model/LaneColor.h"
#include "storage/AppSettings.h"
#include "storage/WindowState.h"

QString rawValue(ProfileScenario scenario)
{
    // Without a default case, a compiler that checks switches over enumerations can point out a
    // scenario that has no name yet.
    switch (scenario) {
    case ProfileScenario::firehoseUI:
        return QStringLiteral("firehose-ui");
    case ProfileScenario::syntheticLoad:
        return QStringLiteral("synthetic-load");
    case ProfileScenario::blankNoStream:
        return QStringLiteral("blank-no-stream");
    }
    return {};
}

std::optional<ProfileScenario> profileScenarioFromRawValue(QStringView text)
{
    // A new scenario must also be added to allProfileScenarios, or its name is not recognised
    // here.
    for (const ProfileScenario scenario : allProfileScenarios) {
        if (rawValue(scenario) == text)
            return scenario;
    }
    return std::nullopt;
}

std::optional<ProfileScenario> profileScenarioFromEnvironment(
    const QProcessEnvironment &environment)
{
    const QString scenarioKey = QStringLiteral("QUILLMERE_PROFILE_SCENARIO");
    if (environment.contains(scenarioKey)) {
        const QString value = environment.value(scenarioKey).trimmed();
        // An unknown name does not end the search: " blank-no-stream " matches after trimming,
        // while "Blank" matches nothing and the stress variable is consulted next.
        if (const auto scenario = profileScenarioFromRawValue(value))
            return scenario;
    }
    const QString stressKey = QStringLiteral("QUILLMERE_STRESS_SESSION");
    // This value is compared untrimmed, so "1 " gives no scenario, the same as an unset variable.
    if (environment.contains(stressKey))
        return environment.value(stressKey) == u"1" ? std::optional(ProfileScenario::syntheticLoad)
                                                    : std::nullopt;
    return std::nullopt;
}

namespace {

// Fills the fields that the three profile windows have in common. The lanes are taken by value and
// moved into the document, so a caller can hand over its list without a copy.
WindowState presetDocument(const QString &name, bool wholeLog, QList<LaneModel> lanes)
{
    WindowState s;
    s.formatVersion = WindowState::currentFormatVersion;
    s.id = QUuid::createUuid();
    // One reading of the clock sets all three dates, so they are exactly equal.
    s.createdAt = s.updatedAt = s.lastOpenedAt = IsoDate::now();
    s.wasOpenAtQuit = true;
    s.isSavedLayout = false;
    s.isPaused = false;
    s.streamLevel = QStringLiteral("debug");
    s.name = name;
    s.logSource = SessionLogSource::host;
    s.baseFieldConfig = FieldConfig::empty();
    // Called after baseFieldConfig is set: it takes no arguments, so it can only work from what
    // the document already holds.
    s.syncBasePredicate();
    s.baseUsesGlobalLogStream = wholeLog;
    s.lanes = std::move(lanes);
    return s;
}

// One row of the synthetic lane table. The texts are plain pointers, so they must point to storage
// that outlives the row, as string literals do.
struct SyntheticLane {
    const char *title;
    const char *color;
    FieldConfig filter;
    MatchMode matchMode;
};

// Starts from the empty filter, so a table row names just the field it sets. The parameter is a
// plain function pointer, which means that a lambda passed here cannot capture anything.
FieldConfig filterWith(void (*set)(FieldConfig &))
{
    FieldConfig config = FieldConfig::empty();
    set(config);
    return config;
}

} // namespace

WindowState firehoseWindowState()
{
    return presetDocument(QStringLiteral("Profile: Firehose UI"), true,
        LanePresets::defaultLanes(AppSettings::currentDefaultLaneHistoryLimit()));
}

WindowState blankWindowState()
{
    // The lanes are built by the same call as in the firehose window; apart from the title, the
    // false whole-log flag is what sets this window apart.
    return presetDocument(QStringLiteral("Profile: Blank (no stream)"), false,
        LanePresets::defaultLanes(AppSettings::currentDefaultLaneHistoryLimit()));
}

WindowState syntheticLoadWindowState()
{
    // Keep the count in step with the rows: a surplus row does not compile, but a missing one
    // would be value-initialised and produce a lane with no title.
    const std::array<SyntheticLane, 12> specs{{
        {"Bluetooth", "#2196F3",
            filterWith([](FieldConfig &c) { c.subsystem = "com.apple.bluetooth"; }),
            MatchMode::Filtered},
        {"Network", "#FF9800",
            filterWith([](FieldConfig &c) { c.subsystem = "com.apple.network"; }),
            MatchMode::Filtered},
        {"Defaults", "#795548",
            filterWith([](FieldConfig &c) { c.subsystem = "com.apple.defaults"; }),
            MatchMode::Filtered},
        {"Launch", "#607D8B",
            filterWith([](FieldConfig &c) { c.subsystem = "com.apple.launchservices"; }),
            MatchMode::Filtered},
        {"RunningBoard", "#9C27B0",
            filterWith([](FieldConfig &c) { c.subsystem = "com.apple.runningboard"; }),
            MatchMode::Filtered},
        {"FinderProc", "#4CAF50", filterWith([](FieldConfig &c) { c.process = "Finder"; }),
            MatchMode::Filtered},
        {"Fault", "#F44336", filterWith([](FieldConfig &c) { c.messageTypes = {LogLevel::Fault}; }),
            MatchMode::Filtered},
        {"Debug", "#00BCD4", filterWith([](FieldConfig &c) { c.messageTypes = {LogLevel::Debug}; }),
            MatchMode::Filtered},
        {"Fixture", "#E91E63",
            filterWith([](FieldConfig &c) { c.subsystem = "com.quillmere.fixture"; }),
            MatchMode::Filtered},
        {"All B", "#9E9E9E", FieldConfig::empty(), MatchMode::All},
        {"Message", "#3F51B5", filterWith([](FieldConfig &c) { c.messageContains = "event"; }),
            MatchMode::Filtered},
        {"Wide Apple", "#8BC34A", filterWith([](FieldConfig &c) { c.subsystem = "com.apple"; }),
            MatchMode::Filtered},
    }};

    QList<LaneModel> lanes
        = LanePresets::networkingLanes(AppSettings::currentDefaultLaneHistoryLimit());
    // Taken before the loop because lanes grows inside it. With four starter lanes, the added ones
    // get order 4 for i = 0 up to 15 for i = 11.
    const auto starterCount = lanes.size();
    const qint64 limit = AppSettings::currentDefaultLaneHistoryLimit();
    for (qsizetype i = 0; i < qsizetype(specs.size()); ++i) {
        const SyntheticLane &spec = specs[size_t(i)];
        LaneModel lane;
        lane.id = QUuid::createUuid();
        lane.title = QString::fromUtf8(spec.title);
        lane.colorHex = snappedLaneColorHex(QString::fromLatin1(spec.color));
        lane.width = 280.0;
        lane.order = starterCount + i;
        lane.isVisible = true;
        lane.timestampFormat = TimestampFormat::Time;
        lane.isPaused = false;
        lane.matchMode = spec.matchMode;
        lane.fieldConfig = spec.filter;
        lane.retentionHistoryLimit = limit;
        // The message filter doubles as the lane's search text, so the "Message" lane carries
        // "event" in both places.
        lane.localSearchText = spec.filter.messageContains;
        // The predicate is derived from the same filter and match mode that are stored on the
        // lane, so changing either one later means computing it again. No row in the table sets
        // usesRawPredicate itself.
        lane.predicate = spec.filter.usesRawPredicate
            ? normalizedRawPredicate(spec.filter.rawPredicate)
            : fieldModePredicate(spec.filter, spec.matchMode);
        lanes.append(std::move(lane));
    }
    return presetDocument(QStringLiteral("Stress Session"), false, std::move(lanes));
}
