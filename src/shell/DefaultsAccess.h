#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// The few user defaults the shell reads and writes itself. A narrow seam so that tests can hand
// in an in-memory store.
class DefaultsAccess {
public:
    virtual ~DefaultsAccess() = default;

    virtual std::optional<QString> string(const QString &key) = 0;
    // Absent values give `fallback`.
    virtual bool boolean(const QString &key, bool fallback = false) = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setBoolean(const QString &key, bool value) = 0;
    virtual void remove(const QString &key) = 0;

    // The application's typed defaults (`UserDefaults::standard()` at the time of each call).
    static DefaultsAccess &standard();
};

// A `DefaultsAccess` over a typed defaults store. A failed write is reported as a warning: none
// of the shell's keys is worth interrupting the user for.
class UserDefaultsAccess final : public DefaultsAccess {
public:
    // No store: the process-wide one, looked up on every call so that a replaced one is used.
    explicit UserDefaultsAccess(UserDefaults *defaults = nullptr)
        : fixed(defaults)
    {
    }

    std::optional<QString> string(const QString &key) override;
    bool boolean(const QString &key, bool fallback = false) override;
    void setString(const QString &key, const QString &value) override;
    void setBoolean(const QString &key, bool value) override;
    void remove(const QString &key) override;

private:
    UserDefaults &store() const;
    UserDefaults *fixed;
};
