#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

// A JSON value of another kind (array or object) that someone else put into the defaults file.
// It is kept verbatim, as compact JSON text, so that writing other keys never loses it.
struct DefaultsOpaqueJson {
    QByteArray json;
    bool operator==(const DefaultsOpaqueJson &) const = default;
};

// One stored default. Unlike QSettings' INI files the kind survives a round trip: an integer
// stays an integer, a double stays a double (5.0 is written "5.0", never "5").
using DefaultsValue = std::variant<bool, qint64, double, QString, DefaultsOpaqueJson>;

struct DefaultsWriteError {
    QString message;
};

// The application's typed key-value defaults, kept as one flat JSON object in a file.
//
// Every read first looks at the file (size and modification time, nanoseconds) and parses it
// again only when it changed, so edits by other programs are seen at the next read. Every write
// re-reads the file, changes only its own key and writes the whole object atomically, so values
// that someone else wrote meanwhile are kept. A file that is not a JSON object reads as empty;
// before it is replaced by a write it is kept beside the file as "<name>.corrupt". So is a file
// larger than `maximumFileSize`, which is not read. Anything but a regular file at the path
// (a FIFO, a device) is not read either, and reads as empty.
//
// Thread-safe; the application uses it from the main thread.
class UserDefaults {
public:
    static constexpr qint64 maximumFileSize = 4 * 1024 * 1024;

    explicit UserDefaults(QString filePath);

    const QString &filePath() const { return path; }

    // The process-wide defaults: the file named by QUILLMERE_DEFAULTS_FILE when that variable is
    // set, otherwise "co.brindlework.quillmere/defaults.json" under the user's configuration
    // folder. Made on first use.
    static UserDefaults &standard();
    static QString standardFilePath();
    // Replaces the process-wide defaults (tests point it at a temporary file); gives the previous
    // one back so that it can be restored.
    static std::shared_ptr<UserDefaults> replaceStandard(std::shared_ptr<UserDefaults> defaults);

    std::optional<DefaultsValue> object(const QString &key);
    bool contains(const QString &key) { return object(key).has_value(); }

    // Text reading: a text gives itself, a number its decimal text, a boolean "1" or "0";
    // anything else (or nothing) gives none.
    std::optional<QString> string(const QString &key);
    // Boolean reading: a boolean gives itself, a number is true when non-zero, a text is true
    // when it starts (after blanks, a sign and zeros) with Y, y, T, t or a digit 1-9. Absent or
    // other values give false.
    bool boolean(const QString &key);
    // The stored value only when it is an integer.
    std::optional<qint64> integer(const QString &key);
    // The stored value when it is a number (integer or double).
    std::optional<double> number(const QString &key);

    std::expected<void, DefaultsWriteError> set(const QString &key, DefaultsValue value);
    std::expected<void, DefaultsWriteError> remove(const QString &key);

    // Encoding and decoding of the file's content; exposed for tests and for fuzzing.
    static QByteArray encode(const std::map<QString, DefaultsValue> &values);
    static std::optional<std::map<QString, DefaultsValue>> decode(const QByteArray &bytes);

private:
    struct FileStamp {
        bool exists = false;
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileStamp &) const = default;
    };

    FileStamp currentStamp() const;
    void refreshLocked();
    std::expected<void, DefaultsWriteError> writeLocked(
        const QString &key, std::optional<DefaultsValue> value);

    QString path;
    std::mutex mutex;
    std::map<QString, DefaultsValue> values;
    FileStamp loadedStamp;
    bool loadedOnce = false;
    bool fileIsCorrupt = false;
};
