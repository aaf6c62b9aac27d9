#include "base/ReleaseElsewhere.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <vector>

namespace {

QThreadPool &pool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setObjectName(QStringLiteral("release"));
        return p;
    }();
    return *pool;
}

// What the main thread let go of during the current turn of its event loop. Waking the release
// thread costs more than freeing one lane's rows, so a turn's releases go over together.
std::vector<std::function<void()>> &mainThreadBin()
{
    static std::vector<std::function<void()>> bin;
    return bin;
}

void handOver()
{
    std::vector<std::function<void()>> taken;
    taken.swap(mainThreadBin());
    if (taken.empty())
        return;
    pool().start([taken = std::move(taken)]() mutable {
        for (std::function<void()> &destroy : taken)
            destroy();
        taken.clear();
    });
}

} // namespace

void ReleaseElsewhere::post(std::function<void()> destroy)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        pool().start(std::move(destroy));
        return;
    }
    std::vector<std::function<void()>> &bin = mainThreadBin();
    bin.push_back(std::move(destroy));
    if (bin.size() == 1)
        QMetaObject::invokeMethod(QCoreApplication::instance(), handOver, Qt::QueuedConnection);
}
