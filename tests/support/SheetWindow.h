#pragma once

#include "views/window/SheetHost.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A shown, active window whose content carries a sheet host, for tests that present sheets
// and answer them by keyboard and mouse as a user would.
struct SheetWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget *content = new QWidget(window.get());
    SheetHost *host = new SheetHost(content);

    SheetWindow()
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window->resize(900, 700);
        window->show();
        activate();
    }

    void activate() const
    {
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
    }

    // A key as the user types it: to the focused widget of this window.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget *focus = QApplication::focusWidget();
        QWidget *target = focus && focus->window() == window.get() ? focus : window.get();
        QTest::keyClick(target, key, modifiers);
    }
    void type(const QString &text) const
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : window.get(), text);
    }

    bool shows(const QWidget *panel) const { return host->isPresenting(panel); }
    QWidget *top() const { return host->topSheet(); }
};
