/*
 * Collapses bursts of change signals into one queued refresh guarded by a single flag, and writes
 * tooltips and window titles only when they differ.
 */
#include "views/style/CoalescedRefresh.h"

#include <QWidget>

CoalescedRefresh::CoalescedRefresh(QObject *owner, std::function<void()> refresh)
    : QObject(owner)
    , refresh(std::move(refresh))
{
}

void CoalescedRefresh::schedule()
{
    if (scheduled)
        return;
    scheduled = true;
    QMetaObject::invokeMethod(this, &CoalescedRefresh::run, Qt::QueuedConnection);
}

void CoalescedRefresh::flush()
{
    run();
}

void CoalescedRefresh::run()
{
    // A flush may already have run the refresh this queued call was posted for.
    if (!scheduled)
        return;
    // Cleared before the callback runs, so a signal that the refresh itself causes posts another
    // run for the next turn instead of being lost.
    scheduled = false;
    ++refreshes;
    refresh();
}

bool ViewText::setToolTipIfChanged(QWidget *widget, const QString &text)
{
    if (widget->toolTip() == text)
        return false;
    widget->setToolTip(text);
    return true;
}

bool ViewText::setWindowTitleIfChanged(QWidget *widget, const QString &text)
{
    if (widget->windowTitle() == text)
        return false;
    widget->setWindowTitle(text);
    return true;
}
