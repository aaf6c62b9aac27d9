/*
 * Turns a log entry into display texts, listed in LogCellRow's field order.
 */
#include "model/LogCellRow.h"

#include "model/TimestampText.h"

LogCellRow LogCellRow::make(const LogEvent &entry, TimestampFormat format)
{
    return {entry.id, entry.messageType, entry.eventMessage, ::timestampText(entry, format),
        entry.sourceLabel()};
}
