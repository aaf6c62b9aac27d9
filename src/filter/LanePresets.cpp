/*
 * Builds ready-made lane sets from short specs and a history limit. A set lists its lanes as
 * title, colour, filter and match mode, and starterLanes turns that list into full lane models,
 * deriving each predicate text from the filter. The filters built here all start from
 * compactFilter, so they share its compact level setting.
 */
#include "filter/LanePresets.h"

#include "filter/PredicateCompiler.h"
#include "filter/PredicateText.h"

#include <QUuid>

namespace {

FieldConfig compactFilter()
{
    FieldConfig config;
    config.logLevelsCompact = true;
    return config;
}

FieldConfig levelsFilter(QList<LogLevel> levels)
{
    FieldConfig config = compactFilter();
    config.messageTypes = std::move(levels);
    return config;
}

FieldConfig subsystemFilter(const QString &subsystem)
{
    FieldConfig config = compactFilter();
    config.subsystem = subsystem;
    return config;
}

} // namespace

namespace LanePresets {

// Lanes come back in spec order, numbered from 0. Each call creates new IDs, so two calls with the
// same specs give distinct lanes.
QList<LaneModel> starterLanes(const QList<StarterSpec> &specs, qint64 historyLimit)
{
    const qint64 limit = LaneModel::normalizedHistoryLimit(historyLimit);
    QList<LaneModel> lanes;
    lanes.reserve(specs.size());
    for (qsizetype i = 0; i < specs.size(); ++i) {
        const StarterSpec &spec = specs[i];
        LaneModel lane;
        lane.id = QUuid::createUuid();
        lane.title = spec.title;
        lane.colorHex = laneColorHex(spec.preset);
        lane.width = LaneModel::standardWidth;
        lane.order = i;
        lane.isVisible = true;
        lane.isPaused = false;
        lane.fieldConfig = spec.fieldConfig;
        lane.matchMode = spec.matchMode;
        lane.timestampFormat = TimestampFormat::Time;
        lane.retentionHistoryLimit = limit;
        if (!spec.fieldConfig.messageContains.isEmpty())
            lane.localSearchText = spec.fieldConfig.messageContains;
        // The predicate is stored as text computed at this point, so a later change to fieldConfig
        // does not update it by itself. The match mode plays no part in it when the filter is a
        // raw predicate.
        lane.predicate = spec.fieldConfig.usesRawPredicate
            ? normalizedRawPredicate(spec.fieldConfig.rawPredicate)
            : fieldModePredicate(spec.fieldConfig, spec.matchMode);
        lanes.append(std::move(lane));
    }
    return lanes;
}

QList<LaneModel> defaultLanes(qint64 historyLimit)
{
    return starterLanes(
        {
            {QStringLiteral("All"), LaneColorPreset::Blue, compactFilter(), MatchMode::All},
            {QStringLiteral("Errors & Faults"), LaneColorPreset::Orange,
                levelsFilter({LogLevel::Error, LogLevel::Fault}), MatchMode::Filtered},
        },
        historyLimit);
}

// The subsystem texts follow the field syntax: "com.apple.wifi or com.apple.WiFiManager" parses
// into two values, split at the "or" between blanks, while the dots keep each name whole.
QList<LaneModel> networkingLanes(qint64 historyLimit)
{
    return starterLanes(
        {
            {QStringLiteral("All"), LaneColorPreset::Blue, compactFilter(), MatchMode::All},
            {QStringLiteral("HTTP"), LaneColorPreset::Green,
                subsystemFilter(QStringLiteral("com.apple.CFNetwork")), MatchMode::Filtered},
            {QStringLiteral("WIFI"), LaneColorPreset::Purple,
                subsystemFilter(QStringLiteral("com.apple.wifi or com.apple.WiFiManager")),
                MatchMode::Filtered},
            {QStringLiteral("Errors"), LaneColorPreset::Amber, levelsFilter({LogLevel::Error}),
                MatchMode::Filtered},
        },
        historyLimit);
}

// Gives only a filter, not a lane; its text parses into four subsystem values joined by Or.
FieldConfig networkingExample()
{
    return subsystemFilter(QStringLiteral(
        "com.apple.network or com.apple.CFNetwork or com.apple.wifi or com.apple.WiFiManager"));
}

} // namespace LanePresets
