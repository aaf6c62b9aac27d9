// The ndjson line parse: one simdjson on-demand pass over the line, building the entry as the
// fields go by. Every value is consumed (and so validated), including those of keys the entry
// does not keep, so a line that is not valid JSON never yields an entry.

#include "model/LogEvent.h"
#include "model/TimestampParser.h"

#include <QUuid>

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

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
            if (field.error() || field.unescaped_key().get(key) || field.value().get(inner)
                || !consumeValue(inner, depth + 1))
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

bool readString(od::value value, std::optional<QString> &out)
{
    out.reset();
    return readIfType(value, od::json_type::string, [&out](od::value string) {
        std::string_view text;
        if (string.get_string().get(text))
            return false;
        out = toQString(text);
        return true;
    });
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
// line (a number keeps every digit, whatever its size; null is "null").
bool readPlainText(od::document &document, od::value value, QString &out)
{
    od::json_type type;
    if (value.type().get(type))
        return false;
    if (type == od::json_type::string)
        return readText(value, out);
    const char *start = value.raw_json_token().data();
    if (!consumeValue(value, 1))
        return false;
    const char *end = nullptr;
    if (document.current_location().get(end) || end < start)
        return false;
    out = toQString(trimmedAscii(std::string_view(start, static_cast<std::size_t>(end - start))));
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
            if (field.error() || field.unescaped_key().get(key) || field.value().get(inner))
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

std::optional<LogEvent> parseObject(od::document &document)
{
    od::object object;
    if (document.get_object().get(object))
        return std::nullopt;

    LogEvent entry;
    std::optional<QString> messageType;
    std::optional<QString> timestamp;
    std::optional<QString> traceID;
    std::optional<QString> machTimestamp;
    for (auto field : object) {
        std::string_view key;
        od::value value;
        if (field.error() || field.unescaped_key().get(key) || field.value().get(value))
            return std::nullopt;
        bool ok = true;
        if (key == "messageType") {
            ok = readString(value, messageType);
        } else if (key == "eventMessage") {
            ok = readText(value, entry.eventMessage);
        } else if (key == "timestamp") {
            ok = readString(value, timestamp);
        } else if (key == "source") {
            ok = readSource(value, entry.source);
        } else if (key == "traceID") {
            traceID.emplace();
            ok = readPlainText(document, value, *traceID);
        } else if (key == "machTimestamp") {
            machTimestamp.emplace();
            ok = readPlainText(document, value, *machTimestamp);
        } else if (key == "processImagePath") {
            ok = readText(value, entry.processImagePath);
        } else if (key == "senderImagePath") {
            ok = readText(value, entry.senderImagePath);
        } else if (key == "subsystem") {
            ok = readText(value, entry.subsystem);
        } else if (key == "category") {
            ok = readText(value, entry.category);
        } else if (key == "processID") {
            ok = readWholeNumber(value, entry.processID);
        } else if (key == "threadID") {
            ok = readWholeNumber(value, entry.threadID);
        } else if (key == "activityIdentifier") {
            ok = readWholeNumber(value, entry.activityIdentifier);
        } else if (key == "volatile") {
            ok = readBool(value, entry.isVolatile);
        } else {
            ok = consumeValue(value, 1);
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
    entry.timestampRaw = timestamp.value_or(QString());
    const auto time = TimestampParser::parse(QStringView(entry.timestampRaw));
    if (!time)
        return std::nullopt;
    entry.timestamp = *time;

    const QString trace = traceID ? std::move(*traceID)
                                  : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    entry.id = trace + u'-' + machTimestamp.value_or(QString());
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
