#pragma once

#include "views/grid/HorizontalLaneGridScrollView.h"
#include "views/grid/LaneGridRenderToken.h"

#include <QObject>

#include <optional>

class CoalescedRefresh;
class WindowViewModel;

// Keeps a lane grid's render token up to date: the session's visible lanes and edited lanes,
// the grid's height, and what the window owns (the column being resized, the drawer's inset
// and state). Changes of the session within one event-loop turn make one token.
class LaneGridSessionBinding final : public QObject {
    Q_OBJECT
public:
    LaneGridSessionBinding(WindowViewModel &session, HorizontalLaneGridScrollView &grid);

    void setResizePreview(const std::optional<LaneGridRenderToken::ResizePreview> &preview);
    // Changes on every move of a drawer resize: it goes to the columns without a render pass.
    void setLogBottomInset(double inset);
    void setDetailDrawerOpen(bool open);

    // Builds the render token now.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowViewModel &session;
    HorizontalLaneGridScrollView &grid;
    CoalescedRefresh *refresher;
    std::optional<LaneGridRenderToken::ResizePreview> preview;
    double logBottomInset = 0;
    bool detailDrawerOpen = false;
};

// The live column of a lane until the lane column view is in place: its header, over the text
// background.
LaneGridLiveColumn makeInterimLaneColumn(
    WindowViewModel &session, const QUuid &laneID, QWidget *parent);
