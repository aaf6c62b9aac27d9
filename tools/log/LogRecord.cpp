/*
 * Turns level words and journal priorities into entry levels and back, and gives the record its
 * reset, its process name and its sort order. levelFromMessageType only adds a default to
 * parseLevelWord, which in turn compares against the spellings messageTypeText returns, so a new
 * level has to be added to both of those functions.
 */
#include "LogRecord.h"

#include <algorithm>
#include <cctype>

namespace quillmere::logtool {

std::string_view messageTypeText(EntryLevel level)
{
    switch (level) {
    case EntryLevel::debug:
        return "Debug";
    case EntryLevel::info:
        return "Info";
    case EntryLevel::defaultLevel:
        return "Default";
    case EntryLevel::error:
        return "Error";
    case EntryLevel::fault:
        return "Fault";
    }
    return "Default";
}

EntryLevel levelFromMessageType(std::string_view text)
{
    return parseLevelWord(text).value_or(EntryLevel::defaultLevel);
}

std::optional<EntryLevel> parseLevelWord(std::string_view text)
{
    // The tool's own spelling first: archives written by it need no case folding.
    for (auto level : {EntryLevel::defaultLevel, EntryLevel::info, EntryLevel::debug,
             EntryLevel::error, EntryLevel::fault}) {
        if (text == messageTypeText(level))
            return level;
    }
    // Folds the case of the text alone, so each word passed in must be lower case: "ERROR" folds
    // to "error" and matches.
    auto is = [&](std::string_view word) {
        return text.size() == word.size()
            && std::equal(text.begin(), text.end(), word.begin(),
                [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    if (is("fault"))
        return EntryLevel::fault;
    if (is("error"))
        return EntryLevel::error;
    if (is("info"))
        return EntryLevel::info;
    if (is("debug"))
        return EntryLevel::debug;
    if (is("default"))
        return EntryLevel::defaultLevel;
    return std::nullopt;
}

EntryLevel levelFromPriority(int priority)
{
    // Negative numbers fail this test and reach the default case below, along with 4, 5 and values
    // above 7.
    if (priority >= 0 && priority <= 2)
        return EntryLevel::fault;
    switch (priority) {
    case 3:
        return EntryLevel::error;
    case 6:
        return EntryLevel::info;
    case 7:
        return EntryLevel::debug;
    default:
        return EntryLevel::defaultLevel;
    }
}

std::string_view lastPathComponent(std::string_view path)
{
    const auto slash = path.rfind('/');
    // A path ending in a slash, such as "/usr/lib/", gives an empty name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view LogRecord::processName() const
{
    if (!processOverride.empty())
        return processOverride;
    return lastPathComponent(processImagePath);
}

void LogRecord::clear()
{
    // A member left out here would carry its value from one entry into the next.
    timeMicros = 0;
    level = EntryLevel::defaultLevel;
    for (std::string *text : {&messageType, &eventMessage, &processImagePath, &senderImagePath,
             &subsystem, &category, &traceText, &machText, &bootUUID, &processOverride,
             &source.file, &source.symbol, &source.image})
        text->clear();
    processID.reset();
    threadID.reset();
    activityIdentifier.reset();
    source.line.reset();
    traceIsString = true;
    hasMach = false;
    machIsString = false;
    hasSource = false;
}

bool recordBefore(
    std::int64_t aMicros, std::string_view aId, std::int64_t bMicros, std::string_view bId)
{
    if (aMicros != bMicros)
        return aMicros < bMicros;
    // Compares characters, not numbers: "10-1" comes before "9-1". Equal entries give false both
    // ways round.
    return aId < bId;
}

} // namespace quillmere::logtool
