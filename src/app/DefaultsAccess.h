#pragma once

#include <QString>

#include <memory>
#include <optional>

// The few user defaults the shell reads and writes itself. A narrow seam so that the shell
// depends on no particular store and tests can hand in an in-memory one.
class DefaultsAccess {
public:
    virtual ~DefaultsAccess() = default;

    virtual std::optional<QString> string(const QString &key) = 0;
    // Absent or unreadable values give `fallback`.
    virtual bool boolean(const QString &key, bool fallback = false) = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setBoolean(const QString &key, bool value) = 0;
    virtual void remove(const QString &key) = 0;

    // The application's own defaults, made on first use.
    static DefaultsAccess &standard();
};

// Defaults kept in an INI file through QSettings; only text and boolean values are stored, which
// that format keeps intact.
class SettingsFileDefaults final : public DefaultsAccess {
public:
    explicit SettingsFileDefaults(const QString &filePath);
    ~SettingsFileDefaults() override;

    std::optional<QString> string(const QString &key) override;
    bool boolean(const QString &key, bool fallback = false) override;
    void setString(const QString &key, const QString &value) override;
    void setBoolean(const QString &key, bool value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<class QSettings> settings;
};
