#pragma once

#include "model/LogTime.h"
#include "model/TimestampFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariantHash>
#include <QtGlobal>

#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

// Where in the code an entry was logged. A present record may have every field absent.
struct LogEventSource {
    std::optional<QString> symbol;
    std::optional<qint64> line;
    std::optional<QString> image;
    std::optional<QString> file;

    bool operator==(const LogEventSource &) const = default;
};

// One entry of the log, parsed from one ndjson line of the log tool. Entries are immutable once
// built and are shared between the session buffer, lane buffers, pages and the selection
// through LogEventPtr.
//
// Text fields are never absent: a missing value, or a value of another JSON type, is the empty
// text. messageType is kept exactly as written (it is not a LogLevel).
struct LogEvent {
    // The trace ID, "-", the mach timestamp; the only key by which the rest of the system refers
    // to an entry.
    QString id;
    LogTimePoint timestamp{};
    QString timestampRaw;
    QString messageType;
    QString eventMessage;
    QString processImagePath;
    QString senderImagePath;
    QString subsystem;
    QString category;
    std::optional<qint64> processID;
    std::optional<qint64> threadID;
    std::optional<qint64> activityIdentifier;
    // The log tool's "volatile" flag (the word itself is reserved in C++).
    bool isVolatile = false;
    // The boot the entry was logged in, as the log tool writes it; empty when it gave none.
    QString bootUUID;
    std::optional<LogEventSource> source;

    bool operator==(const LogEvent &) const = default;

    // Parses one line of the log tool's ndjson output. Gives nothing when the line (trimmed of
    // white space and line breaks) is empty, does not begin with "{", is not one valid JSON
    // object, lacks a string "messageType" or lacks a parsable "timestamp". Never throws, for
    // any bytes.
    static std::optional<LogEvent> fromNdjsonLine(std::string_view line);
    static std::optional<LogEvent> fromNdjsonLine(QStringView line);
    // Bytes as read from a pipe (a template so that text literals stay unambiguous).
    template <typename Bytes>
        requires std::same_as<Bytes, QByteArray> || std::same_as<Bytes, QByteArrayView>
    static std::optional<LogEvent> fromNdjsonLine(const Bytes &line)
    {
        return fromNdjsonLine(std::string_view(line.data(), static_cast<std::size_t>(line.size())));
    }

    // The text a lane's local search looks in: the timestamp text in the lane's format, the
    // message type, the source label, the message, both image paths, subsystem, category,
    // process ID and thread ID, joined by single blanks with empty parts kept.
    QString searchText(TimestampFormat format) const;

    // The keys lane predicates see: the six texts and "volatile" always; "processID",
    // "threadID" and "activityIdentifier" (qint64) only when present.
    QVariantHash predicateDictionary() const;

    // Last path component of processImagePath; empty when the path is empty.
    QString processName() const;

    // Short label of where the entry comes from, as a lane row shows it: "file:line", the
    // image (with ":line"), the process, "subsystem — category", the sender, or "—".
    QString sourceLabel() const;

    // Raw timestamp, type, process name, subsystem, category and message joined by TABs, with
    // no line break at the end.
    QString copyLineText() const;
};

using LogEventPtr = std::shared_ptr<const LogEvent>;

// Keys of predicateDictionary(), for resolvers that map key paths to entry fields.
namespace LogEventKeys {
inline constexpr QStringView messageType = u"messageType";
inline constexpr QStringView eventMessage = u"eventMessage";
inline constexpr QStringView processImagePath = u"processImagePath";
inline constexpr QStringView senderImagePath = u"senderImagePath";
inline constexpr QStringView subsystem = u"subsystem";
inline constexpr QStringView category = u"category";
inline constexpr QStringView isVolatile = u"volatile";
inline constexpr QStringView processID = u"processID";
inline constexpr QStringView threadID = u"threadID";
inline constexpr QStringView activityIdentifier = u"activityIdentifier";
} // namespace LogEventKeys

// The last component of a slash-separated path, ignoring trailing slashes: "/a/b/" gives "b",
// "/" gives "/", "" gives "".
QString lastPathComponent(QStringView path);
