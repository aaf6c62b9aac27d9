#pragma once

#include <QList>
#include <QPoint>
#include <QUuid>

#include <optional>

class QKeyEvent;
class QEvent;
class QWidget;

// A filter text view that takes part in a window's filter focus group: Tab and Shift+Tab in
// it, and Return in a chip field, move the keyboard focus among the editable peers of the same
// group, in reading order of their places in the window.
class FilterFocusPeer {
public:
    virtual ~FilterFocusPeer() = default;

    virtual QWidget *peerWidget() = 0;
    // Enabled and editable: a field that cannot be edited is no stop for the focus.
    virtual bool acceptsFilterFocus() const = 0;
    // Ctrl+Return in the peer: the owner's commit (Save, Done).
    virtual void commandEnter() = 0;

    std::optional<QUuid> focusGroupID() const { return groupID; }
    void setFocusGroupID(std::optional<QUuid> id) { groupID = id; }

private:
    std::optional<QUuid> groupID;
};

namespace FilterFocusGroup {

// Peers whose tops lie within this many pixels of a row's first top share its row.
inline constexpr int rowTolerance = 8;

// The reading order of peers at these top-left positions (window coordinates, y downward), as
// indexes into `positions`: the peers are grouped into rows, top first, a new row starting when
// a top passes the row's first top by more than the tolerance; each row reads left to right.
// Equal positions keep their given order.
QList<qsizetype> readingOrder(const QList<QPoint> &positions, int tolerance = rowTolerance);

} // namespace FilterFocusGroup

// The editable peers of `root`'s subtree with the group `id` (two absent IDs are equal), depth
// first; a hidden widget's subtree is skipped and a peer's own children are not searched.
void collectFilterFocusPeers(
    QWidget *root, std::optional<QUuid> id, QList<FilterFocusPeer *> &list);

// `view`'s peers in its window (its top-level widget), in reading order.
QList<FilterFocusPeer *> filterFocusPeers(QWidget *view);

// Moves the focus from `view` to the next peer (the previous one when `backward`), wrapping
// around both ways, and scrolls the new focus into view. Nothing when there are no peers.
void moveFocusInFilterGroup(QWidget *view, bool backward);

// A filter view's own keys come before the window's shortcuts (a sheet's Escape or Save): for
// a shortcut override of Return, Enter, Tab or Backtab, and of Escape when `withEscape`, the
// override is accepted and true returned.
bool claimFilterKeyOverride(QEvent *event, bool withEscape);
// Tab or Shift+Tab (Backtab) pressed in `view`: moves the focus in its group, accepts the event
// and returns true; false for any other key.
bool moveFocusOnTab(QWidget *view, QKeyEvent *event);

// Ctrl+Return or Ctrl+keypad Enter with no other modifier (the keypad flag aside).
bool isCommandReturnEvent(const QEvent *event);
bool isCommandReturnKeyPress(int key, Qt::KeyboardModifiers modifiers);

// Runs the commit of `view`, or of the nearest peer among its ancestors.
void fireCommandEnter(QWidget *view);
