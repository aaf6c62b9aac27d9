/*
 * Emits signals at CoalescedRefresh and turns the event loop by hand, so a test decides when a
 * queued refresh may run. The harness wires a source, the watcher and a run counter together;
 * tests emit, check that nothing has run yet, call processEvents() and count again. The last test
 * covers the ViewText setters, whose return value tells whether they wrote.
 */
#include "views/style/CoalescedRefresh.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

// What a view reads: two observable values.
class Source final : public QObject {
    Q_OBJECT
signals:
    void nameChanged(const QString &name);
    void countChanged();
};

// The callback captures this, so a harness must stay where it was built; its QObject members
// already rule out copying.
struct Harness {
    QObject owner;
    Source source;
    int refreshes = 0;
    // Runs inside the refresh, after the counter went up, so a hook sees 1 during the first run.
    std::function<void()> during;
    CoalescedRefresh *refresh = new CoalescedRefresh(&owner, [this] {
        ++refreshes;
        if (during)
            during();
    });

    Harness()
    {
        refresh->watch(&source, &Source::nameChanged);
        refresh->watch(&source, &Source::countChanged);
    }
};

TEST(CoalescedRefresh, ManySignalsInOneTurnRefreshOnceOnTheNextTurn)
{
    Harness h;
    emit h.source.nameChanged(QStringLiteral("a"));
    emit h.source.countChanged();
    emit h.source.nameChanged(QStringLiteral("b"));
    EXPECT_EQ(h.refreshes, 0);
    EXPECT_TRUE(h.refresh->isScheduled());
    QCoreApplication::processEvents();
    EXPECT_EQ(h.refreshes, 1);
    // A further turn shows that the three signals left no second run queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.refreshes, 1);

    emit h.source.countChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.refreshes, 2);
}

TEST(CoalescedRefresh, AFlushRunsNowAndTheQueuedTurnThenDoesNothing)
{
    Harness h;
    // With no signal before it, a flush has nothing to do and the count stays 0.
    h.refresh->flush();
    EXPECT_EQ(h.refreshes, 0);
    emit h.source.countChanged();
    h.refresh->flush();
    EXPECT_EQ(h.refreshes, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.refreshes, 1);
    EXPECT_EQ(h.refresh->refreshCount(), 1);
}

TEST(CoalescedRefresh, AChangeDuringARefreshWaitsForTheNextTurn)
{
    Harness h;
    h.during = [&h] {
        // Without this guard each refresh would schedule the next one, and the count would grow
        // with every turn.
        if (h.refreshes == 1)
            emit h.source.countChanged();
    };
    emit h.source.countChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.refreshes, 1);
    EXPECT_TRUE(h.refresh->isScheduled());
    QCoreApplication::processEvents();
    EXPECT_EQ(h.refreshes, 2);
}

TEST(CoalescedRefresh, UsesNoTimerAndNothingRunsOnceTheOwnerIsGone)
{
    int refreshes = 0;
    Source source;
    auto owner = std::make_unique<QObject>();
    auto *refresh = new CoalescedRefresh(owner.get(), [&refreshes] { ++refreshes; });
    refresh->watch(&source, &Source::countChanged);
    emit source.countChanged();
    // Checked while a refresh is pending, the moment at which a timer would be registered.
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(refresh).isEmpty());
    // The owner goes with a refresh still queued; neither that one nor the signal emitted next may
    // reach the callback.
    owner.reset();
    emit source.countChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 0);
}

TEST(ViewText, ATextIsWrittenOnlyWhenItDiffers)
{
    QLineEdit field(QStringLiteral("connection"));
    field.setCursorPosition(3);
    // Selects "nnec". QLineEdit::setText() drops the selection even for equal text but emits no
    // textChanged then, so only the surviving selection shows that nothing was written.
    field.setSelection(2, 4);
    QSignalSpy changes(&field, &QLineEdit::textChanged);

    EXPECT_FALSE(ViewText::setIfChanged(&field, QStringLiteral("connection")));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(field.selectionStart(), 2);
    EXPECT_EQ(field.selectedText(), QStringLiteral("nnec"));

    EXPECT_TRUE(ViewText::setIfChanged(&field, QStringLiteral("connected")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(field.text(), QStringLiteral("connected"));

    QLabel label;
    EXPECT_TRUE(ViewText::setIfChanged(&label, QStringLiteral("a")));
    EXPECT_FALSE(ViewText::setIfChanged(&label, QStringLiteral("a")));

    QWidget widget;
    EXPECT_TRUE(ViewText::setToolTipIfChanged(&widget, QStringLiteral("Add lane")));
    EXPECT_FALSE(ViewText::setToolTipIfChanged(&widget, QStringLiteral("Add lane")));
    EXPECT_TRUE(ViewText::setWindowTitleIfChanged(&widget, QStringLiteral("Untitled Window 1")));
    EXPECT_FALSE(ViewText::setWindowTitleIfChanged(&widget, QStringLiteral("Untitled Window 1")));
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("Untitled Window 1"));
}

} // namespace

#include "coalesced_refresh_test.moc"
