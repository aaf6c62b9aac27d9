#pragma once

#include <QObject>

#include <csignal>
#include <expected>
#include <vector>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a request on the main thread to end the application
// as a quit from the platform would: no prompts, windows open at quit saved. The signal handler
// only writes the signal number into a pipe; everything else happens in the event loop.
//
// At most one instance exists at a time; destroying it puts the previous handlers back.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    static inline const std::vector<int> handledSignals = {SIGTERM, SIGINT, SIGHUP};

    struct Failure {
        QString message;
    };

    // Installs the handlers; fails when another instance exists or the pipe cannot be made.
    static std::expected<TerminationSignals *, Failure> install(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    // `signalNumber` arrived; emitted from the event loop of the thread that installed us, once
    // per signal delivered, so a user who presses Ctrl+C twice asks twice.
    void terminateRequested(int signalNumber);

private:
    explicit TerminationSignals(int readEnd, QObject *parent);
    void drain();

    int readEnd;
    QSocketNotifier *notifier = nullptr;
    std::vector<struct sigaction> previous;
};
