/*
 * Lays out lane columns side by side in a document widget that slides under a viewport, with live
 * content only where the render token asks for it. A new token, a resize or a scroll leads to
 * syncDocument, which works out the materialized columns for the current offset and hands them to
 * LaneGridDocumentView::apply. That places one host and one resize handle per lane, swaps hosts
 * between live column and placeholder, and drops hosts of lanes that are gone. List offsets are
 * saved before a live column goes away and used when it is built again. Nothing is laid out until
 * a token with a positive viewport height arrives.
 */
#include "views/grid/HorizontalLaneGridScrollView.h"

#include "session/WindowViewModel.h"
#include "views/grid/LaneGridScrollWheelRouter.h"
#include "views/grid/LaneResizeHandle.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

std::optional<LaneColumnPlaceholder::Lane> documentLane(
    const WindowViewModel &session, const QUuid &laneID)
{
    for (const LaneModel &lane : session.document().lanes) {
        if (lane.id == laneID)
            return LaneColumnPlaceholder::Lane{lane.title, lane.colorHex};
    }
    return std::nullopt;
}

// A wheel notch moves the grid as far as it moves a list by lines.
double pixelsPerNotch()
{
    // With 3 lines per notch this is 48 pixels.
    return QApplication::wheelScrollLines() * 16.0;
}

} // namespace

LaneGridDocumentView::LaneGridDocumentView(QWidget *parent)
    : QWidget(parent)
{
}

LaneGridColumnRoot *LaneGridDocumentView::hostFor(const QUuid &laneID) const
{
    const auto found = hosts.constFind(laneID);
    return found == hosts.cend() ? nullptr : found->root;
}

LaneResizeHandle *LaneGridDocumentView::handleFor(const QUuid &laneID) const
{
    const auto found = hosts.constFind(laneID);
    return found == hosts.cend() ? nullptr : found->handle;
}

// The offset as last saved when a column was replaced or dropped, not the current position of a
// live list.
std::optional<double> LaneGridDocumentView::savedScrollOffset(const QUuid &laneID) const
{
    const auto found = scrollMemory.constFind(laneID);
    if (found == scrollMemory.cend())
        return std::nullopt;
    return *found;
}

// Both widgets are children of this view. The handle's callbacks look up onResizePreview and
// onResizeEnded when they fire, so handles made earlier use the functions set by the latest apply.
LaneGridDocumentView::ColumnHost LaneGridDocumentView::makeHost(const QUuid &laneID)
{
    ColumnHost host;
    host.root = new LaneGridColumnRoot(this);
    // setLogBottomInset reaches only hosts that already exist, so a new one takes the current
    // inset here.
    host.root->setLogBottomInset(logBottomInset);
    // Hosts stay under every handle, which straddle the edges between them.
    host.root->lower();
    host.root->show();
    host.handle = new LaneResizeHandle(this);
    host.handle->onResize = [this, laneID](double width) {
        if (onResizePreview)
            onResizePreview(laneID, width);
    };
    host.handle->onResizeEnded = [this, laneID](double width) {
        if (onResizeEnded)
            onResizeEnded(laneID, width);
    };
    host.handle->raise();
    host.handle->show();
    return host;
}

void LaneGridDocumentView::dropHost(const QUuid &laneID, ColumnHost &host)
{
    // Read while the list still exists. The entry outlives the host, so a lane that comes back can
    // resume at its offset.
    rememberScroll(laneID, host);
    // A column may be removed from within its own event handling (its lane's menu), so it goes
    // once control is back in the event loop.
    for (QWidget *widget :
        {static_cast<QWidget *>(host.root), static_cast<QWidget *>(host.handle)}) {
        widget->hide();
        widget->deleteLater();
    }
}

void LaneGridDocumentView::apply(const LaneGridDocumentConfiguration &configuration, double width)
{
    const LaneGridRenderToken &token = configuration.token;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // heights.
    if (!(token.viewportHeight > 0))
        return;
    onResizePreview = configuration.onResizePreview;
    onResizeEnded = configuration.onResizeEnded;
    // Height and drawer state are part of every host's token, so a change of either sends all
    // columns through updateColumnHost.
    const bool sameFrame = lastToken && lastToken->viewportHeight == token.viewportHeight
        && lastToken->detailDrawerOpen == token.detailDrawerOpen;
    QHash<QUuid, LaneGridRenderToken::Column> seen;
    seen.reserve(token.columns.size());
    double x = 0;
    const int height = int(std::lround(token.viewportHeight));
    for (const LaneGridRenderToken::Column &column : token.columns) {
        // Only the first column with a given id counts; a repeat gets no host and adds no width.
        if (seen.contains(column.id))
            continue;
        seen.insert(column.id, column);
        auto found = hosts.find(column.id);
        if (found == hosts.end())
            found = hosts.insert(column.id, makeHost(column.id));
        ColumnHost &host = *found;
        const auto previous = lastColumns.constFind(column.id);
        const bool unchanged
            = sameFrame && host.rootToken && previous != lastColumns.cend() && *previous == column;
        if (!unchanged)
            updateColumnHost(host, column, configuration);
        // The edges are rounded, not the widths, so neighbours always meet. Three columns of 100.4
        // have edges at 0, 100, 201 and 301, giving widths of 100, 101 and 100 with no gap,
        // whereas rounded widths would drift away from the true total.
        const int left = int(std::lround(x));
        const int right = int(std::lround(x + column.width));
        const QRect frame(left, 0, right - left, height);
        if (host.root->geometry() != frame)
            host.root->setGeometry(frame);
        const QRect grip(
            right - LaneResizeHandle::handleWidth / 2, 0, LaneResizeHandle::handleWidth, height);
        if (host.handle->geometry() != grip)
            host.handle->setGeometry(grip);
        // Passed on even for unchanged columns, and unrounded, so a drag starts from the exact
        // width.
        host.handle->setInitialColumnWidth(column.width);
        x += column.width;
    }
    // Hosts not seen in this token are dropped. erase returns the next entry, so the iterator
    // advances only on the branch that keeps a host.
    for (auto it = hosts.begin(); it != hosts.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        dropHost(it.key(), *it);
        it = hosts.erase(it);
    }
    // Never narrower than the given width: columns totalling 500 in a width of 800 give a document
    // of 800.
    const QSize size(int(std::lround(std::max(x, width))), height);
    if (this->size() != size)
        resize(size);
    lastToken = token;
    lastColumns = std::move(seen);
}

// Brings one host in line with its column. A column that is already live keeps its widget, and
// with it the list, when only its token changed; building happens just on the step from
// placeholder to live.
void LaneGridDocumentView::updateColumnHost(ColumnHost &host,
    const LaneGridRenderToken::Column &column, const LaneGridDocumentConfiguration &configuration)
{
    const LaneGridRenderToken &token = configuration.token;
    LaneGridColumnRoot::Token rootToken{
        configuration.session->document().id, column, token.viewportHeight, token.detailDrawerOpen};
    if (host.rootToken == rootToken)
        return;
    host.rootToken = rootToken;
    ++hostUpdates;
    host.root->setDetailDrawerOpen(token.detailDrawerOpen);
    if (column.isMaterialized) {
        if (!host.root->isLive())
            makeLive(host, column, configuration);
        return;
    }
    // The offset has to be read before the placeholder takes over from the live column.
    if (host.root->isLive())
        rememberScroll(column.id, host);
    host.root->showPlaceholder(documentLane(*configuration.session, column.id));
}

// Without a factory, or when the factory returns no widget, the host keeps showing what it showed
// and liveBuilds does not count the attempt.
void LaneGridDocumentView::makeLive(ColumnHost &host, const LaneGridRenderToken::Column &column,
    const LaneGridDocumentConfiguration &configuration)
{
    if (!configuration.makeLiveColumn)
        return;
    LaneGridLiveColumn live = configuration.makeLiveColumn(column.id, host.root);
    if (!live.widget)
        return;
    ++liveBuilds;
    // The column is laid out at its width before its list is placed.
    live.widget->resize(
        int(std::lround(column.width)), int(std::lround(configuration.token.viewportHeight)));
    // The live column is moved into the root here and must not be used afterwards. Restoring comes
    // after it, since the root needs the list before it can be scrolled.
    host.root->showLive(std::move(live));
    const WindowViewModel &session = *configuration.session;
    // The choice rests on whether the lane follows live entries, whether it was pinned to the tail
    // (false when unknown) and the saved offset, if there is one.
    const LaneListScrollRestore restore
        = laneListScrollRestore(session.followLiveLaneIDs().contains(column.id),
            session.lanePinnedToTail().value(column.id, false), savedScrollOffset(column.id));
    host.root->restoreListScroll(restore);
}

void LaneGridDocumentView::rememberScroll(const QUuid &laneID, const ColumnHost &host)
{
    // When the root reports no offset, the earlier entry stays untouched.
    if (const std::optional<double> offset = host.root->listScrollOffset())
        scrollMemory.insert(laneID, *offset);
}

void LaneGridDocumentView::setLogBottomInset(double inset)
{
    if (logBottomInset == inset)
        return;
    logBottomInset = inset;
    for (const ColumnHost &host : std::as_const(hosts))
        host.root->setLogBottomInset(inset);
}

HorizontalLaneGridScrollView::HorizontalLaneGridScrollView(
    WindowViewModel &session, LaneGridLiveColumnFactory makeLiveColumn, QWidget *parent)
    : QAbstractScrollArea(parent)
    , session(session)
    , makeLiveColumn(std::move(makeLiveColumn))
    , document(new LaneGridDocumentView(viewport()))
{
    // The bars are hidden, but the horizontal one still holds the offset and its range; all
    // scrolling goes through its value.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(16);
}

HorizontalLaneGridScrollView::~HorizontalLaneGridScrollView() = default;

// The search starts at the widget itself, so a grid finds itself. A null widget gives null.
HorizontalLaneGridScrollView *HorizontalLaneGridScrollView::enclosing(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *grid = qobject_cast<HorizontalLaneGridScrollView *>(const_cast<QWidget *>(at)))
            return grid;
    }
    return nullptr;
}

void HorizontalLaneGridScrollView::setRenderToken(const LaneGridRenderToken &value)
{
    if (token == value)
        return;
    token = value;
    // Set before the sync so that hosts built during it start with the new inset.
    document->setLogBottomInset(value.logBottomInset);
    syncDocument();
}

// Changes the inset without a layout pass. It is written into the token too, so a following
// setRenderToken that differs from the old one only by this inset compares equal and does no work.
void HorizontalLaneGridScrollView::setLogBottomInset(double inset)
{
    if (token)
        token->logBottomInset = inset;
    document->setLogBottomInset(inset);
}

double HorizontalLaneGridScrollView::scrollOffsetX() const
{
    return horizontalScrollBar()->value();
}

void HorizontalLaneGridScrollView::setScrollOffsetX(double offset)
{
    horizontalScrollBar()->setValue(int(std::lround(offset)));
}

// The bar takes whole pixels, so the fraction is carried over: two steps of 0.6 move nothing, then
// 1, and leave 0.2. trunc rounds towards zero, which makes leftward steps behave the same way.
void HorizontalLaneGridScrollView::scrollByPixels(double pixels)
{
    wheelRemainder += pixels;
    const double whole = std::trunc(wheelRemainder);
    wheelRemainder -= whole;
    if (whole != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(whole));
}

// Unlike wheelEvent, this neither asks the router whether the event was declined nor accepts or
// ignores it; that stays with the caller.
void HorizontalLaneGridScrollView::scrollByWheel(const QWheelEvent &event)
{
    if (!scrollingAllowed)
        return;
    scrollByPixels(laneGridHorizontalScrollPixels(event.pixelDelta(), event.angleDelta(),
        event.modifiers().testFlag(Qt::ShiftModifier), pixelsPerNotch()));
}

void HorizontalLaneGridScrollView::wheelEvent(QWheelEvent *event)
{
    // An event a lane list kept for itself still comes here at the end of the list's range;
    // taking it would move the grid sideways during a vertical gesture. Events of lists that
    // leave sideways movement to their parents are the grid's.
    if (!scrollingAllowed || LaneGridScrollWheelRouter::shared().wasDeclined(*event)) {
        event->ignore();
        return;
    }
    const double pixels = laneGridHorizontalScrollPixels(event->pixelDelta(), event->angleDelta(),
        event->modifiers().testFlag(Qt::ShiftModifier), pixelsPerNotch());
    // A gesture without sideways movement is ignored so that it can travel on to the parent.
    if (pixels == 0) {
        event->ignore();
        return;
    }
    scrollByPixels(pixels);
    event->accept();
}

void HorizontalLaneGridScrollView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    syncDocument();
}

// The deltas are not needed: syncDocument places the document from the bar's absolute value, and
// the new offset may also change which columns are materialized.
void HorizontalLaneGridScrollView::scrollContentsBy(int, int)
{
    syncDocument();
}

void HorizontalLaneGridScrollView::syncDocument()
{
    if (!token || !(token->viewportHeight > 0))
        return;
    // Changing the bar below can lead back here through scrollContentsBy. The nested call only
    // leaves a request, and the outer loop runs again with the new offset.
    if (syncing) {
        resyncRequested = true;
        return;
    }
    syncing = true;
    QScrollBar *bar = horizontalScrollBar();
    do {
        resyncRequested = false;
        ++passes;
        const double clipX = bar->value();
        const double clipWidth = viewport()->width();
        LaneGridDocumentConfiguration configuration{&session,
            token->materializingColumns(
                session.editingLaneIDs(), clipX, clipWidth, laneGridOverscan),
            makeLiveColumn, onResizePreview, onResizeEnded};
        document->apply(configuration, std::max(clipWidth, token->documentWidth));
        const int clip = viewport()->width();
        // May move the offset, which asks for another pass.
        bar->setPageStep(std::max(clip, 1));
        // A shrinking document can clamp the offset. With the bar at 900, a document of 1000 and a
        // clip of 400, the maximum is 600: the value drops to 600 and the next pass materializes
        // the columns around it.
        bar->setRange(0, std::max(0, document->width() - clip));
        const QPoint origin(-bar->value(), 0);
        if (document->pos() != origin)
            document->move(origin);
    } while (resyncRequested);
    syncing = false;
    // Reported after the loop has settled, so intermediate offsets stay unseen. syncing is already
    // false and reportedOffset already stored, so a receiver may scroll again and start a sync of
    // its own.
    const double offset = bar->value();
    if (offset != reportedOffset) {
        reportedOffset = offset;
        emit scrollOffsetXChanged(offset);
    }
}
