/*
 * Lays modal panels over a window's content and keeps keyboard input with the topmost one.
 * Presenting wraps the panel in a SheetFrame card and pushes it on `stack`, whose last entry is
 * the top; the first push also installs an application-wide event filter and a focus watch.
 * Dismissal, Escape and unexpected destruction all end in removeSheet, which removes both again
 * once the stack is empty. Entries hold guarded pointers, because callbacks run during a removal
 * may delete widgets.
 */
#include "views/window/SheetHost.h"

#include "views/style/ViewColors.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qreal frameRadius = 10;

bool takesTabFocus(const QWidget *widget, const QWidget *within)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()
        && widget->isVisibleTo(within);
}

bool isQuitSequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return false;
    const auto quit = QKeySequence::keyBindings(QKeySequence::Quit);
    // Some platforms have no standard Quit binding, so Ctrl+Q is accepted as well.
    return std::ranges::find(quit, sequence) != quit.end()
        || sequence == QKeySequence(Qt::CTRL | Qt::Key_Q);
}

} // namespace

// Holds one panel: draws the sheet's card, keeps Tab inside it and turns Escape into the user's
// dismissal.
class SheetFrame final : public QWidget {
public:
    SheetFrame(SheetHost *host, QWidget *panel)
        : QWidget(host)
        , host(host)
    {
        // An unhandled press on the card would otherwise travel up to the host and count as a
        // press on the backdrop.
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::ClickFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
    }

protected:
    bool event(QEvent *event) override
    {
        // Accepting ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
        // matching it against shortcuts.
        if (event->type() == QEvent::ShortcutOverride) {
            // Escape belongs to the sheet, whatever the window beneath binds to it.
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                event->accept();
                return true;
            }
        }
        const bool handled = QWidget::event(event);
        // A panel whose size hint changes causes a LayoutRequest here, and the host then sizes the
        // card from the new hint.
        if (event->type() == QEvent::LayoutRequest)
            host->layoutSheets();
        return handled;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            host->cancelByUser(this);
            return;
        }
        QWidget::keyPressEvent(event);
    }

    // A child's Tab request climbs through its parents to this override, which walks the circular
    // focus chain once and wraps among the card's own Tab widgets. Returning true with nothing to
    // focus keeps Tab from moving on to the window beneath.
    bool focusNextPrevChild(bool next) override
    {
        QList<QWidget *> chain;
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && takesTabFocus(w, this))
                chain.append(w);
        }
        if (chain.isEmpty())
            return true;
        const qsizetype at = chain.indexOf(QApplication::focusWidget());
        const qsizetype count = chain.size();
        // Going back adds count - 1 so the remainder stays non-negative: from index 0 of 3, (0 +
        // 2) % 3 gives 2. With focus on none of them, such as on the frame, Tab takes the first
        // and Backtab the last.
        const qsizetype to
            = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
        chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-wide outline, centred on its path, inside the widget: a
        // width of 100 leaves a path from 0.5 to 99.5.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(ViewColors::color(NamedColor::separator), 1));
        painter.setBrush(ViewColors::color(NamedColor::platformWindowBackground));
        painter.drawRoundedRect(card, frameRadius, frameRadius);
    }

private:
    SheetHost *host;
};

SheetHost::SheetHost(QWidget *content)
    : QWidget(content)
    , content(content)
{
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    hide();
    content->installEventFilter(this);
    setGeometry(content->rect());
}

SheetHost::~SheetHost()
{
    // The cards die with the host's children, after this body: they must not call back.
    for (const Sheet &sheet : stack) {
        if (sheet.frame)
            disconnect(sheet.frame, nullptr, this, nullptr);
        if (sheet.panel)
            disconnect(sheet.panel, nullptr, this, nullptr);
    }
    stack.clear();
    // Ends the focus watch before the children are destroyed, since their loss of focus could
    // otherwise call into a host already torn down.
    setPresenting(false);
}

// In an 800 by 600 host, a 440 by 200 hint stays whole and lands at x = 180, y = 12. A 900-wide
// hint is cut to 776, and a host narrower than both margins together gives width 0.
QRect SheetHost::sheetGeometry(QSize hostSize, QSize hint)
{
    const int width = std::max(0, std::min(hint.width(), hostSize.width() - 2 * sheetMargin));
    const int height = std::max(0, std::min(hint.height(), hostSize.height() - 2 * sheetMargin));
    return QRect((hostSize.width() - width) / 2, sheetMargin, width, height);
}

bool SheetHost::passesBeneathSheets(const QAction *action)
{
    if (!action)
        return false;
    if (action->menuRole() == QAction::QuitRole)
        return true;
    return std::ranges::any_of(action->shortcuts(), isQuitSequence);
}

bool SheetHost::passesBeneathSheets(const QShortcut *shortcut)
{
    return shortcut && std::ranges::any_of(shortcut->keys(), isQuitSequence);
}

void SheetHost::present(QWidget *panel, SheetOptions options)
{
    if (!panel || isPresenting(panel))
        return;
    // Only the first sheet records the focus outside; under later ones, the sheet beneath keeps
    // its own lastFocus.
    if (stack.empty()) {
        QWidget *focus = QApplication::focusWidget();
        focusBefore = focus && focus->window() == window() ? focus : nullptr;
    }
    // Taken before the panel moves into its card, which forgets it.
    QWidget *initialFocus = panel->focusWidget();
    auto *frame = new SheetFrame(this, panel);
    connect(frame, &QObject::destroyed, this, &SheetHost::forgetDestroyed);
    connect(panel, &QObject::destroyed, this, &SheetHost::forgetDestroyed);
    // The entry goes in before anything is shown or focused, because the focus watch and
    // layoutSheets both work from the stack.
    stack.push_back({frame, panel, initialFocus, std::move(options)});
    setGeometry(content->rect());
    setPresenting(true);
    show();
    raise();
    layoutSheets();
    frame->show();
    frame->raise();
    focusTopSheet();
    update();
}

void SheetHost::dismiss(QWidget *panel, SheetDismissal reason)
{
    const auto found
        = std::ranges::find_if(stack, [panel](const Sheet &s) { return s.panel == panel; });
    // A null panel needs its own check: it would equal an entry whose guarded pointer has been
    // cleared.
    if (found == stack.end() || !panel)
        return;
    removeSheet(std::size_t(found - stack.begin()), reason);
}

void SheetHost::cancelByUser(QWidget *frame)
{
    const auto found
        = std::ranges::find_if(stack, [frame](const Sheet &s) { return s.frame == frame; });
    if (found == stack.end() || !found->options.escapeCancels)
        return;
    removeSheet(std::size_t(found - stack.begin()), SheetDismissal::byUser);
}

// Every removal ends here, for a sheet anywhere in the stack. The order is: out of the stack,
// hidden, cancel, `dismissed`, then focus.
void SheetHost::removeSheet(std::size_t index, SheetDismissal reason)
{
    Sheet sheet = std::move(stack[index]);
    stack.erase(stack.begin() + std::ptrdiff_t(index));
    if (sheet.panel)
        disconnect(sheet.panel, &QObject::destroyed, this, &SheetHost::forgetDestroyed);
    if (sheet.frame) {
        disconnect(sheet.frame, &QObject::destroyed, this, &SheetHost::forgetDestroyed);
        sheet.frame->hide();
        // Deferred, because the removal may come from a key press or click still being handled
        // inside this card. The panel, its child, goes with it.
        sheet.frame->deleteLater();
    }
    // The sheet is out of the stack before its cancel runs, so a cancel that presents or
    // dismisses sheets sees the stack as the user does.
    const QPointer<SheetHost> self(this);
    if (reason == SheetDismissal::byUser && sheet.options.onCancel)
        sheet.options.onCancel();
    // A cancel may close the window, and the host with it.
    if (!self)
        return;
    emit dismissed(sheet.panel, reason);
    // Checked after the callbacks: if onCancel or a `dismissed` receiver presented another sheet,
    // the host stays up and the top sheet gets the focus.
    if (stack.empty()) {
        setPresenting(false);
        hide();
        if (focusBefore)
            focusBefore->setFocus(Qt::OtherFocusReason);
        focusBefore = nullptr;
    } else {
        focusTopSheet();
    }
    update();
}

void SheetHost::forgetDestroyed(QObject *gone)
{
    // A panel deleted by its presenter (or its card) leaves without running its cancel. A
    // widget reports its destruction while its guarded pointers still hold it.
    const auto found = std::ranges::find_if(stack, [gone](const Sheet &s) {
        return s.frame == gone || s.panel == gone || !s.frame || !s.panel;
    });
    if (found != stack.end())
        removeSheet(std::size_t(found - stack.begin()), SheetDismissal::presenterChanged);
}

QWidget *SheetHost::topFrame() const
{
    return stack.empty() ? nullptr : stack.back().frame.data();
}

QWidget *SheetHost::topSheet() const
{
    return stack.empty() ? nullptr : stack.back().panel.data();
}

QList<QWidget *> SheetHost::sheets() const
{
    QList<QWidget *> result;
    for (const Sheet &sheet : stack)
        result.append(sheet.panel);
    return result;
}

bool SheetHost::isPresenting(const QWidget *panel) const
{
    return panel
        && std::ranges::any_of(stack, [panel](const Sheet &s) { return s.panel == panel; });
}

// Lower cards are placed too, and the repaint moves the shadows the host draws around them.
void SheetHost::layoutSheets()
{
    for (const Sheet &sheet : stack) {
        if (sheet.frame)
            sheet.frame->setGeometry(sheetGeometry(size(), sheet.frame->sizeHint()));
    }
    update();
}

// Tries the remembered widget, then the card's first Tab widget, then the frame itself, so Escape
// still reaches a sheet that has nothing to focus.
void SheetHost::focusTopSheet()
{
    QWidget *frame = topFrame();
    if (!frame)
        return;
    QWidget *target = stack.back().lastFocus;
    if (!target || !frame->isAncestorOf(target) || !takesTabFocus(target, frame)) {
        target = nullptr;
        for (QWidget *w = frame->nextInFocusChain(); w && w != frame; w = w->nextInFocusChain()) {
            if (frame->isAncestorOf(w) && takesTabFocus(w, frame)) {
                target = w;
                break;
            }
        }
    }
    (target ? target : frame)->setFocus(Qt::OtherFocusReason);
}

void SheetHost::keepFocusInTopSheet(QWidget *now)
{
    QWidget *frame = topFrame();
    if (!frame || !now || now->window() != window())
        return;
    if (frame->isAncestorOf(now)) {
        // Where focus goes back to when the sheet above this one leaves.
        stack.back().lastFocus = now;
        return;
    }
    // Focus in the content or a lower card is sent back to the top. The frame itself is exempt,
    // being the fallback target of focusTopSheet.
    if (now != frame)
        focusTopSheet();
}

void SheetHost::setPresenting(bool presenting)
{
    // present calls this for each sheet; without the guard a second connection would overwrite the
    // handle in focusWatch, and the first could no longer be disconnected through it.
    if (presenting == filteringApplication)
        return;
    filteringApplication = presenting;
    if (presenting) {
        qApp->installEventFilter(this);
        focusWatch = connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { keepFocusInTopSheet(now); });
    } else {
        qApp->removeEventFilter(this);
        disconnect(focusWatch);
    }
}

bool SheetHost::blocksShortcut(QObject *receiver) const
{
    QWidget *active = QApplication::activeWindow();
    QWidget *focus = QApplication::focusWidget();
    // The filter sees the whole application's shortcuts, so those used from other windows must be
    // let through.
    const bool fromThisWindow = active == window() || (focus && focus->window() == window());
    if (!fromThisWindow)
        return false;
    QWidget *frame = topFrame();
    const auto insideTopSheet = [frame](const QObject *object) {
        const auto *widget = qobject_cast<const QWidget *>(object);
        return frame && widget && (widget == frame || frame->isAncestorOf(widget));
    };
    if (auto *action = qobject_cast<QAction *>(receiver)) {
        if (passesBeneathSheets(action))
            return false;
        return !std::ranges::any_of(action->associatedObjects(), insideTopSheet);
    }
    if (auto *shortcut = qobject_cast<QShortcut *>(receiver))
        return !passesBeneathSheets(shortcut) && !insideTopSheet(shortcut->parent());
    return !insideTopSheet(receiver);
}

bool SheetHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == content && event->type() == QEvent::Resize) {
        setGeometry(content->rect());
        layoutSheets();
        return false;
    }
    if (event->type() == QEvent::Shortcut && filteringApplication && blocksShortcut(watched))
        return true;
    return false;
}

void SheetHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewColors::color(NamedColor::sheetBackdrop));
    // A soft shadow under each card, drawn here so the cards need no graphics effect.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Sheet &sheet : stack) {
        if (!sheet.frame)
            continue;
        const QRectF card = sheet.frame->geometry();
        // Six faint layers overlap near the card and thin out to 9 beyond its sides. The uneven
        // offsets push the shadow down: the outermost reaches 7 above the card and 12 below.
        for (int ring = 1; ring <= 6; ++ring) {
            const qreal grow = ring * 1.5;
            painter.setBrush(QColor(0, 0, 0, 14));
            painter.drawRoundedRect(card.adjusted(-grow, -grow + 2, grow, grow + 3),
                frameRadius + grow, frameRadius + grow);
        }
    }
}

void SheetHost::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit backdropPressed();
}
