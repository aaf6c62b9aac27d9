#include "shell/StatusFooterMessages.h"

#include <QThread>

StatusFooterMessages::StatusFooterMessages(QObject *parent)
    : QObject(parent)
{
}

StatusFooterMessages &StatusFooterMessages::shared()
{
    // Kept for the life of the process, like the windows that observe it.
    static auto *instance = new StatusFooterMessages;
    return *instance;
}

void StatusFooterMessages::setCurrent(const StatusFooterAdvice &newAdvice)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (newAdvice == advice)
        return;
    advice = newAdvice;
    emit currentChanged(advice);
}
