#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// A view's link to what it reads: it connects to the signals of the objects it shows, and any
// number of them within one event-loop turn cause one refresh, on the next turn. Nothing runs
// while nothing changes (no timer).
class CoalescedRefresh final : public QObject {
    Q_OBJECT
public:
    // `refresh` runs with `owner` alive: the helper is its child.
    CoalescedRefresh(QObject *owner, std::function<void()> refresh);

    // Refreshes after every emission of `signal` of `sender` (its arguments are not used).
    template <typename Sender, typename Signal> void watch(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, &CoalescedRefresh::schedule);
    }

    void schedule();
    // Runs a scheduled refresh now, as before a first paint; nothing when none is scheduled.
    void flush();
    bool isScheduled() const { return scheduled; }
    int refreshCount() const { return refreshes; }

private:
    void run();

    std::function<void()> refresh;
    bool scheduled = false;
    int refreshes = 0;
};

// A text is written into a widget only when it differs from what the widget shows: writing the
// same text again would reset a field's cursor and selection and relayout a label. Each returns
// whether it wrote.
namespace ViewText {

template <typename Widget> bool setIfChanged(Widget *widget, const QString &text)
{
    if (widget->text() == text)
        return false;
    widget->setText(text);
    return true;
}

bool setToolTipIfChanged(QWidget *widget, const QString &text);
bool setWindowTitleIfChanged(QWidget *widget, const QString &text);

} // namespace ViewText
