#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO where a regular file is expected. Opening it for reading waits for a writer, forever
// when there is none. So that a reader that falls for it fails its test instead of hanging it,
// the trap itself becomes that writer once `patience` has passed, and `sprung()` says so.
class FifoTrap {
public:
    explicit FifoTrap(
        const QString &path, std::chrono::milliseconds patience = std::chrono::seconds(10))
        : native(QFile::encodeName(path))
        , isMade(::mkfifo(native.constData(), 0600) == 0)
        , watcher([this, patience] { watch(patience); })
    {
    }
    ~FifoTrap()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        woken.notify_all();
        watcher.join();
    }
    FifoTrap(const FifoTrap &) = delete;
    FifoTrap &operator=(const FifoTrap &) = delete;

    bool made() const { return isMade; }
    // A reader was found waiting on the FIFO and had to be let go.
    bool sprung() const { return released.load(); }

private:
    void watch(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(mutex);
        if (woken.wait_for(lock, patience, [this] { return stopping; }))
            return;
        // Opening the writing end without waiting succeeds only while a reader has it open.
        while (!woken.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping; })) {
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                released = true;
                ::close(fd);
            }
        }
    }

    QByteArray native;
    bool isMade;
    std::atomic<bool> released = false;
    std::mutex mutex;
    std::condition_variable woken;
    bool stopping = false;
    std::thread watcher;
};
