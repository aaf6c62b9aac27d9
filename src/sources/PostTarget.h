#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <memory>
#include <mutex>

// A QObject that other threads may post calls to for as long as it lives. The object clears the
// target in its destructor (on its own thread); a post after that does nothing. A call that is
// posted but not yet run when the object is destroyed is dropped with the object's events.
class PostTarget {
public:
    explicit PostTarget(QObject *object = nullptr)
        : object(object)
    {
    }

    void set(QObject *newObject)
    {
        std::lock_guard guard(mutex);
        object = newObject;
    }
    void clear() { set(nullptr); }

    // Queues `call(object)` on the object's thread. Returns false when the object is gone.
    template <typename Call> bool post(Call &&call)
    {
        std::lock_guard guard(mutex);
        if (!object)
            return false;
        QMetaObject::invokeMethod(
            object, [target = object, call = std::forward<Call>(call)] { call(target); },
            Qt::QueuedConnection);
        return true;
    }

private:
    std::mutex mutex;
    QObject *object;
};

using PostTargetPtr = std::shared_ptr<PostTarget>;

// A target for `context` (a QObject of the calling thread; the application object when none is
// given) that is cleared when the context is destroyed, so background work can post its result
// without knowing whether the receiver still exists. `release` (on the context's thread) drops
// the watch once the result is in.
struct ContextTarget {
    PostTargetPtr target;
    QMetaObject::Connection watch;

    static ContextTarget watching(QObject *context)
    {
        if (!context)
            context = QCoreApplication::instance();
        ContextTarget result{std::make_shared<PostTarget>(context), {}};
        if (context) {
            result.watch = QObject::connect(
                context, &QObject::destroyed, [target = result.target] { target->clear(); });
        }
        return result;
    }
    void release() { QObject::disconnect(watch); }
};
