/*
 * Keeps settings in an INI file through QSettings, writing each change out at once; reads tell a
 * missing or unusable value from a stored one.
 */
#include "app/DefaultsAccess.h"

#include <QSettings>
#include <QStandardPaths>

SettingsFileDefaults::SettingsFileDefaults(const QString &filePath)
    : settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

SettingsFileDefaults::~SettingsFileDefaults() = default;

std::optional<QString> SettingsFileDefaults::string(const QString &key)
{
    const QVariant value = settings->value(key);
    // An absent key gives an invalid value. An unquoted comma in the file makes QSettings return a
    // list, which also counts as nothing here.
    if (!value.isValid() || value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool SettingsFileDefaults::boolean(const QString &key, bool fallback)
{
    const QVariant value = settings->value(key);
    if (!value.isValid())
        return fallback;
    // Going through text accepts both a bool set in this run and the string read back from the
    // file: " TRUE " and 1 are true, while "yes" gives the fallback.
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

void SettingsFileDefaults::setString(const QString &key, const QString &value)
{
    settings->setValue(key, value);
    // Without sync() the change would wait for the event loop or the destructor.
    settings->sync();
}

void SettingsFileDefaults::setBoolean(const QString &key, bool value)
{
    settings->setValue(key, value);
    settings->sync();
}

void SettingsFileDefaults::remove(const QString &key)
{
    settings->remove(key);
    settings->sync();
}

DefaultsAccess &DefaultsAccess::standard()
{
    // The generic location does not depend on the application's name, so the path holds whether or
    // not that is set yet.
    static SettingsFileDefaults defaults(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/co.brindlework.quillmere/shell.ini"));
    return defaults;
}
