#pragma once

#include "model/FieldConfig.h"
#include "model/LaneColor.h"
#include "model/LogEvent.h"
#include "model/MatchMode.h"
#include "model/TimestampFormat.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <expected>

// One lane of a window: a column showing the window's entries narrowed by the lane's own
// filter. Member order is the encoding order.
struct LaneModel {
    QUuid id;
    QString title;
    // The predicate as last computed: "TRUEPREDICATE" for match mode All, the compiled field
    // filter for Filtered, the normalised raw text in raw mode.
    QString predicate;
    // Always a preset's lane colour once decoded or created.
    QString colorHex;
    double width = 336;
    qint64 order = 0;
    bool isVisible = true;
    QString localSearchText;
    FieldConfig fieldConfig;
    MatchMode matchMode = MatchMode::Filtered;
    TimestampFormat timestampFormat = TimestampFormat::Time;
    // One of historyLimitOptions once decoded or created.
    qint64 retentionHistoryLimit = 1000;
    bool isPaused = false;
    // Members of the stored lane that this version does not read, written back unchanged.
    QJsonObject unknownMembers;

    bool operator==(const LaneModel &) const = default;

    // The retention choices, offered as slider positions by index.
    static constexpr std::array<qint64, 11> historyLimitOptions{
        10, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
    static constexpr qint64 standardWidth = 336;

    // All 13 keys, values as held (nothing normalised on the way out); the ID in upper case.
    QJsonObject toJson() const;
    // "id", "title", "predicate", "colorHex", "width" and "order" are required; a wrong JSON
    // type or an unknown enumeration text fails the whole lane. The colour is snapped to its
    // preset, the limit normalised, and the search text synced with the message filter.
    static std::expected<LaneModel, QString> fromJson(const QJsonObject &object);

    // A non-empty message filter becomes the search text; otherwise a non-empty search text
    // becomes the message filter.
    void syncLocalSearchWithMessageFilter();

    // The nearest option (ties to the earlier one).
    static qint64 nearestHistoryLimit(qint64 value);
    // An option stays; up to 10 gives 10; 11 to 999 give 1000; above, the nearest option.
    static qint64 normalizedHistoryLimit(qint64 value);
    static int historyLimitOptionIndex(qint64 value);
};
