#include "NdjsonLine.h"

#include "TimeText.h"

#include <cstdio>

namespace quillmere::logtool {

namespace {

using simdjson::ondemand::json_type;
using simdjson::ondemand::value;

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

void readString(value v, std::string &out)
{
    std::string_view s;
    if (v.get_string().get(s) == simdjson::SUCCESS)
        out.assign(s);
    else
        out.clear();
}

std::optional<std::int64_t> readInteger(value v)
{
    json_type type;
    if (v.type().get(type) != simdjson::SUCCESS || type != json_type::number)
        return std::nullopt;
    std::int64_t n = 0;
    if (v.get_int64().get(n) != simdjson::SUCCESS)
        return std::nullopt;
    return n;
}

// The plain text form of any JSON value: a string unchanged, anything else as written.
bool readPlain(value v, std::string &out, bool &isString)
{
    json_type type;
    if (v.type().get(type) != simdjson::SUCCESS)
        return false;
    if (type == json_type::string) {
        isString = true;
        readString(v, out);
        return true;
    }
    isString = false;
    if (type == json_type::object || type == json_type::array) {
        out = "";
        return true; // skipped by the caller's iteration
    }
    out.assign(trimmed(v.raw_json_token()));
    return true;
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
    simdjson::ondemand::document doc;
    if (parser.iterate(data + skip, body.size(), capacity - skip).get(doc) != simdjson::SUCCESS) {
        reason = "not valid JSON";
        return LineKind::malformed;
    }
    simdjson::ondemand::object object;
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

    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS) {
            reason = "not valid JSON";
            return LineKind::malformed;
        }
        value v = field.value();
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
            hasTrace = readPlain(v, r.traceText, r.traceIsString);
        } else if (key == "machTimestamp") {
            r.hasMach = readPlain(v, r.machText, r.machIsString);
        } else if (key == "bootUUID") {
            readString(v, r.bootUUID);
        } else if (key == "process") {
            readString(v, r.processOverride);
        } else if (key == "format") {
            header = true;
        } else if (key == "source") {
            simdjson::ondemand::object src;
            if (v.get_object().get(src) == simdjson::SUCCESS) {
                r.hasSource = true;
                for (auto sf : src) {
                    std::string_view sk;
                    if (sf.unescaped_key().get(sk) != simdjson::SUCCESS)
                        break;
                    value sv = sf.value();
                    if (sk == "file")
                        readString(sv, r.source.file);
                    else if (sk == "symbol")
                        readString(sv, r.source.symbol);
                    else if (sk == "image")
                        readString(sv, r.source.image);
                    else if (sk == "line")
                        r.source.line = readInteger(sv);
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
