/*
 * Adapts the typed defaults store to the shell's narrow interface: reads answer absent values with
 * nothing or a fallback, and writes turn a failure into a logged warning, so callers never see
 * one.
 */
#include "shell/DefaultsAccess.h"

#include "storage/UserDefaults.h"

#include <QDebug>

namespace {
void warnIfFailed(const std::expected<void, DefaultsWriteError> &written, const QString &key)
{
    if (!written)
        qWarning().noquote() << "Could not write the default" << key << ":"
                             << written.error().message;
}
} // namespace

UserDefaults &UserDefaultsAccess::store() const
{
    return fixed ? *fixed : UserDefaults::standard();
}

std::optional<QString> UserDefaultsAccess::string(const QString &key)
{
    const auto value = store().object(key);
    // A value of another type counts as absent; it is not converted to text.
    if (!value || !std::holds_alternative<QString>(*value))
        return std::nullopt;
    return std::get<QString>(*value);
}

bool UserDefaultsAccess::boolean(const QString &key, bool fallback)
{
    UserDefaults &defaults = store();
    // Asking `contains` first keeps a stored false apart from a missing key: with a fallback of
    // true, a stored false still gives false.
    return defaults.contains(key) ? defaults.boolean(key) : fallback;
}

void UserDefaultsAccess::setString(const QString &key, const QString &value)
{
    warnIfFailed(store().set(key, value), key);
}

void UserDefaultsAccess::setBoolean(const QString &key, bool value)
{
    warnIfFailed(store().set(key, value), key);
}

void UserDefaultsAccess::remove(const QString &key)
{
    warnIfFailed(store().remove(key), key);
}

DefaultsAccess &DefaultsAccess::standard()
{
    static UserDefaultsAccess access;
    return access;
}
