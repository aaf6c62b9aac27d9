#pragma once

#include "shell/UpdateFeed.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <expected>
#include <functional>

class QNetworkAccessManager;

// Fetches the text of an update feed.
class UpdateFeedFetcher {
public:
    using Result = std::expected<QByteArray, UpdateFeedError>;
    virtual ~UpdateFeedFetcher() = default;

    // Calls `done` once on the calling thread, unless `context` is destroyed first. A local file
    // is read before `fetch` returns; a web address answers later from the event loop.
    virtual void fetch(const QUrl &url, QObject *context, std::function<void(Result)> done) = 0;
};

// Local files directly, http and https through the network. Feeds are small: anything larger
// than `maximumFeedSize` is refused rather than read.
class StandardUpdateFeedFetcher final : public QObject, public UpdateFeedFetcher {
    Q_OBJECT
public:
    static constexpr qint64 maximumFeedSize = 64 * 1024;
    static constexpr int transferTimeoutMilliseconds = 15000;

    explicit StandardUpdateFeedFetcher(QObject *parent = nullptr);
    void fetch(const QUrl &url, QObject *context, std::function<void(Result)> done) override;

private:
    QNetworkAccessManager *network = nullptr;
};
