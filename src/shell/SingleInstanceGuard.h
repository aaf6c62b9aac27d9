#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <expected>
#include <memory>

class QLocalServer;
class QLockFile;

// Makes sure that one document store is used by one running application. The first instance
// takes a lock file in the store's folder and listens on a local socket named after it; a later
// launch finds the lock taken, hands a "reopen" request to the running instance and must exit.
class SingleInstanceGuard final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        // This process holds the lock; hand-overs arrive as `reopenRequested`.
        primary,
        // Another process holds the lock and took the reopen request.
        handedOver,
    };
    struct Failure {
        QString message;
    };

    static constexpr std::chrono::milliseconds defaultHandOverTimeout{5000};

    explicit SingleInstanceGuard(QString lockFilePath, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // The lock file that guards the store whose documents are in `sessionsFolder`.
    static QString lockFilePathForStore(const QString &sessionsFolder);
    // The local socket name that belongs to a lock file: private to the user, one per store.
    static QString serverNameFor(const QString &lockFilePath);

    // Takes the lock, or hands over to its holder. A holder that is running but does not answer
    // within `timeout` is a failure: the caller must not go on with the store either way. A lock
    // left behind by a process that has ended is taken over.
    std::expected<Outcome, Failure> claim(
        std::chrono::milliseconds timeout = defaultHandOverTimeout);

    bool isPrimary() const { return server != nullptr; }
    const QString &lockFilePath() const { return lockPath; }

signals:
    // Another launch asked this instance to reopen (main thread, from the event loop).
    void reopenRequested();

private:
    std::expected<Outcome, Failure> listen();
    void acceptConnections();

    QString lockPath;
    std::unique_ptr<QLockFile> lock;
    QLocalServer *server = nullptr;
};
