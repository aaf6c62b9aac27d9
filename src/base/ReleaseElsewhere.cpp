#include "base/ReleaseElsewhere.h"

#include <QThreadPool>

void ReleaseElsewhere::post(std::function<void()> destroy)
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setObjectName(QStringLiteral("release"));
        return p;
    }();
    pool->start(std::move(destroy));
}
