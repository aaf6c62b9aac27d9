#pragma once

#include <QString>
#include <optional>

// Small seams through which a window session reaches the world outside its document, so that
// every behaviour of a session can be exercised without a display or a real environment.

// The general pasteboard: copying replaces its whole content with one text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void clear() = 0;
    virtual void setText(const QString &text) = 0;
};

// Process environment variables, read when needed rather than cached.
class SessionEnvironment {
public:
    virtual ~SessionEnvironment() = default;
    virtual std::optional<QString> variable(const QString &name) const = 0;
};

// The application settings a session consults, read afresh on every use.
class SessionSettings {
public:
    virtual ~SessionSettings() = default;
    virtual bool promptIfSimulatorDisconnects() const = 0;
};

class AppSettings;

// The application's one settings object, as a session reads it.
class AppSessionSettings final : public SessionSettings {
public:
    explicit AppSessionSettings(const AppSettings &settings)
        : settings(settings)
    {
    }
    bool promptIfSimulatorDisconnects() const override;

private:
    const AppSettings &settings;
};

// The environment of this process.
class ProcessEnvironment final : public SessionEnvironment {
public:
    std::optional<QString> variable(const QString &name) const override;
};
