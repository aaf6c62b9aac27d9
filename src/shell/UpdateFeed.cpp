/*
 * Checks text that comes from outside, a feed's JSON and the configured feed location, and turns
 * it into typed values or a refusal. parseUpdateFeed and isNewerVersion both rest on
 * strictVersion, so a version that the parser accepts can also be compared. Web addresses pass the
 * same scheme test in both places and must name a host.
 */
#include "shell/UpdateFeed.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}
} // namespace

std::optional<QVersionNumber> strictVersion(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype suffix = 0;
    QVersionNumber version = QVersionNumber::fromString(trimmed, &suffix);
    // suffix is the index at which the number ended: for "1.2.0-rc1" it is 5 of 9 characters, so
    // the text is refused.
    if (version.isNull() || suffix != trimmed.size())
        return std::nullopt;
    // QVersionNumber ranks 1.2.0 above 1.2; dropping trailing zeros makes the two equal, so
    // neither is newer than the other.
    return version.normalized();
}

bool isNewerVersion(const QString &candidate, const QString &current)
{
    const auto newer = strictVersion(candidate);
    const auto running = strictVersion(current);
    return newer && running && *newer > *running;
}

std::expected<UpdateFeedEntry, UpdateFeedError> parseUpdateFeed(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(
            UpdateFeedError{QStringLiteral("The update feed is not a JSON object.")});
    const QJsonObject object = document.object();

    // A missing key or a value that is not a JSON string, such as the number 1.2, becomes empty
    // text here and is refused by the check below.
    const QString version = object.value(QLatin1String("version")).toString().trimmed();
    if (!strictVersion(version))
        return std::unexpected(
            UpdateFeedError{QStringLiteral("The update feed has no valid \"version\".")});

    const QUrl url(object.value(QLatin1String("url")).toString().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty())
        return std::unexpected(
            UpdateFeedError{QStringLiteral("The update feed has no valid http or https \"url\".")});
    return UpdateFeedEntry{version, url};
}

std::optional<QUrl> updateFeedLocation(const QString &setting)
{
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Tested before the URL parse, because a plain path has no scheme and would end in the refusal
    // at the bottom, as a relative path does.
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
        return url;
    if (isWebScheme(url) && !url.host().isEmpty())
        return url;
    return std::nullopt;
}
