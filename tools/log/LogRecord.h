#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::logtool {

// The five levels an entry can carry, in the order of increasing severity.
enum class EntryLevel { debug, info, defaultLevel, error, fault };

// The capitalised text written as "messageType".
std::string_view messageTypeText(EntryLevel level);
// Case-insensitive reading of an archive's "messageType"; unknown texts count as Default.
EntryLevel levelFromMessageType(std::string_view text);
// One of the five level words in any letter case, else nothing.
std::optional<EntryLevel> parseLevelWord(std::string_view text);
// Journal priorities 0-2 Fault, 3 Error, 4-5 Default, 6 Info, 7 Debug; missing means Default.
EntryLevel levelFromPriority(int priority);

// Which levels a command writes: Default, Error and Fault always, Info and Debug on request.
struct LevelSet {
    bool info = false;
    bool debug = false;
    bool contains(EntryLevel level) const
    {
        return level == EntryLevel::info ? info : level == EntryLevel::debug ? debug : true;
    }
};

struct RecordSource {
    std::string file;
    std::optional<std::int64_t> line;
    std::string symbol;
    std::string image;
};

// One entry as every backend hands it to the filter and the writer. Text members hold UTF-8.
// The reader reuses one record for many entries, so members are assigned, never appended.
struct LogRecord {
    std::int64_t timeMicros = 0; // microseconds since the epoch
    EntryLevel level = EntryLevel::defaultLevel;
    std::string messageType; // as written; empty means the canonical text of `level`
    std::string eventMessage;
    std::string processImagePath;
    std::string senderImagePath;
    std::string subsystem;
    std::string category;
    std::optional<std::int64_t> processID;
    std::optional<std::int64_t> threadID;
    std::optional<std::int64_t> activityIdentifier;
    // The entry's trace and mach values in their plain text form; the entry's ID is
    // traceText + "-" + machText, exactly as the application builds it.
    std::string traceText;
    bool traceIsString = true;
    std::string machText;
    bool hasMach = false;
    bool machIsString = false;
    std::string bootUUID;
    // A process name other than the basename of processImagePath (journal _COMM, or an
    // archive's own "process" member).
    std::string processOverride;
    bool hasSource = false;
    RecordSource source;

    std::string_view messageTypeOut() const
    {
        return messageType.empty() ? messageTypeText(level) : std::string_view(messageType);
    }
    // Back to an empty entry, keeping the strings' capacity.
    void clear();
    std::string id() const { return traceText + "-" + machText; }
    std::string_view processName() const;
};

// Orders entries as `show` writes them: by microsecond, then by ID text.
bool recordBefore(
    std::int64_t aMicros, std::string_view aId, std::int64_t bMicros, std::string_view bId);

std::string_view lastPathComponent(std::string_view path);

} // namespace quillmere::logtool
