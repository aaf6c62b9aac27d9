/*
 * Shows the grid's selected log event with a resize handle laid over its top edge. The grid owns
 * the state: the handle's requests go to it, and its change signal runs refresh(), which reads
 * everything back.
 */
#include "views/window/DetailDrawerView.h"

#include "views/grid/LogRowStyleSource.h"
#include "views/window/DetailDrawerResizeHandle.h"
#include "views/window/LanesGridView.h"
#include "views/window/LanesGridViewLayout.h"
#include "views/window/LogEventDetailDrawer.h"

#include <QResizeEvent>

DetailDrawerView::DetailDrawerView(
    LanesGridView &grid, AppCoordinator &coordinator, AppSettings &settings, QWidget *parent)
    : QWidget(parent)
    , grid(grid)
    , content(new LogEventDetailDrawer(LogRowStyleSource::of(coordinator, settings), this))
    , handle(new DetailDrawerResizeHandle(this))
{
    setObjectName(QStringLiteral("detailDrawer"));
    // `this->` is needed because the constructor's parameter hides the member of the same name.
    connect(handle, &DetailDrawerResizeHandle::heightRequested, this,
        [this](double height) { this->grid.setLogDetailDrawerHeight(height); });
    connect(&grid, &LanesGridView::detailDrawerChanged, this, &DetailDrawerView::refresh);
    refresh();
}

void DetailDrawerView::refresh()
{
    const auto selection = grid.detailDrawerSelection();
    if (selection)
        content->setEntry(selection->lane.title, selection->event);
    else
        content->setEntry(std::nullopt, nullptr);
    // This closes the loop of a drag: the handle gets back the height the grid settled on, which
    // the next press starts from.
    handle->setCurrentHeight(grid.drawerEffectiveHeight());
    handle->setBounds(LanesGridViewLayout::drawerMinimumHeight, grid.drawerMaximumHeight());
    handle->setVisible(grid.isLogDetailDrawerOpen());
    handle->raise();
}

void DetailDrawerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    content->setGeometry(rect());
    handle->setGeometry(0, 0, width(), DetailDrawerResizeHandle::stripHeight);
    // The handle overlaps the content, so it must stay on top to receive the mouse.
    handle->raise();
}
