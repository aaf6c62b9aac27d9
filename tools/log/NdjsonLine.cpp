/*
 * Turns one archive line into a LogRecord, or classes it as blank, header or malformed with a
 * reason. The string_view overload of parse() copies the line into a padded buffer and hands it to
 * the pointer overload, which trims it, parses the JSON and fills the record in one pass over the
 * keys. What that pass saw then decides the kind of line. The record's contents count only when
 * the result is an entry: other results can leave it partly filled or still holding the previous
 * entry.
 */
#include "NdjsonLine.h"

#include "TimeText.h"

#include <bitset>
#include <charconv>
#include <cstdio>
#include <utility>

namespace quillmere::logtool {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

bool isBlank(char c)
{
    // Form feed and vertical tab are not JSON whitespace, so trimming them here lets a line that
    // ends in one still parse.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void readString(element v, std::string &out)
{
    // The view points into the parser's own storage, which the next parse reuses, so the text is
    // copied out. A value of another type reads as an empty string.
    std::string_view s;
    if (v.get_string().get(s) == simdjson::SUCCESS)
        out.assign(s);
    else
        out.clear();
}

std::optional<std::int64_t> readInteger(element v)
{
    std::int64_t n = 0;
    if (v.type() != element_type::INT64 && v.type() != element_type::UINT64)
        return std::nullopt;
    // An integer above the signed 64-bit maximum, such as 9223372036854775808, fails here and
    // counts as absent instead of wrapping to a negative number.
    if (v.get_int64().get(n) != simdjson::SUCCESS)
        return std::nullopt;
    return n;
}

// The plain text form of a JSON value: a string unchanged, a number as its digits, anything
// else as its JSON text.
void readPlain(element v, std::string &out, bool &isString)
{
    isString = v.type() == element_type::STRING;
    if (isString) {
        readString(v, out);
        return;
    }
    // The longest 64-bit integer takes 20 characters, sign included, so the conversions below
    // cannot run out of room and their error code needs no check.
    char buf[32];
    switch (v.type()) {
    case element_type::INT64: {
        const auto r = std::to_chars(buf, buf + sizeof buf, v.get_int64().value_unsafe());
        out.assign(buf, r.ptr);
        return;
    }
    case element_type::UINT64: {
        const auto r = std::to_chars(buf, buf + sizeof buf, v.get_uint64().value_unsafe());
        out.assign(buf, r.ptr);
        return;
    }
    default:
        // A null becomes the text "null" and true becomes "true"; neither is treated as a missing
        // value.
        out = simdjson::minify(v);
    }
}

// The keys an entry line is read from.
enum EntryKey : std::size_t {
    // Each value is also a bit position in the set of seen keys in parse(), so a new key goes
    // before keyCount, which sizes that set. It needs a row in the table of entryKey and a case in
    // parse() as well.
    messageTypeKey,
    timestampKey,
    eventMessageKey,
    processImagePathKey,
    senderImagePathKey,
    subsystemKey,
    categoryKey,
    processIDKey,
    threadIDKey,
    activityIdentifierKey,
    traceIDKey,
    machTimestampKey,
    bootUUIDKey,
    processKey,
    formatKey,
    sourceKey,
    keyCount // any other key
};

EntryKey entryKey(std::string_view key)
{
    static constexpr std::pair<std::string_view, EntryKey> names[] = {
        {"messageType", messageTypeKey},
        {"timestamp", timestampKey},
        {"eventMessage", eventMessageKey},
        {"processImagePath", processImagePathKey},
        {"senderImagePath", senderImagePathKey},
        {"subsystem", subsystemKey},
        {"category", categoryKey},
        {"processID", processIDKey},
        {"threadID", threadIDKey},
        {"activityIdentifier", activityIdentifierKey},
        {"traceID", traceIDKey},
        {"machTimestamp", machTimestampKey},
        {"bootUUID", bootUUIDKey},
        {"process", processKey},
        {"format", formatKey},
        {"source", sourceKey},
    };
    for (const auto &[name, k] : names) {
        if (key == name)
            return k;
    }
    return keyCount;
}

// The "source" object; its members too count by their first occurrence.
void readSource(element v, LogRecord &r)
{
    simdjson::dom::object src;
    if (v.get_object().get(src) != simdjson::SUCCESS)
        return;
    // Set even for an empty object; a "source" of another type leaves it false.
    r.hasSource = true;
    bool file = false, symbol = false, image = false, line = false;
    // Marks the flag and reports whether it was unset before. It runs only after the key
    // comparison has matched, so one member never uses up another's flag.
    const auto firstTime = [](bool &seen) { return !std::exchange(seen, true); };
    for (const auto sf : src) {
        if (sf.key == "file" && firstTime(file))
            readString(sf.value, r.source.file);
        else if (sf.key == "symbol" && firstTime(symbol))
            readString(sf.value, r.source.symbol);
        else if (sf.key == "image" && firstTime(image))
            readString(sf.value, r.source.image);
        else if (sf.key == "line" && firstTime(line))
            r.source.line = readInteger(sf.value);
    }
}

} // namespace

LineKind NdjsonLineParser::parse(
    std::string_view line, std::uint64_t lineNumber, LogRecord &record, std::string &reason)
{
    padded.assign(line);
    // simdjson may read this many bytes past the end of the text, room a plain view does not
    // promise. The length passed on stays that of the line, so the added spaces are not part of
    // the JSON.
    padded.append(simdjson::SIMDJSON_PADDING, ' ');
    return parse(padded.data(), line.size(), padded.size(), lineNumber, record, reason);
}

LineKind NdjsonLineParser::parse(const char *data, std::size_t length, std::size_t capacity,
    std::uint64_t lineNumber, LogRecord &r, std::string &reason)
{
    std::string_view text(data, length);
    const std::string_view body = trimmed(text);
    if (body.empty())
        return LineKind::blank;
    if (body.front() != '{') {
        reason = "not a JSON object";
        return LineKind::malformed;
    }
    const std::size_t skip = static_cast<std::size_t>(body.data() - data);
    (void)capacity; // the caller guarantees the padding the parser reads past the end
    simdjson::dom::element doc;
    // The final false stops simdjson from making its own padded copy, so the padding must really
    // be there. Trimming moves the end of the text only backwards, which leaves at least as much
    // room after it.
    if (parser.parse(reinterpret_cast<const std::uint8_t *>(data + skip), body.size(), false)
            .get(doc)
        != simdjson::SUCCESS) {
        reason = "not valid JSON";
        return LineKind::malformed;
    }
    simdjson::dom::object object;
    if (doc.get_object().get(object) != simdjson::SUCCESS) {
        reason = "not a JSON object";
        return LineKind::malformed;
    }

    // Cleared only once the line is known to be an object, so that keys this line lacks do not
    // keep the previous entry's values.
    r.clear();
    bool hasType = false;
    bool hasTime = false;
    bool hasTrace = false;
    bool header = false;
    std::string_view timestamp;

    // A key given twice counts once, by its first occurrence (as a lookup by key finds it), so
    // that everything the entry takes from a key, such as the level and the written text of
    // "messageType", comes from the same value.
    std::bitset<keyCount> seen;
    // The key is marked before its value is looked at, so a first value of the wrong type still
    // uses it up: with "timestamp": 5 followed by a readable "timestamp", the second is ignored
    // and the line is malformed.
    const auto firstTime = [&seen](EntryKey key) {
        const bool first = !seen.test(key);
        seen.set(key);
        return first;
    };
    for (const auto field : object) {
        const EntryKey key = entryKey(field.key);
        if (key == keyCount || !firstTime(key))
            continue;
        const element v = field.value;
        switch (key) {
        case messageTypeKey: {
            std::string_view s;
            if (v.get_string().get(s) == simdjson::SUCCESS) {
                hasType = true;
                // Known levels are written in their canonical spelling, others as given.
                const auto known = parseLevelWord(s);
                // "ERROR" sets the error level and leaves messageType empty, so it is written as
                // "Error". An unknown word such as "Notice" gets the default level and is written
                // back as "Notice".
                r.level = known.value_or(EntryLevel::defaultLevel);
                if (!known)
                    r.messageType.assign(s);
            }
            break;
        }
        case timestampKey: {
            std::string_view s;
            if (v.get_string().get(s) == simdjson::SUCCESS) {
                if (auto micros = parseTimestamp(s)) {
                    r.timeMicros = *micros;
                    hasTime = true;
                }
                // Kept even when it could not be read, so that the failure below can tell an
                // unreadable time from a missing one.
                timestamp = s;
            }
            break;
        }
        case eventMessageKey:
            readString(v, r.eventMessage);
            break;
        case processImagePathKey:
            readString(v, r.processImagePath);
            break;
        case senderImagePathKey:
            readString(v, r.senderImagePath);
            break;
        case subsystemKey:
            readString(v, r.subsystem);
            break;
        case categoryKey:
            readString(v, r.category);
            break;
        case processIDKey:
            r.processID = readInteger(v);
            break;
        case threadIDKey:
            r.threadID = readInteger(v);
            break;
        case activityIdentifierKey:
            r.activityIdentifier = readInteger(v);
            break;
        case traceIDKey:
            readPlain(v, r.traceText, r.traceIsString);
            // Set for a value of any type, so the line number stands in only when the key is
            // absent.
            hasTrace = true;
            break;
        case machTimestampKey:
            readPlain(v, r.machText, r.machIsString);
            r.hasMach = true;
            break;
        case bootUUIDKey:
            readString(v, r.bootUUID);
            break;
        case processKey:
            readString(v, r.processOverride);
            break;
        case formatKey:
            header = true;
            break;
        case sourceKey:
            readSource(v, r);
            break;
        case keyCount:
            break;
        }
    }
    // The value of "format" is not looked at. A line that also has a string "messageType" is read
    // as an entry, and this test comes before the time check because a header needs no timestamp.
    if (header && !hasType)
        return LineKind::header;
    if (!hasType) {
        reason = "no string \"messageType\"";
        return LineKind::malformed;
    }
    if (!hasTime) {
        reason = timestamp.empty() ? "no string \"timestamp\"" : "unreadable \"timestamp\"";
        return LineKind::malformed;
    }
    if (!hasTrace) {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(lineNumber));
        r.traceText.assign(buf, 16);
        r.traceIsString = true;
    }
    return LineKind::entry;
}

} // namespace quillmere::logtool
