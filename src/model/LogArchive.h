#pragma once

#include "model/LogEvent.h"
#include "model/LogStreamLevel.h"

#include <QList>

#include <QString>

#include <chrono>
#include <compare>
#include <optional>

// Archive paging: a lane of an archive window holds one page of entries at a time, loaded by a
// query anchored at a moment, next to a cursor, or at the end of the archive.

using LogArchiveTime = LogTimePoint;

// An entry's place in archive order: by timestamp, then by entry ID in Unicode scalar order.
struct LogArchiveCursor {
    LogArchiveTime timestamp{};
    QString eventID;

    bool operator==(const LogArchiveCursor &) const = default;
    std::strong_ordering operator<=>(const LogArchiveCursor &other) const;

    // U+10FFFF alone: orders after every entry ID that does not begin with it, so
    // (t, maxEventIDSentinel()) lies after every entry at time t.
    static const QString &maxEventIDSentinel();
};

// Compares by Unicode scalar values (not UTF-16 code units, which put U+E000..U+FFFF above the
// supplementary planes).
std::strong_ordering compareByScalarValues(QStringView a, QStringView b);

class LogArchiveAnchor {
public:
    enum class Kind { Around, Before, After, End };

    static LogArchiveAnchor around(LogArchiveTime date) { return {Kind::Around, date, {}}; }
    static LogArchiveAnchor before(LogArchiveCursor cursor)
    {
        return {Kind::Before, {}, std::move(cursor)};
    }
    static LogArchiveAnchor after(LogArchiveCursor cursor)
    {
        return {Kind::After, {}, std::move(cursor)};
    }
    static LogArchiveAnchor end() { return {Kind::End, {}, {}}; }

    Kind kind() const { return anchorKind; }
    // Meaningful for Around only.
    LogArchiveTime date() const { return anchorDate; }
    // Meaningful for Before and After only.
    const LogArchiveCursor &cursor() const { return anchorCursor; }

    bool operator==(const LogArchiveAnchor &other) const;

private:
    LogArchiveAnchor(Kind kind, LogArchiveTime date, LogArchiveCursor cursor)
        : anchorKind(kind)
        , anchorDate(date)
        , anchorCursor(std::move(cursor))
    {
    }

    Kind anchorKind;
    LogArchiveTime anchorDate;
    LogArchiveCursor anchorCursor;
};

struct LogArchiveQuery {
    QString predicate;
    LogStreamLevel level = LogStreamLevel::Debug;
    LogArchiveAnchor anchor = LogArchiveAnchor::end();
    qint64 limit = 0;

    bool operator==(const LogArchiveQuery &) const = default;

    // The predicate of one lane's page: the base filter (unless the window reads the whole log),
    // the lane's predicate and the predicate of the lane's search (its message clause), each in
    // parentheses, joined by AND. A lane predicate of exactly "FALSEPREDICATE" gives that alone.
    static QString combinedPredicate(const std::optional<QString> &basePredicate,
        bool baseUsesGlobalLogStream, const QString &lanePredicate,
        const std::optional<QString> &searchPredicate);
};

class LogArchiveError {
public:
    enum class Kind { QueryFailed, MissingArchive };

    static LogArchiveError queryFailed(QString message)
    {
        return {Kind::QueryFailed, std::move(message)};
    }
    static LogArchiveError missingArchive() { return {Kind::MissingArchive, {}}; }

    Kind kind() const { return errorKind; }
    // The log tool's error text or the launch failure; empty for MissingArchive.
    const QString &message() const { return errorMessage; }
    // The user-facing text.
    QString description() const;

    bool operator==(const LogArchiveError &) const = default;

private:
    LogArchiveError(Kind kind, QString message)
        : errorKind(kind)
        , errorMessage(std::move(message))
    {
    }

    Kind errorKind;
    QString errorMessage;
};

// The entry a lane's list stays scrolled to across a reload. `token` rises with every new pin,
// so pinning the same entry again still counts as a change.
struct LaneScrollPin {
    QString eventID;
    qint64 token = 0;

    bool operator==(const LaneScrollPin &) const = default;
};

enum class LaneArchiveLoadKind { OlderEdge, NewerEdge, Rescan };

// Of entries in time order: the ID of the last one at or before `moment`, else of the first one;
// nothing for no entries.
std::optional<QString> lastEventID(const QList<LogEventPtr> &events, LogArchiveTime moment);

// The text trimmed of white space and line breaks; nothing when absent or blank.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text);
