/*
 * Moves the keyboard focus among the filter fields of one group and recognises the keys that do
 * so. A move starts at the nearest peer around the given view, takes its group, collects the
 * matching peers of the whole window, sorts them by their place on screen and focuses the
 * neighbour. Nothing is cached: the list is built anew for each move, so fields may come, go or
 * change group in between.
 */
#include "views/editing/FilterFocusGroup.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <numeric>

QList<qsizetype> FilterFocusGroup::readingOrder(const QList<QPoint> &positions, int tolerance)
{
    // Tops within the tolerance of each other are not an order by themselves (0 and 6 and 6 and
    // 12 would be "equal", 0 and 12 not), so the rows are settled first and sorted after.
    QList<qsizetype> order(positions.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return positions[a].y() < positions[b].y(); });
    auto rowStart = order.begin();
    // With a tolerance of 8, tops 0, 6 and 12 give two rows: 0 and 6 share the first, and 12 lies
    // beyond 0 + 8 and starts the next. The tolerance must not be negative: a row then holds at
    // least its first peer, and that is what makes the loop advance.
    while (rowStart != order.end()) {
        const int rowTop = positions[*rowStart].y();
        auto rowEnd = std::find_if(rowStart, order.end(),
            [&](qsizetype i) { return positions[i].y() > rowTop + tolerance; });
        std::stable_sort(rowStart, rowEnd,
            [&](qsizetype a, qsizetype b) { return positions[a].x() < positions[b].x(); });
        rowStart = rowEnd;
    }
    return order;
}

void collectFilterFocusPeers(QWidget *root, std::optional<QUuid> id, QList<FilterFocusPeer *> &list)
{
    if (!root)
        return;
    if (auto *peer = dynamic_cast<FilterFocusPeer *>(root)) {
        // A peer that is disabled or in another group is not listed, but the search goes on into
        // its children.
        if (peer->acceptsFilterFocus() && peer->focusGroupID() == id) {
            list.append(peer);
            return;
        }
    }
    for (QObject *child : root->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isHidden() && !widget->isWindow())
            collectFilterFocusPeers(widget, id, list);
    }
}

namespace {

FilterFocusPeer *nearestPeer(QWidget *view)
{
    // The window itself is still tested, but the walk does not go on to the window's parent.
    for (QWidget *w = view; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto *peer = dynamic_cast<FilterFocusPeer *>(w))
            return peer;
    }
    return nullptr;
}

} // namespace

QList<FilterFocusPeer *> filterFocusPeers(QWidget *view)
{
    if (!view)
        return {};
    FilterFocusPeer *own = nearestPeer(view);
    // A view outside any peer counts as having no group, so it finds the peers without one.
    const std::optional<QUuid> id = own ? own->focusGroupID() : std::nullopt;
    QWidget *window = view->window();
    QList<FilterFocusPeer *> found;
    collectFilterFocusPeers(window, id, found);
    QList<QPoint> positions;
    positions.reserve(found.size());
    // Positions are taken relative to the window because peers may sit in different parents, whose
    // own coordinates cannot be compared.
    for (FilterFocusPeer *peer : found)
        positions.append(peer->peerWidget()->mapTo(window, QPoint(0, 0)));
    QList<FilterFocusPeer *> sorted;
    sorted.reserve(found.size());
    for (qsizetype i : FilterFocusGroup::readingOrder(positions))
        sorted.append(found[i]);
    return sorted;
}

void moveFocusInFilterGroup(QWidget *view, bool backward)
{
    const QList<FilterFocusPeer *> peers = filterFocusPeers(view);
    if (peers.isEmpty())
        return;
    qsizetype i = 0;
    for (qsizetype k = 0; k < peers.size(); ++k) {
        QWidget *w = peers[k]->peerWidget();
        // The view may be the peer itself, a widget inside it or a container around it; the first
        // match in reading order is the start.
        if (w == view || w->isAncestorOf(view) || view->isAncestorOf(w)) {
            i = k;
            break;
        }
    }
    const qsizetype count = peers.size();
    // Of three peers, forward from index 2 gives 3 % 3 = 0 and backward from 0 gives 2. Backward
    // has its own case because -1 % 3 is -1 in C++.
    const qsizetype next = backward ? (i == 0 ? count - 1 : i - 1) : (i + 1) % count;
    QWidget *target = peers[next]->peerWidget();
    target->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    for (QWidget *w = target->parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(target);
            break;
        }
    }
}

bool isCommandReturnKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // Masking drops the keypad flag, which the keypad's Enter carries, while Ctrl+Shift+Return
    // still fails the exact comparison.
    const Qt::KeyboardModifiers relevant = modifiers
        & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return relevant == Qt::ControlModifier && (key == Qt::Key_Return || key == Qt::Key_Enter);
}

bool claimFilterKeyOverride(QEvent *event, bool withEscape)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    switch (static_cast<const QKeyEvent *>(event)->key()) {
    case Qt::Key_Escape:
        if (!withEscape)
            return false;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        break;
    default:
        return false;
    }
    // Accepting the override makes Qt deliver the key to the view as an ordinary key press instead
    // of running a shortcut.
    event->accept();
    return true;
}

bool moveFocusOnTab(QWidget *view, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        return false;
    event->accept();
    moveFocusInFilterGroup(
        view, event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
    return true;
}

bool isCommandReturnEvent(const QEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return isCommandReturnKeyPress(key->key(), key->modifiers());
}

void fireCommandEnter(QWidget *view)
{
    if (FilterFocusPeer *peer = nearestPeer(view))
        peer->commandEnter();
}
