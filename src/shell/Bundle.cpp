/*
 * Turns raw UTF-8 build values into trimmed strings; a blank one becomes no value, or aborts the
 * program where a value is required.
 */
#include "shell/Bundle.h"

#include "AppInfo.h"

#include <cstdlib>

std::optional<QString> Bundle::trimmedValue(std::string_view raw)
{
    const QString trimmed = QString::fromUtf8(raw.data(), qsizetype(raw.size())).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString Bundle::requiredValue(std::string_view raw)
{
    auto value = trimmedValue(raw);
    if (!value)
        std::abort();
    return *value;
}

QString Bundle::websiteOrigin()
{
    // Checked and converted on the first call only.
    static const QString origin = requiredValue(AppInfo::websiteOrigin);
    return origin;
}
