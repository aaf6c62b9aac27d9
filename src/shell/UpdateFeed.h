#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <expected>
#include <optional>

// The newest release as an update feed describes it. A feed is a small JSON object:
//   {"version": "1.2.0", "url": "https://example.org/quillmere/download"}
// "version" is a dotted version number; "url" is where the release can be had, over http or
// https only, since it is handed to the desktop to open.
struct UpdateFeedEntry {
    QString version;
    QUrl url;
};

struct UpdateFeedError {
    QString message;
};

std::expected<UpdateFeedEntry, UpdateFeedError> parseUpdateFeed(const QByteArray &json);

// A feed location from the settings: an http(s) or file URL, or a local path. Anything else
// (another scheme, blank text) gives nothing.
std::optional<QUrl> updateFeedLocation(const QString &setting);

// A dotted version number that makes up the whole text (after trimming), or nothing.
std::optional<QVersionNumber> strictVersion(const QString &text);

// Whether `candidate` is a newer release than `current`; versions that are not dotted numbers
// are never newer.
bool isNewerVersion(const QString &candidate, const QString &current);
