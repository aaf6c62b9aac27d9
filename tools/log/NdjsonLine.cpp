#include "NdjsonLine.h"

#include "TimeText.h"

#include <charconv>
#include <cstdio>

namespace quillmere::logtool {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

bool isBlank(char c)
{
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
        out = simdjson::minify(v);
    }
}

} // namespace

LineKind NdjsonLineParser::parse(std::string_view line, std::uint64_t lineNumber,
                                 LogRecord &record, std::string &reason)
{
    padded.assign(line);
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

    r.clear();
    bool hasType = false;
    bool hasTime = false;
    bool hasTrace = false;
    bool header = false;
    std::string_view timestamp;

    for (const auto field : object) {
        const std::string_view key = field.key;
        const element v = field.value;
        if (key == "messageType") {
            std::string_view s;
            if (v.get_string().get(s) == simdjson::SUCCESS) {
                hasType = true;
                // Known levels are written in their canonical spelling, others as given.
                const auto known = parseLevelWord(s);
                r.level = known.value_or(EntryLevel::defaultLevel);
                if (!known)
                    r.messageType.assign(s);
            }
        } else if (key == "timestamp") {
            std::string_view s;
            if (v.get_string().get(s) == simdjson::SUCCESS) {
                if (auto micros = parseTimestamp(s)) {
                    r.timeMicros = *micros;
                    hasTime = true;
                }
                timestamp = s;
            }
        } else if (key == "eventMessage") {
            readString(v, r.eventMessage);
        } else if (key == "processImagePath") {
            readString(v, r.processImagePath);
        } else if (key == "senderImagePath") {
            readString(v, r.senderImagePath);
        } else if (key == "subsystem") {
            readString(v, r.subsystem);
        } else if (key == "category") {
            readString(v, r.category);
        } else if (key == "processID") {
            r.processID = readInteger(v);
        } else if (key == "threadID") {
            r.threadID = readInteger(v);
        } else if (key == "activityIdentifier") {
            r.activityIdentifier = readInteger(v);
        } else if (key == "traceID") {
            readPlain(v, r.traceText, r.traceIsString);
            hasTrace = true;
        } else if (key == "machTimestamp") {
            readPlain(v, r.machText, r.machIsString);
            r.hasMach = true;
        } else if (key == "bootUUID") {
            readString(v, r.bootUUID);
        } else if (key == "process") {
            readString(v, r.processOverride);
        } else if (key == "format") {
            header = true;
        } else if (key == "source") {
            simdjson::dom::object src;
            if (v.get_object().get(src) == simdjson::SUCCESS) {
                r.hasSource = true;
                for (const auto sf : src) {
                    if (sf.key == "file")
                        readString(sf.value, r.source.file);
                    else if (sf.key == "symbol")
                        readString(sf.value, r.source.symbol);
                    else if (sf.key == "image")
                        readString(sf.value, r.source.image);
                    else if (sf.key == "line")
                        r.source.line = readInteger(sf.value);
                }
            }
        }
    }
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
