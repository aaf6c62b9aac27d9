/*
 * A plain set of fields with defaults is turned into a log entry, by value or as a shared pointer,
 * so a test names only the fields it cares about.
 */
#pragma once

#include "model/LogEvent.h"

#include <QString>

#include <chrono>
#include <memory>

// Entries built field by field for tests that need many of them without parsing.
struct LogEventSample {
    QString id;
    qint64 micros = 0;
    QString messageType = QStringLiteral("default");
    QString message;
    QString subsystem;
    QString category;
    QString processImagePath;
    std::optional<qint64> processID;

    LogEvent event() const
    {
        LogEvent e;
        e.id = id;
        // Counted from the clock's epoch: 1500000 becomes one and a half seconds after it.
        e.timestamp = LogTimePoint(std::chrono::microseconds(micros));
        e.messageType = messageType;
        e.eventMessage = message;
        e.subsystem = subsystem;
        e.category = category;
        e.processImagePath = processImagePath;
        e.processID = processID;
        return e;
    }
    // Each call builds a separate entry, so two pointers from one sample are never equal.
    LogEventPtr ptr() const { return std::make_shared<const LogEvent>(event()); }
};
