/*
 * Gets the bytes of a feed from disk or from the web and hands them, or an error, to one callback.
 * A local file is answered inside fetch; a web request is answered by the reply's finished
 * handler. The web path checks the size twice: while data arrives, to stop a long download, and
 * again on the body that is read.
 */
#include "shell/UpdateFeedFetcher.h"

#include "storage/RegularFile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
UpdateFeedError tooLarge()
{
    return {QStringLiteral("The update feed is too large.")};
}
} // namespace

StandardUpdateFeedFetcher::StandardUpdateFeedFetcher(QObject *parent)
    : QObject(parent)
{
}

void StandardUpdateFeedFetcher::fetch(
    const QUrl &url, QObject *context, std::function<void(Result)> done)
{
    if (url.isLocalFile()) {
        // Read on the main thread, so it must not wait: a FIFO or a device at the path is refused.
        auto bytes = RegularFile::read(url.toLocalFile(), maximumFeedSize);
        if (!bytes) {
            done(std::unexpected(bytes.error().kind == RegularFile::ReadError::Kind::tooLarge
                    ? tooLarge()
                    : UpdateFeedError{bytes.error().message}));
            return;
        }
        done(std::move(*bytes));
        return;
    }

    if (!network)
        network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects may go from http to https but not from https to http.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMilliseconds);
    QNetworkReply *reply = network->get(request);
    auto oversized = std::make_shared<bool>(false);
    // abort() makes the reply emit finished, possibly before it returns, so the flag is set first;
    // the handler then reports the size and not a cancelled request.
    connect(reply, &QNetworkReply::downloadProgress, reply,
        [reply, oversized](qint64 received, qint64) {
            if (received > maximumFeedSize) {
                *oversized = true;
                reply->abort();
            }
        });
    QPointer<QObject> guard(context);
    connect(
        reply, &QNetworkReply::finished, reply, [reply, guard, oversized, done = std::move(done)] {
            // The reply is still emitting this signal, so it is deleted later; doing this ahead of
            // the returns frees it on each path.
            reply->deleteLater();
            if (!guard)
                return;
            if (*oversized) {
                done(std::unexpected(tooLarge()));
                return;
            }
            if (reply->error() != QNetworkReply::NoError) {
                done(std::unexpected(UpdateFeedError{reply->errorString()}));
                return;
            }
            // One byte beyond the limit is asked for, so that a body of exactly 65536 bytes passes
            // while a longer one shows itself as 65537.
            QByteArray bytes = reply->read(maximumFeedSize + 1);
            if (bytes.size() > maximumFeedSize) {
                done(std::unexpected(tooLarge()));
                return;
            }
            done(std::move(bytes));
        });
}
