#include "sources/SourcesThreadPool.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

QThreadPool &sourcesThreadPool()
{
    // Many lanes may page at once, and each task mostly waits on its child.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}
