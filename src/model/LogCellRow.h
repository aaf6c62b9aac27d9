#pragma once

#include "model/LogEvent.h"
#include "model/TimestampFormat.h"

#include <QString>

// The display form of one entry in one lane.
struct LogCellRow {
    QString id;
    QString messageType;
    QString eventMessage;
    QString timestampText;
    QString sourceLineText;

    bool operator==(const LogCellRow &) const = default;

    static LogCellRow make(const LogEvent &entry, TimestampFormat format);
};
