/*
 * Keeps the grid's render token in step with the session and with the view state held here: the
 * resize preview, the bottom inset and the drawer. Session signals go through a refresher, while a
 * new preview, a drawer change or a resize of the grid rebuilds the token at once. It also
 * provides an interim live column, which shows a lane's title and color through a placeholder
 * widget.
 */
#include "views/grid/LaneGridSessionBinding.h"

#include "session/WindowViewModel.h"
#include "views/grid/LaneColumnPlaceholder.h"
#include "views/style/CoalescedRefresh.h"

#include <QEvent>

LaneGridSessionBinding::LaneGridSessionBinding(
    WindowViewModel &session, HorizontalLaneGridScrollView &grid)
    : QObject(&grid)
    , session(session)
    , grid(grid)
    , refresher(new CoalescedRefresh(this, [this] { refresh(); }))
{
    refresher->watch(&session, &WindowViewModel::documentChanged);
    refresher->watch(&session, &WindowViewModel::editingLaneIDsChanged);
    // Seen before the grid handles it, so that the pass after a resize has the new height.
    grid.installEventFilter(this);
    // Gives the grid its first token without waiting for a signal.
    refresh();
}

void LaneGridSessionBinding::setResizePreview(
    const std::optional<LaneGridRenderToken::ResizePreview> &value)
{
    if (preview == value)
        return;
    preview = value;
    // Grid scrolling is off as long as a preview is set. Passing an empty value turns it back on,
    // and the refresh returns the column to its lane's own width.
    grid.setScrollEnabled(!preview);
    refresh();
}

void LaneGridSessionBinding::setLogBottomInset(double inset)
{
    if (logBottomInset == inset)
        return;
    logBottomInset = inset;
    // Goes straight to the grid without building a token; the stored value keeps the next token in
    // agreement with it.
    grid.setLogBottomInset(inset);
}

void LaneGridSessionBinding::setDetailDrawerOpen(bool open)
{
    if (detailDrawerOpen == open)
        return;
    detailDrawerOpen = open;
    refresh();
}

void LaneGridSessionBinding::refresh()
{
    grid.setRenderToken(LaneGridRenderToken::forLanes(session.visibleLanes(), preview,
        session.editingLaneIDs(), grid.height(), logBottomInset, detailDrawerOpen));
}

bool LaneGridSessionBinding::eventFilter(QObject *watched, QEvent *event)
{
    // The widget already has its new size when the resize event is delivered, so grid.height() is
    // current here. The base filter returns false, which lets the event go on to the grid.
    if (watched == &grid && event->type() == QEvent::Resize)
        refresh();
    return QObject::eventFilter(watched, event);
}

namespace {

class InterimLaneColumn final : public QWidget {
public:
    InterimLaneColumn(WindowViewModel &session, const QUuid &laneID, QWidget *parent)
        : QWidget(parent)
        , session(session)
        , laneID(laneID)
        , header(new LaneColumnPlaceholder(this))
    {
        // With `this` as context the connection ends when the column is destroyed, so the lambda
        // cannot run on a deleted widget.
        connect(&session, &WindowViewModel::laneChanged, this,
            [this](const QUuid &changed, WindowViewModel::LaneChanges what) {
                if (changed == this->laneID && what.testFlag(WindowViewModel::LaneChange::Fields))
                    showLane();
            });
        showLane();
    }

protected:
    void resizeEvent(QResizeEvent *) override { header->setGeometry(rect()); }

private:
    void showLane()
    {
        // The lane is looked up by id on each call instead of being held, so changed fields are
        // read afresh and a lane no longer in the document gives an empty header.
        for (const LaneModel &lane : session.document().lanes) {
            if (lane.id == laneID) {
                header->setLane(LaneColumnPlaceholder::Lane{lane.title, lane.colorHex});
                return;
            }
        }
        header->setLane(std::nullopt);
    }

    // Held by reference, so the session must outlive the column.
    WindowViewModel &session;
    QUuid laneID;
    LaneColumnPlaceholder *header;
};

} // namespace

LaneGridLiveColumn makeInterimLaneColumn(
    WindowViewModel &session, const QUuid &laneID, QWidget *parent)
{
    // The callbacks stay empty: the column root then skips the setters and looks for a lane list
    // inside the widget when it needs a scroll position.
    LaneGridLiveColumn column;
    column.widget = new InterimLaneColumn(session, laneID, parent);
    return column;
}
