/*
 * Serves typed reads and writes of key-value defaults from an in-memory map that mirrors one JSON
 * file. The typed readers go through object(), which takes the mutex and has refreshLocked()
 * reload the map if the file's stamp changed. Writers take the same mutex and go through
 * writeLocked(), which refreshes, edits a copy, saves it and only then adopts it. encode() and
 * decode() convert between the map and the file's text without touching shared state. The
 * process-wide instance sits in a slot of its own, guarded by a separate mutex.
 */
#include "storage/UserDefaults.h"

#include "storage/AtomicFile.h"
#include "storage/RegularFile.h"
#include "storage/StoragePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <sys/stat.h>

namespace {

void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character below. As unsigned it is 195 and is copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // JSON allows no raw control characters in a string. The escape is a backslash, a "u"
            // and four hex digits, so with the terminator it takes 7 of the 8 bytes.
            if (u < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Expects a finite value: infinity would come out as "inf.0", which is not JSON. set() refuses
// such values before they reach the map.
void appendDouble(QByteArray &out, double value)
{
    char buffer[64];
    // Without a format argument to_chars gives the shortest text that reads back as the same
    // double, so 0.1 stays "0.1" and 1e300 becomes "1e+300".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, static_cast<qsizetype>(result.ptr - buffer));
    // A double must read back as a double, so it always carries a fraction or an exponent.
    if (!text.contains('.') && !text.contains('e') && !text.contains('E'))
        text += ".0";
    out += text;
}

// Unlike appendDouble() this adds no fraction, so a stored 5.0 reads as the text "5".
QString decimalText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// The platform's reading of a text as a boolean.
bool textReadsAsTrue(const QString &text)
{
    // Skips blanks, one sign and zeros, then judges a single character. " -007" stops at the 7 and
    // is true; "0.5" stops at the point and is false; "+-1" stops at the second sign and is false.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// Callers hold standardMutex() while they use the slot. As a function-local static it is made at
// the first call, so it does not depend on the order in which globals are initialized.
std::shared_ptr<UserDefaults> &standardSlot()
{
    static std::shared_ptr<UserDefaults> slot;
    return slot;
}

std::mutex &standardMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

UserDefaults::UserDefaults(QString filePath)
    : path(std::move(filePath))
{
}

QString UserDefaults::standardFilePath()
{
    return StoragePaths::defaultsFilePath();
}

// The lock covers only the lookup. The reference stays valid as long as the slot or another
// shared_ptr owns the instance, so after replaceStandard() the previous pointer must be held while
// such references are in use.
UserDefaults &UserDefaults::standard()
{
    std::lock_guard lock(standardMutex());
    auto &slot = standardSlot();
    if (!slot)
        slot = std::make_shared<UserDefaults>(standardFilePath());
    return *slot;
}

// Gives null when standard() has not made an instance yet. Passing null empties the slot, and the
// next standard() call makes a new instance from the file path that applies then.
std::shared_ptr<UserDefaults> UserDefaults::replaceStandard(std::shared_ptr<UserDefaults> defaults)
{
    std::lock_guard lock(standardMutex());
    auto previous = std::move(standardSlot());
    standardSlot() = std::move(defaults);
    return previous;
}

UserDefaults::FileStamp UserDefaults::currentStamp() const
{
    struct stat info{};
    // Any failure of stat, not just a missing file, gives a stamp with `exists` false, which
    // refreshLocked() treats as no defaults.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // Seconds and nanoseconds are joined into one number: 3 s and 5 ns give 3000000005. The inode
    // helps to notice a file that was replaced by another of equal size and time.
    return FileStamp{true, static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
        static_cast<std::uint64_t>(info.st_ino)};
}

// The caller must hold the mutex, because this replaces the map and the load state.
void UserDefaults::refreshLocked()
{
    // Taken before the file is read: if the file changes in between, the older stamp is the one
    // remembered, and the next call sees a difference and loads again.
    const FileStamp stamp = currentStamp();
    if (loadedOnce && stamp == loadedStamp)
        return;
    // Recorded before the outcome is known, so a file that cannot be read or parsed counts as
    // empty and is not tried again until its stamp changes.
    loadedOnce = true;
    loadedStamp = stamp;
    fileIsCorrupt = false;
    values.clear();
    if (!stamp.exists)
        return;
    const auto read = RegularFile::read(path, maximumFileSize);
    if (!read) {
        // Unreadable is not corrupt: the content may be fine, so a write must not move it away.
        // Too large is, but it is kept aside all the same.
        fileIsCorrupt = read.error().kind == RegularFile::ReadError::Kind::tooLarge;
        return;
    }
    const QByteArray &bytes = *read;
    // An empty or blank file holds no defaults but is not corrupt, so a later write makes no
    // ".corrupt" copy of it.
    if (bytes.trimmed().isEmpty())
        return;
    auto decoded = decode(bytes);
    if (!decoded) {
        fileIsCorrupt = true;
        return;
    }
    values = std::move(*decoded);
}

std::optional<DefaultsValue> UserDefaults::object(const QString &key)
{
    std::lock_guard lock(mutex);
    refreshLocked();
    const auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    // A copy, so the typed readers can go on using it after the lock is released.
    return it->second;
}

std::optional<QString> UserDefaults::string(const QString &key)
{
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    if (const auto *text = std::get_if<QString>(&*value))
        return *text;
    if (const auto *integer = std::get_if<qint64>(&*value))
        return QString::number(*integer);
    if (const auto *real = std::get_if<double>(&*value))
        return decimalText(*real);
    if (const auto *flag = std::get_if<bool>(&*value))
        return *flag ? QStringLiteral("1") : QStringLiteral("0");
    return std::nullopt;
}

bool UserDefaults::boolean(const QString &key)
{
    const auto value = object(key);
    if (!value)
        return false;
    if (const auto *flag = std::get_if<bool>(&*value))
        return *flag;
    if (const auto *integer = std::get_if<qint64>(&*value))
        return *integer != 0;
    if (const auto *real = std::get_if<double>(&*value))
        return *real != 0.0;
    if (const auto *text = std::get_if<QString>(&*value))
        return textReadsAsTrue(*text);
    return false;
}

std::optional<qint64> UserDefaults::integer(const QString &key)
{
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    // A double is not converted, even a whole one: 5.0 in the file gives none here, while number()
    // accepts it.
    if (const auto *integer = std::get_if<qint64>(&*value))
        return *integer;
    return std::nullopt;
}

std::optional<double> UserDefaults::number(const QString &key)
{
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    // Integers beyond 2^53 may be rounded, as a double has 53 significant bits.
    if (const auto *integer = std::get_if<qint64>(&*value))
        return static_cast<double>(*integer);
    if (const auto *real = std::get_if<double>(&*value))
        return *real;
    return std::nullopt;
}

std::expected<void, DefaultsWriteError> UserDefaults::set(const QString &key, DefaultsValue value)
{
    // JSON has no notation for infinity or NaN. The check comes before the lock, so a refused
    // value touches neither the map nor the file.
    if (const auto *real = std::get_if<double>(&value); real && !std::isfinite(*real))
        return std::unexpected(
            DefaultsWriteError{QStringLiteral("A number that is not finite cannot be stored.")});
    std::lock_guard lock(mutex);
    return writeLocked(key, std::move(value));
}

std::expected<void, DefaultsWriteError> UserDefaults::remove(const QString &key)
{
    std::lock_guard lock(mutex);
    return writeLocked(key, std::nullopt);
}

std::expected<void, DefaultsWriteError> UserDefaults::writeLocked(
    const QString &key, std::optional<DefaultsValue> value)
{
    // Start from what is on disk now, so that only this key changes.
    refreshLocked();
    // The edit is made on a copy, so a failure further down leaves `values` as it was loaded. An
    // empty `value` means removal; removing an absent key still rewrites the file.
    std::map<QString, DefaultsValue> next = values;
    if (value)
        next[key] = std::move(*value);
    else
        next.erase(key);

    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    if (fileIsCorrupt) {
        const QString backup = path + QStringLiteral(".corrupt");
        // QFile::copy does not overwrite, so an earlier backup has to go first; only the latest
        // one is kept. If the copy fails, the write stops before the corrupt file is replaced.
        QFile::remove(backup);
        if (!QFile::copy(path, backup))
            return std::unexpected(DefaultsWriteError{
                QStringLiteral("The unreadable defaults file could not be kept aside.")});
    }
    if (auto written = AtomicFile::write(path, encode(next)); !written)
        return std::unexpected(DefaultsWriteError{written.error()});
    values = std::move(next);
    fileIsCorrupt = false;
    // Remembers the stamp of the file just written, so the next read does not parse it again.
    loadedStamp = currentStamp();
    return {};
}

QByteArray UserDefaults::encode(const std::map<QString, DefaultsValue> &values)
{
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, value] : values) {
        // `first` picks the separator and, after the loop, the ending: an empty map gives "{}" and
        // a newline, with no blank line between the braces.
        out += first ? "\n    " : ",\n    ";
        first = false;
        appendJsonString(out, key);
        out += ": ";
        std::visit(
            [&out](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>)
                    out += v ? "true" : "false";
                else if constexpr (std::is_same_v<T, qint64>)
                    out += QByteArray::number(v);
                else if constexpr (std::is_same_v<T, double>)
                    appendDouble(out, v);
                else if constexpr (std::is_same_v<T, QString>)
                    appendJsonString(out, v);
                else
                    out += v.json;
            },
            value);
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

std::optional<std::map<QString, DefaultsValue>> UserDefaults::decode(const QByteArray &bytes)
{
    // The parser owns the memory that elements and string views point into, so it must outlive the
    // loop. Keys and texts are copied into QStrings there.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // get() returns an error code, so a true condition means failure.
    if (parser.parse(bytes.constData(), static_cast<size_t>(bytes.size())).get(root))
        return std::nullopt;
    simdjson::dom::object object;
    if (root.get_object().get(object))
        return std::nullopt;
    std::map<QString, DefaultsValue> values;
    // When a key occurs twice, the later field overwrites the earlier one.
    for (const auto field : object) {
        const QString key
            = QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size()));
        const simdjson::dom::element element = field.value;
        switch (element.type()) {
        case simdjson::dom::element_type::BOOL:
            // The case label has already settled the type, so value_unsafe() cannot meet an error
            // here or in the cases below.
            values[key] = bool(element.get_bool().value_unsafe());
            break;
        case simdjson::dom::element_type::INT64:
            values[key] = qint64(element.get_int64().value_unsafe());
            break;
        case simdjson::dom::element_type::DOUBLE:
            values[key] = element.get_double().value_unsafe();
            break;
        case simdjson::dom::element_type::STRING: {
            const std::string_view text = element.get_string().value_unsafe();
            values[key] = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            break;
        }
        default: {
            // Arrays, objects, null and integers beyond 64 bits signed are kept as written.
            const std::string text = simdjson::minify(element);
            // For example 9223372036854775808, one above the qint64 range, lands here: integer()
            // and number() give none for it, yet encode() writes the same digits back.
            values[key]
                = DefaultsOpaqueJson{QByteArray(text.data(), static_cast<qsizetype>(text.size()))};
            break;
        }
        }
    }
    return values;
}
