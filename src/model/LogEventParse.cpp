// The ndjson line parse: one simdjson on-demand pass over the line, building the entry as the
// fields go by. Every value is consumed (and so validated), including those of keys the entry
// does not keep, so a line that is not valid JSON never yields an entry.

#include "model/LogEvent.h"
#include "model/TimestampParser.h"

#include <QUuid>

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

namespace od = simdjson::ondemand;

// Input copied into a buffer that carries simdjson's padding; one per thread, kept between lines
// unless a single line made it very large.
class PaddedLineBuffer {
public:
    simdjson::padded_string_view view(std::string_view line)
    {
        const std::size_t needed = line.size() + simdjson::SIMDJSON_PADDING;
        if (needed > capacity) {
            storage = std::make_unique<char[]>(needed);
            capacity = needed;
        }
        std::memcpy(storage.get(), line.data(), line.size());
        std::memset(storage.get() + line.size(), 0, simdjson::SIMDJSON_PADDING);
        return simdjson::padded_string_view(storage.get(), line.size(), capacity);
    }

    void release()
    {
        storage.reset();
        capacity = 0;
    }

    static constexpr std::size_t keptCapacity = 1 << 20;

private:
    std::unique_ptr<char[]> storage;
    std::size_t capacity = 0;
};

bool isAsciiBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length of a Unicode white-space or line-break character encoded at the start of text, 0 when
// there is none. Covers the characters outside ASCII: U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
std::size_t blankPrefixLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (isAsciiBlank(b(0)))
        return 1;
    if (text.size() >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0))
        return 2;
    if (text.size() < 3)
        return 0;
    if (b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80)
        return 3;
    if (b(0) == 0xE2 && b(1) == 0x80
        && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF) && b(2) >= 0x80)
        return 3;
    if (b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F)
        return 3;
    if (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80)
        return 3;
    return 0;
}

std::size_t blankSuffixLength(std::string_view text)
{
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        if (blankPrefixLength(text.substr(text.size() - length)) == length)
            return length;
    }
    return 0;
}

std::string_view trimmedLine(std::string_view text)
{
    while (std::size_t n = blankPrefixLength(text))
        text.remove_prefix(n);
    while (std::size_t n = blankSuffixLength(text))
        text.remove_suffix(n);
    return text;
}

std::string_view trimmedAscii(std::string_view text)
{
    while (!text.empty() && isAsciiBlank(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiBlank(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumberToken(std::string_view token)
{
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t from) {
        std::size_t j = from;
        while (j < token.size() && token[j] >= '0' && token[j] <= '9')
            ++j;
        return j - from;
    };
    if (i < token.size() && token[i] == '-')
        ++i;
    if (i < token.size() && token[i] == '0')
        ++i;
    else if (const std::size_t n = digitsFrom(i))
        i += n;
    else
        return false;
    if (i < token.size() && token[i] == '.') {
        const std::size_t n = digitsFrom(i + 1);
        if (n == 0)
            return false;
        i += 1 + n;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        const std::size_t n = digitsFrom(i);
        if (n == 0)
            return false;
        i += n;
    }
    return i == token.size();
}

// A number as a double. Numbers beyond the double range are valid JSON that simdjson declines
// to convert: they read as infinity so that callers see "out of range", not a broken line.
bool readDouble(od::value value, double &out)
{
    const std::string_view token = trimmedAscii(value.raw_json_token());
    if (!value.get_double().get(out))
        return true;
    if (!isJsonNumberToken(token))
        return false;
    out = std::numeric_limits<double>::infinity();
    return true;
}

// The text of a string token without its quotes, when it holds no escape: the bytes of the input
// can then be used in place, skipping simdjson's copy into its string buffer. A token runs from
// its opening quote to the next structural character, so it ends with the closing quote and any
// blanks after it.
std::optional<std::string_view> plainString(std::string_view token)
{
    token = trimmedAscii(token);
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        return std::nullopt;
    token = token.substr(1, token.size() - 2);
    if (std::memchr(token.data(), '\\', token.size()))
        return std::nullopt;
    return token;
}

// A field's key, unescaped (only needed when it holds an escape).
template <typename Field> bool readKey(Field &field, std::string_view &key)
{
    if (field.error())
        return false;
    const char *raw = field.value_unsafe().key().raw();
    const std::size_t length = std::strcspn(raw, "\"\\");
    if (raw[length] == '"') {
        key = std::string_view(raw, length);
        return true;
    }
    return !field.unescaped_key().get(key);
}

// Nesting beyond this is refused as a strict reader would; it also bounds the recursion below,
// which simdjson's on-demand walk does not.
constexpr int maximumDepth = 512;

// Consumes one value of any type, checking it the way a strict JSON reader would. depth counts
// the containers around the value.
bool consumeValue(od::value value, int depth)
{
    od::json_type type;
    if (value.type().get(type))
        return false;
    if ((type == od::json_type::object || type == od::json_type::array) && depth >= maximumDepth)
        return false;
    switch (type) {
    case od::json_type::object: {
        od::object object;
        if (value.get_object().get(object))
            return false;
        for (auto field : object) {
            std::string_view key;
            od::value inner;
            if (!readKey(field, key) || field.value().get(inner) || !consumeValue(inner, depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array))
            return false;
        for (auto element : array) {
            od::value inner;
            if (element.get(inner) || !consumeValue(inner, depth + 1))
                return false;
        }
        return true;
    }
    case od::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text);
    }
    case od::json_type::number: {
        double number;
        return readDouble(value, number);
    }
    case od::json_type::boolean: {
        bool flag;
        return !value.get_bool().get(flag);
    }
    case od::json_type::null: {
        bool isNull = false;
        return !value.is_null().get(isNull) && isNull;
    }
    }
    return false;
}

// Runs read when the value has the wanted JSON type and otherwise only consumes it, so that a
// field of the wrong type reads as missing. False only when the JSON itself is broken.
template <typename Read> bool readIfType(od::value value, od::json_type wanted, Read read)
{
    od::json_type type;
    if (value.type().get(type))
        return false;
    if (type != wanted)
        return consumeValue(value, 1);
    return read(value);
}

// A string value as UTF-8, valid until the next line is parsed on this thread.
bool readStringView(od::value value, std::optional<std::string_view> &out)
{
    out.reset();
    return readIfType(value, od::json_type::string, [&out](od::value string) {
        if (auto plain = plainString(string.raw_json_token())) {
            // Left unconsumed: the object walk skips it.
            out = plain;
            return true;
        }
        std::string_view text;
        if (string.get_string().get(text))
            return false;
        out = text;
        return true;
    });
}

bool readString(od::value value, std::optional<QString> &out)
{
    std::optional<std::string_view> text;
    if (!readStringView(value, text))
        return false;
    out.reset();
    if (text)
        out = toQString(*text);
    return true;
}

bool readText(od::value value, QString &out)
{
    std::optional<QString> text;
    if (!readString(value, text))
        return false;
    out = text.value_or(QString());
    return true;
}

// A JSON number that is a whole number within the signed 64-bit range ("4.0" counts, "4.5",
// 2^63 and strings of digits do not).
bool readWholeNumber(od::value value, std::optional<qint64> &out)
{
    out.reset();
    return readIfType(value, od::json_type::number, [&out](od::value number) {
        od::number_type numberType;
        if (number.get_number_type().get(numberType))
            return false;
        if (numberType == od::number_type::signed_integer) {
            int64_t integer;
            if (number.get_int64().get(integer))
                return false;
            out = integer;
            return true;
        }
        double real;
        if (!readDouble(number, real))
            return false;
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (numberType == od::number_type::floating_point_number && std::isfinite(real)
            && std::trunc(real) == real && real >= -limit && real < limit)
            out = static_cast<qint64>(real);
        return true;
    });
}

bool readBool(od::value value, bool &out)
{
    out = false;
    return readIfType(value, od::json_type::boolean,
        [&out](od::value flag) { return !flag.get_bool().get(out); });
}

// The plain text of an identifier value: a string unescaped, any other value as written in the
// line (a number keeps every digit, whatever its size; null is "null"). The view stays valid
// until the next line is parsed on this thread.
bool readPlainText(od::document &document, od::value value, std::string_view &out)
{
    od::json_type type;
    if (value.type().get(type))
        return false;
    const std::string_view token = value.raw_json_token();
    const char *start = token.data();
    if (type == od::json_type::string) {
        if (auto plain = plainString(token)) {
            out = *plain;
            return true;
        }
        return !value.get_string().get(out);
    }
    if (!consumeValue(value, 1))
        return false;
    const char *end = nullptr;
    if (document.current_location().get(end) || end < start)
        return false;
    out = trimmedAscii(std::string_view(start, static_cast<std::size_t>(end - start)));
    return true;
}

bool readSource(od::value value, std::optional<LogEventSource> &out)
{
    out.reset();
    return readIfType(value, od::json_type::object, [&out](od::value record) {
        od::object object;
        if (record.get_object().get(object))
            return false;
        LogEventSource source;
        for (auto field : object) {
            std::string_view key;
            od::value inner;
            if (!readKey(field, key) || field.value().get(inner))
                return false;
            bool ok = true;
            if (key == "symbol")
                ok = readString(inner, source.symbol);
            else if (key == "line")
                ok = readWholeNumber(inner, source.line);
            else if (key == "image")
                ok = readString(inner, source.image);
            else if (key == "file")
                ok = readString(inner, source.file);
            else
                ok = consumeValue(inner, 2);
            if (!ok)
                return false;
        }
        out = std::move(source);
        return true;
    });
}

// The keys an entry keeps. Sorting by length first keeps the per-key dispatch to one or two
// comparisons.
enum class EntryKey {
    Other,
    MessageType,
    EventMessage,
    Timestamp,
    Source,
    TraceID,
    MachTimestamp,
    ProcessImagePath,
    SenderImagePath,
    Subsystem,
    Category,
    ProcessID,
    ThreadID,
    ActivityIdentifier,
    Volatile,
    BootUUID,
};

EntryKey classifyKey(std::string_view key)
{
    const auto is = [key](std::string_view name, EntryKey kind) {
        return key == name ? kind : EntryKey::Other;
    };
    switch (key.size()) {
    case 6:
        return is("source", EntryKey::Source);
    case 7:
        return is("traceID", EntryKey::TraceID);
    case 8:
        if (key == "category")
            return EntryKey::Category;
        if (key == "threadID")
            return EntryKey::ThreadID;
        if (key == "bootUUID")
            return EntryKey::BootUUID;
        return is("volatile", EntryKey::Volatile);
    case 9:
        if (key == "timestamp")
            return EntryKey::Timestamp;
        if (key == "subsystem")
            return EntryKey::Subsystem;
        return is("processID", EntryKey::ProcessID);
    case 11:
        return is("messageType", EntryKey::MessageType);
    case 12:
        return is("eventMessage", EntryKey::EventMessage);
    case 13:
        return is("machTimestamp", EntryKey::MachTimestamp);
    case 15:
        return is("senderImagePath", EntryKey::SenderImagePath);
    case 16:
        return is("processImagePath", EntryKey::ProcessImagePath);
    case 18:
        return is("activityIdentifier", EntryKey::ActivityIdentifier);
    default:
        return EntryKey::Other;
    }
}

// The key of a field straight from the input, for the keys an entry keeps; Other for every other
// key, including a kept key spelled with an escape, which the caller then unescapes. The input
// after any key holds at least the padding, so comparing a few bytes past a short key is safe.
EntryKey classifyRawKey(const char *raw)
{
    const auto is = [raw](std::string_view name, EntryKey kind) {
        return std::memcmp(raw, name.data(), name.size()) == 0 && raw[name.size()] == '"'
            ? kind
            : EntryKey::Other;
    };
    EntryKey kind = EntryKey::Other;
    switch (raw[0]) {
    case 'm':
        if ((kind = is("messageType", EntryKey::MessageType)) != EntryKey::Other)
            return kind;
        return is("machTimestamp", EntryKey::MachTimestamp);
    case 'e':
        return is("eventMessage", EntryKey::EventMessage);
    case 't':
        if ((kind = is("timestamp", EntryKey::Timestamp)) != EntryKey::Other)
            return kind;
        if ((kind = is("traceID", EntryKey::TraceID)) != EntryKey::Other)
            return kind;
        return is("threadID", EntryKey::ThreadID);
    case 's':
        if ((kind = is("subsystem", EntryKey::Subsystem)) != EntryKey::Other)
            return kind;
        if ((kind = is("senderImagePath", EntryKey::SenderImagePath)) != EntryKey::Other)
            return kind;
        return is("source", EntryKey::Source);
    case 'p':
        if ((kind = is("processID", EntryKey::ProcessID)) != EntryKey::Other)
            return kind;
        return is("processImagePath", EntryKey::ProcessImagePath);
    case 'c':
        return is("category", EntryKey::Category);
    case 'a':
        return is("activityIdentifier", EntryKey::ActivityIdentifier);
    case 'v':
        return is("volatile", EntryKey::Volatile);
    case 'b':
        return is("bootUUID", EntryKey::BootUUID);
    default:
        return EntryKey::Other;
    }
}

// Which kept key a field has: the raw comparison first, the unescaped key only for fields that
// did not match it.
template <typename Field> bool fieldKey(Field &field, EntryKey &kind)
{
    if (field.error())
        return false;
    kind = classifyRawKey(field.value_unsafe().key().raw());
    if (kind != EntryKey::Other)
        return true;
    std::string_view key;
    if (!readKey(field, key))
        return false;
    kind = classifyKey(key);
    return true;
}

std::optional<LogEvent> parseObject(od::document &document)
{
    od::object object;
    if (document.get_object().get(object))
        return std::nullopt;

    LogEvent entry;
    std::optional<QString> messageType;
    std::optional<std::string_view> timestamp;
    std::optional<std::string_view> traceID;
    std::optional<std::string_view> machTimestamp;
    for (auto field : object) {
        EntryKey kind = EntryKey::Other;
        od::value value;
        if (!fieldKey(field, kind) || field.value().get(value))
            return std::nullopt;
        bool ok = true;
        switch (kind) {
        case EntryKey::MessageType:
            ok = readString(value, messageType);
            break;
        case EntryKey::EventMessage:
            ok = readText(value, entry.eventMessage);
            break;
        case EntryKey::Timestamp:
            ok = readStringView(value, timestamp);
            break;
        case EntryKey::Source:
            ok = readSource(value, entry.source);
            break;
        case EntryKey::TraceID:
            traceID.emplace();
            ok = readPlainText(document, value, *traceID);
            break;
        case EntryKey::MachTimestamp:
            machTimestamp.emplace();
            ok = readPlainText(document, value, *machTimestamp);
            break;
        case EntryKey::ProcessImagePath:
            ok = readText(value, entry.processImagePath);
            break;
        case EntryKey::SenderImagePath:
            ok = readText(value, entry.senderImagePath);
            break;
        case EntryKey::Subsystem:
            ok = readText(value, entry.subsystem);
            break;
        case EntryKey::Category:
            ok = readText(value, entry.category);
            break;
        case EntryKey::ProcessID:
            ok = readWholeNumber(value, entry.processID);
            break;
        case EntryKey::ThreadID:
            ok = readWholeNumber(value, entry.threadID);
            break;
        case EntryKey::ActivityIdentifier:
            ok = readWholeNumber(value, entry.activityIdentifier);
            break;
        case EntryKey::Volatile:
            ok = readBool(value, entry.isVolatile);
            break;
        case EntryKey::BootUUID:
            ok = readText(value, entry.bootUUID);
            break;
        case EntryKey::Other:
            ok = consumeValue(value, 1);
            break;
        }
        if (!ok)
            return std::nullopt;
    }
    // Only the end of the input may follow the object: a location that is still in bounds
    // means a trailing token ("{...} x", "{...}{...}").
    const char *trailing = nullptr;
    if (!document.current_location().get(trailing))
        return std::nullopt;

    if (!messageType)
        return std::nullopt;
    entry.messageType = std::move(*messageType);
    const auto time = TimestampParser::parse(timestamp.value_or(std::string_view()));
    if (!time)
        return std::nullopt;
    entry.timestamp = *time;
    entry.timestampRaw = toQString(*timestamp);

    if (traceID) {
        thread_local std::string idText;
        idText.assign(*traceID).append(1, '-').append(machTimestamp.value_or(std::string_view()));
        entry.id = toQString(idText);
    } else {
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'-'
            + toQString(machTimestamp.value_or(std::string_view()));
    }
    return entry;
}

} // namespace

std::optional<LogEvent> LogEvent::fromNdjsonLine(std::string_view line)
{
    const std::string_view text = trimmedLine(line);
    if (text.empty() || text.front() != '{')
        return std::nullopt;

    thread_local od::parser parser;
    thread_local PaddedLineBuffer buffer;
    std::optional<LogEvent> entry;
    od::document document;
    if (!parser.iterate(buffer.view(text)).get(document))
        entry = parseObject(document);
    if (text.size() > PaddedLineBuffer::keptCapacity) {
        // A hostile or giant line must not pin megabytes of parser state on this thread.
        buffer.release();
        parser = od::parser{};
    }
    return entry;
}

std::optional<LogEvent> LogEvent::fromNdjsonLine(QStringView line)
{
    const QByteArray utf8 = line.toUtf8();
    return fromNdjsonLine(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
