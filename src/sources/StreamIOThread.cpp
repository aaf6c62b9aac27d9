/*
 * Runs posted calls in order on one lazily created thread with its own event loop, and takes that
 * thread down with the application object. The mutex guards the thread and root pointers, which
 * are set and cleared together.
 */
#include "sources/StreamIOThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <mutex>

namespace StreamIOThread {

namespace {

struct Instance {
    QThread *thread = nullptr;
    QObject *root = nullptr;
};

std::mutex instanceMutex;
Instance instance;

void shutDown()
{
    Instance ending;
    {
        std::lock_guard guard(instanceMutex);
        ending = instance;
        instance = {};
    }
    if (!ending.thread)
        return;
    // Blocks until the root and its children are deleted on their own thread; this must precede
    // quit(), since the queued call needs a running event loop.
    QMetaObject::invokeMethod(
        ending.root, [root = ending.root] { delete root; }, Qt::BlockingQueuedConnection);
    ending.thread->quit();
    ending.thread->wait();
    delete ending.thread;
}

} // namespace

void post(std::function<void(QObject *root)> call)
{
    std::lock_guard guard(instanceMutex);
    if (!instance.thread) {
        instance.thread = new QThread;
        instance.thread->setObjectName(QStringLiteral("quillmere-stream-io"));
        instance.root = new QObject;
        instance.root->moveToThread(instance.thread);
        instance.thread->start();
        qAddPostRoutine(shutDown);
    }
    QMetaObject::invokeMethod(
        instance.root, [root = instance.root, call = std::move(call)] { call(root); },
        Qt::QueuedConnection);
}

} // namespace StreamIOThread
