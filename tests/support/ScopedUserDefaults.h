#pragma once

#include "storage/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

// Points the process-wide defaults at an empty file in a temporary folder for the lifetime of
// the object, and restores the previous defaults afterwards.
class ScopedUserDefaults {
public:
    ScopedUserDefaults()
        : defaults(std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("defaults.json"))))
        , previous(UserDefaults::replaceStandard(defaults))
    {
    }
    ~ScopedUserDefaults() { UserDefaults::replaceStandard(previous); }
    ScopedUserDefaults(const ScopedUserDefaults &) = delete;
    ScopedUserDefaults &operator=(const ScopedUserDefaults &) = delete;

    UserDefaults &store() { return *defaults; }
    void set(const QString &key, DefaultsValue value)
    {
        (void)defaults->set(key, std::move(value));
    }
    void remove(const QString &key) { (void)defaults->remove(key); }

private:
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<UserDefaults> previous;
};
