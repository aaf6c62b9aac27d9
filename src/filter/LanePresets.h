#pragma once

#include "model/FieldConfig.h"
#include "model/LaneColor.h"
#include "model/LaneModel.h"
#include "model/MatchMode.h"

#include <QList>
#include <QString>

// The lanes a new window starts with. The history limit is the user's default lane history
// limit, passed in by the caller (the settings hold it).
namespace LanePresets {

struct StarterSpec {
    QString title;
    LaneColorPreset preset = LaneColorPreset::Blue;
    FieldConfig fieldConfig;
    MatchMode matchMode = MatchMode::Filtered;
};

// Fresh IDs, order by position, width 336, `historyLimit` as an offered limit.
QList<LaneModel> starterLanes(const QList<StarterSpec> &specs, qint64 historyLimit);
// "All" and "Errors & Faults".
QList<LaneModel> defaultLanes(qint64 historyLimit);
// "All", "HTTP", "WIFI" and "Errors".
QList<LaneModel> networkingLanes(qint64 historyLimit);
// The base filter of the networking sample window.
FieldConfig networkingExample();

} // namespace LanePresets
