#pragma once

#include "model/LogTime.h"
#include "model/TimestampFormat.h"

#include <QString>

struct LogEvent;

// The time of an entry as a lane shows it, in the machine's current time zone (whatever offset
// the log tool wrote): "" for None, "HH:mm:ss.SSS" for Time, "yyyy-MM-dd HH:mm:ss.SSS" for
// DateTime. Fractions are cut to milliseconds, never rounded up, so a shown time never runs
// ahead of the entry. Safe on any thread.
QString timestampText(LogTimePoint time, TimestampFormat format);
QString timestampText(const LogEvent &entry, TimestampFormat format);
