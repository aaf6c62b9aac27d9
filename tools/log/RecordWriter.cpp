/*
 * Turns records into lines of JSON and writes the gathered text to a file descriptor.
 * RecordSerializer::append() puts the members of one record at the end of the caller's string in a
 * fixed order, and its helpers send string values through appendJsonString(), which escapes them
 * and repairs bad UTF-8. OutputBuffer::flush() then writes out whatever its buffer holds. Keys and
 * unquoted values go out as they are, so they must already be valid JSON.
 */
#include "RecordWriter.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <unistd.h>

namespace quillmere::logtool {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not valid.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t need = 0;
    unsigned min = 0;
    unsigned cp = 0;
    // C0 and C1 could only start overlong forms, and bytes from F5 up only values beyond U+10FFFF,
    // so neither is accepted as a first byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // i + need is the index of the last byte of the sequence; one cut off by the end of the text
    // is invalid.
    if (i + need >= text.size())
        return 0;
    for (std::size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values past the Unicode range and surrogates. C3 A9 gives 0xE9, at
    // least 0x80, and passes with length 2; E0 80 80 gives 0, below 0x800, and fails.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return need + 1;
}

void appendInt(std::string &out, std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void appendKey(std::string &out, std::string_view key)
{
    out.push_back('"');
    out.append(key);
    out.append("\":");
}

void appendStringMember(std::string &out, std::string_view key, std::string_view value)
{
    out.push_back(',');
    appendKey(out, key);
    out.push_back('"');
    appendJsonString(out, value);
    out.push_back('"');
}

// With `quoted` false the text is copied unescaped and has to be a JSON number already. This lets
// an ID or time leave in the form, string or number, that the record notes for it.
void appendPlainMember(std::string &out, std::string_view key, std::string_view text, bool quoted)
{
    if (quoted) {
        appendStringMember(out, key, text);
    } else {
        out.push_back(',');
        appendKey(out, key);
        out.append(text);
    }
}

} // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Copy the run of plain ASCII in one piece.
        std::size_t run = i;
        while (run < n) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
                break;
            ++run;
        }
        out.append(text.data() + i, run - i);
        i = run;
        if (i >= n)
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t len = utf8SequenceLength(text, i);
            if (len == 0) {
                // Replaces one byte and goes on with the next, so a valid character after a broken
                // lead byte survives: E2 28 becomes U+FFFD and an opening bracket.
                out.append("\xEF\xBF\xBD");
                ++i;
            } else {
                out.append(text.data() + i, len);
                i += len;
            }
            continue;
        }
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
        ++i;
    }
}

void RecordSerializer::append(std::string &out, const LogRecord &r)
{
    // The timestamp opens the object without a comma. Each later member brings its own comma in
    // front, so optional ones can be left out without breaking the JSON.
    out.append("{\"timestamp\":\"");
    time.append(out, r.timeMicros);
    out.push_back('"');
    appendStringMember(out, "messageType", r.messageTypeOut());
    appendStringMember(out, "eventMessage", r.eventMessage);
    appendStringMember(out, "processImagePath", r.processImagePath);
    appendStringMember(out, "senderImagePath", r.senderImagePath);
    appendStringMember(out, "subsystem", r.subsystem);
    appendStringMember(out, "category", r.category);
    for (auto [key, value] : {std::pair{"processID", &r.processID}, {"threadID", &r.threadID},
             {"activityIdentifier", &r.activityIdentifier}}) {
        // Tests whether a number is present, not its value, so an ID of 0 is still written.
        if (*value) {
            out.push_back(',');
            appendKey(out, key);
            appendInt(out, **value);
        }
    }
    appendPlainMember(out, "traceID", r.traceText, r.traceIsString);
    if (r.hasMach)
        appendPlainMember(out, "machTimestamp", r.machText, r.machIsString);
    out.append(",\"volatile\":false");
    if (!r.bootUUID.empty())
        appendStringMember(out, "bootUUID", r.bootUUID);
    if (options.withSource && r.hasSource) {
        out.append(",\"source\":{");
        // Any of the inner members may be missing, so the comma depends on whether one has been
        // written before. If all are missing the object is written empty.
        bool first = true;
        auto member = [&](std::string_view key) {
            if (!first)
                out.push_back(',');
            first = false;
            appendKey(out, key);
        };
        auto text = [&](std::string_view key, const std::string &value) {
            if (value.empty())
                return;
            member(key);
            out.push_back('"');
            appendJsonString(out, value);
            out.push_back('"');
        };
        text("file", r.source.file);
        if (r.source.line) {
            member("line");
            appendInt(out, *r.source.line);
        }
        text("symbol", r.source.symbol);
        text("image", r.source.image);
        out.push_back('}');
    }
    out.append("}\n");
}

void OutputBuffer::flush()
{
    std::size_t done = 0;
    // write() may take only part of the data: if 4096 of 65536 bytes go out, the next call starts
    // at offset 4096. An empty buffer makes no call at all.
    while (done < buffer.size()) {
        const ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
        // _Exit runs no destructors, so ~OutputBuffer() does not try the failed descriptor again.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The reader has gone (EPIPE when SIGPIPE is ignored) or the output failed:
            // nobody is left to tell, so end quietly.
            std::_Exit(errno == EPIPE ? 0 : 74);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer.clear();
}

} // namespace quillmere::logtool
