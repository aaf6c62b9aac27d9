#pragma once

#include "model/LogLevel.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <expected>

// One filter written as field values: the filter of a lane, or a window's base filter.
//
// Field texts hold exactly what the user typed (separators, quotes, blanks); they mean something
// only through the field value syntax (filter/FilterParse.h). In raw mode (usesRawPredicate)
// rawPredicate is the whole filter and the fields are kept but ignored; in field mode
// rawPredicate is kept but ignored. Switching modes never erases either side.
//
// Member order is the encoding order.
struct FieldConfig {
    // Presentation only: the compact form of the log-level chooser.
    bool logLevelsCompact = true;
    // Any one of these levels; empty means no level condition. Order and duplicates are kept.
    QList<LogLevel> messageTypes;
    QString process;
    QString library;
    QString pid;
    QString threadID;
    QString subsystem;
    QString category;
    bool categoryWholeWordMatch = false;
    QString activityID;
    QString messageContains;
    bool usesRawPredicate = false;
    QString rawPredicate;

    bool operator==(const FieldConfig &) const = default;

    // The record with nothing set (log levels compact); also what a default-constructed record
    // holds.
    static const FieldConfig &empty();

    // All 13 keys, named as the members, every time.
    QJsonObject toJson() const;

    // Every key is optional and unknown keys are ignored. A key of the wrong JSON type fails the
    // whole record (the error names the key), except "pid", "threadID" and "activityID", which
    // take a string as is or an integer as its decimal text and read anything else as empty.
    // Level names are read leniently and unknown ones are dropped.
    static std::expected<FieldConfig, QString> fromJson(const QJsonObject &object);
};
