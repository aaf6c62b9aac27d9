/*
 * Shows one lane's rows in a viewport that it scrolls itself: `store` holds the rows and their
 * heights, `offset` is the scroll position, and painting and hit testing derive from the two.
 * Changes of rows, layout or offset measure the rows near the view, clamp the offset and end in
 * `reportGeometry`, which asks the rules what the move means and tells the model. Scroll requests
 * wait in `pendingScroll` until their rows are in. `programmatic`, `anchoredToTail` and `byUser`
 * say who moved the list, so they must be set before the report runs. Timed work goes through the
 * scheduler.
 */
#include "views/grid/LaneLogListView.h"

#include "filter/PredicateText.h"
#include "views/grid/LaneScrollStrip.h"
#include "views/grid/LogRowStyleSource.h"
#include "views/style/Icons.h"
#include "views/style/LaneChrome.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace LaneLogListMetrics;
using namespace std::chrono_literals;

// The "Set base filter" prompt over an empty live lane that cannot stream yet: the funnel over
// its title, and the whole rectangle takes the click.
class LaneBaseFilterPrompt final : public QAbstractButton {
public:
    static inline const QString titleText = QStringLiteral("Set base filter");
    static inline const QString helpText = QStringLiteral("Set base filter to start streaming");

    explicit LaneBaseFilterPrompt(QWidget *parent)
        : QAbstractButton(parent)
    {
        // Without a focus policy, a click on the prompt does not take the keyboard focus from
        // another widget.
        setToolTip(helpText);
        setAccessibleName(titleText);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = ViewColors::color(NamedColor::primary, 0.85);
        const QFont font = TextStyles::systemFont(13, FontWeight::semibold);
        const QFontMetricsF metrics(font);
        const double iconSize = 16;
        const double spacing = 6;
        // Icon, gap and title are centred as one block: with a title 18 high the block is 40, so
        // it starts at 130 in a prompt 300 high.
        const double height = iconSize + spacing + metrics.height();
        const double top = (this->height() - height) / 2;
        IconCache::shared().paint(painter,
            QRectF((width() - iconSize) / 2, top, iconSize, iconSize), u"funnel-fill", colour);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(0, top + iconSize + spacing, width(), metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, titleText);
    }
};

namespace {

constexpr auto frameInterval = 16ms;
constexpr auto spinnerInterval = 80ms;
constexpr double spinnerSize = 16;
// A wheel notch scrolls three lines of about 16 pixels.
constexpr double wheelNotch = 48;

bool userSelectsWithToggle(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier);
}

// The two halves meet at 0.5 with the same slope: 0.25 gives 0.125 and 0.75 gives 0.875.
double easeInOut(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

} // namespace

LaneLogListView::LaneLogListView(
    WindowViewModel &model, const QUuid &laneID, LogRowStyleSource &styles, QWidget *parent)
    : QAbstractScrollArea(parent)
    , model(model)
    , lane(laneID)
    , styles(styles)
    , scheduler(*model.scheduler())
{
    // The base class's scroll bars stay off because the position lives in `offset` and the
    // indicator is painted by the list.
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // Qt does not clear the viewport before a paint, so `paintEvent` has to fill the dirty area
    // before it draws or returns.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Log list"));

    // A child of the list, not of the viewport, so the margins that shift the viewport for the
    // drawer do not move it.
    prompt = new LaneBaseFilterPrompt(this);
    prompt->hide();
    connect(prompt, &QAbstractButton::clicked, this, [this] {
        clearFocus();
        emit baseFilterPromptActivated();
        this->model.onOpenBaseFilterSheet();
    });

    // The signal names the lane by ID and reaches every list on this model, so changes of other
    // lanes are dropped here.
    connect(&model, &WindowViewModel::laneRowsChanged, this,
        [this](const QUuid &id, const WindowViewModel::RowsDelta &delta) {
            if (id != lane)
                return;
            syncRows({delta.removedFromFront, delta.removedFromBack, delta.prepended,
                delta.appended, delta.reset});
        });
    connect(&model, &WindowViewModel::laneChanged, this,
        [this](const QUuid &id, WindowViewModel::LaneChanges what) {
            if (id == lane)
                laneChanged(what);
        });
    // The one animated request. It names no event, so the target is looked up when the request
    // runs.
    connect(&model, &WindowViewModel::scrollToLiveTokenChanged, this,
        [this] { requestScroll({std::nullopt, Anchor::bottom, true}); });
    connect(
        &model, &WindowViewModel::selectedLogChanged, viewport(), qOverload<>(&QWidget::update));
    for (const auto signal : {&WindowViewModel::documentChanged,
             &WindowViewModel::streamErrorChanged, &WindowViewModel::editingLaneIDsChanged})
        connect(&model, signal, this, &LaneLogListView::refreshStates);
    connect(&styles, &LogRowStyleSource::styleChanged, this, &LaneLogListView::layoutChanged);

    // The current pin token counts as seen, so only a later pin scrolls the list. The layout key
    // has to come before the rows: it sets the style needed for measuring and the estimate given
    // to unmeasured rows.
    const auto pins = model.laneScrollPins();
    pinToken = pins.contains(lane) ? pins.value(lane).token : 0;
    refreshLayoutKey();
    refreshLoading();
    syncRows({.reset = true});
}

LaneLogListView::~LaneLogListView()
{
    // These tasks call back into the list, so those still waiting are cancelled with it.
    for (const auto &task : {pendingScrollTask, animationTask, spinnerTask, fadeTask}) {
        if (task)
            scheduler.cancel(*task);
    }
}

// ---------------------------------------------------------------------------------------------
// What the list reads

const LaneModel *LaneLogListView::laneModel() const
{
    // Null once the document has no such lane. `syncRows` then shows no rows and
    // `refreshLayoutKey` keeps the last timestamp format.
    for (const LaneModel &candidate : model.document().lanes) {
        if (candidate.id == lane)
            return &candidate;
    }
    return nullptr;
}

bool LaneLogListView::isArchiveWindow() const
{
    return model.document().logSource == SessionLogSource::logArchive;
}

bool LaneLogListView::isFollowed() const
{
    return model.followLiveLaneIDs().contains(lane);
}

double LaneLogListView::viewportHeight() const
{
    return viewport()->height();
}

double LaneLogListView::rowWidth() const
{
    // A viewport 300 wide gives rows of 288; one narrower than the margin gives 0, not a negative
    // width.
    return std::max(double(viewport()->width()) - trailingContentMargin, 0.0);
}

double LaneLogListView::scrollChromeOpacity() const
{
    // Before the first geometry report `reported` is empty, and the indicator stays hidden even
    // under the pointer.
    return LaneLogListRules::scrollChromeOpacity(
        reported, listHovered || columnHovered, dragging, restingOpacity);
}

bool LaneLogListView::showsBaseFilterPrompt() const
{
    return prompt->isVisibleTo(this);
}

QRectF LaneLogListView::rowRect(qsizetype row) const
{
    // In viewport coordinates: a row whose top is at 500 in the content starts at 20 when the
    // offset is 480.
    const RowHeightIndex &heights = store.heights();
    return QRectF(0, heights.top(row) - offset, rowWidth(), heights.heightAt(row));
}

// ---------------------------------------------------------------------------------------------
// Rows and heights

void LaneLogListView::syncRows(const RowDiff &announced)
{
    // The rows are read afresh from the model, and the announced diff goes to the store beside
    // them. What follows goes by the diff the store returns.
    const LaneModel *laneNow = laneModel();
    const RowStore::Entries current = laneNow ? model.visibleEvents(*laneNow) : RowStore::Entries();
    const RowHeightIndex &heights = store.heights();

    // What shows now, to repaint only when the rows in view moved.
    const auto shown = [this]() -> std::optional<std::tuple<QString, QString, double>> {
        const auto range = visibleRange();
        if (!range)
            return std::nullopt;
        return std::tuple(store.idAt(range->first), store.idAt(range->second),
            store.heights().top(range->first) - offset);
    };
    const auto shownBefore = shown();
    // Decided from the last reported geometry, which does not know the new rows yet. Judged at the
    // new content height, a list at its tail would seem to have left it.
    const bool anchorBottom = keepsToTail();

    // New rows get the estimate as their height until they come near the view. With 50 rows put in
    // front at an estimate of 20, the offset moves down by 1000 and the same rows stay in view.
    const double estimate = estimatedHeight;
    const RowDiff applied
        = store.update(current, announced, [estimate](const LogEvent &) { return estimate; });
    // Rows put before the ones in view keep those in view: an older archive page does not jump.
    if (!applied.reset && applied.prepended > 0)
        offset += heights.top(applied.prepended);
    // Measured here so that the tail and the clamp below work with real heights near the view, and
    // again afterwards, since the offset may have moved to rows that are still estimates.
    measureNearViewport();
    // A followed list at its tail stays there as its rows change, as the session asks anyway.
    if (anchorBottom)
        offset = maximumOffset();
    clampOffset();
    measureNearViewport();
    anchoredToTail = anchorBottom;

    // Compares the IDs at both ends of the view and the first row's position. Rows appended below
    // the view change none of these and need no repaint for themselves.
    const bool moved = applied.reset || shown() != shownBefore;
    refreshStates();
    reportGeometry();
    anchoredToTail = false;
    // A visible indicator is repainted even when the rows stand still, because its thumb depends
    // on the content's height.
    if (moved || scrollChromeOpacity() > 0)
        viewport()->update();
    // Last, so that a request made before its rows arrived can find them now.
    runPendingScroll();
}

// Style, timestamp format and width decide every row's height. When one changes, the stamp goes up
// and all measured heights become stale at once, without a pass over the rows: `measureRow` renews
// each one when it comes near the view.
void LaneLogListView::refreshLayoutKey()
{
    const LaneModel *laneNow = laneModel();
    const TimestampFormat newFormat = laneNow ? laneNow->timestampFormat : format;
    const LogRowStylePtr newStyle = styles.style();
    const double newWidth = rowWidth();
    if (newStyle == style && newFormat == format && newWidth == width)
        return;
    style = newStyle;
    format = newFormat;
    store.setTimestampFormat(format);
    width = newWidth;
    ++layoutStamp;
    // A row with a one-letter message stands for a short entry, and its height is the estimate for
    // rows not measured yet.
    const LogCellRow sample{QString(), QStringLiteral("Default"), QStringLiteral("x"),
        QStringLiteral("00:00:00.000"), QString()};
    estimatedHeight = LogRow::height(sample, format, width, *style);
}

void LaneLogListView::layoutChanged()
{
    // Asked before the heights change, for the same reason as in `syncRows`.
    const bool anchorBottom = keepsToTail();
    const quint64 before = layoutStamp;
    refreshLayoutKey();
    // Callers may call this freely: with an unchanged key nothing is measured, reported or
    // painted.
    if (layoutStamp == before)
        return;
    measureNearViewport();
    if (anchorBottom)
        offset = maximumOffset();
    clampOffset();
    measureNearViewport();
    anchoredToTail = anchorBottom;
    reportGeometry();
    anchoredToTail = false;
    viewport()->update();
}

bool LaneLogListView::keepsToTail() const
{
    // False before the first report, and for archive windows, which do not follow.
    return !isArchiveWindow() && isFollowed() && reported && LaneLogListRules::isAtTail(*reported);
}

void LaneLogListView::measureRow(qsizetype row)
{
    // A row measured under the current stamp is skipped, so repeated passes over the same rows
    // cost little.
    if (store.at(row).measuredUnder == layoutStamp)
        return;
    store.setMeasured(row, LogRow::height(store.cell(row), format, width, *style), layoutStamp);
}

// Replaces estimates by real heights around the view. It may move `offset` and change the total
// height, so a caller that needs the offset in range clamps after it.
void LaneLogListView::measureNearViewport()
{
    if (store.isEmpty() || !style)
        return;
    const RowHeightIndex &heights = store.heights();
    // A viewport with no height counts as one pixel, so the row at the offset is still measured.
    const double screen = std::max(viewportHeight(), 1.0);
    const qsizetype first = heights.rowAt(offset);
    // A screen above, kept in place: a row above the view that grows pushes the offset down by
    // as much, so the rows in view do not move.
    double above = 0;
    for (qsizetype row = first - 1; row >= 0 && above < screen; --row) {
        const double before = heights.heightAt(row);
        measureRow(row);
        // A row above the view that was estimated at 20 and measures 52 moves the offset down by
        // 32.
        offset += heights.heightAt(row) - before;
        above += heights.heightAt(row);
    }
    // The view and a screen below it.
    double y = heights.top(first);
    // `y` starts from the first row's top as it is after the rows above were measured. Each row is
    // measured before its height is added, so the loop ends by real heights.
    for (qsizetype row = first; row < store.size() && y < offset + 2 * screen; ++row) {
        measureRow(row);
        y += heights.heightAt(row);
    }
}

double LaneLogListView::maximumOffset() const
{
    // 0 when the content fits, which also keeps the range given to `clamp` valid.
    return std::max(store.heights().total() - viewportHeight(), 0.0);
}

void LaneLogListView::clampOffset()
{
    offset = std::clamp(offset, 0.0, maximumOffset());
}

// ---------------------------------------------------------------------------------------------
// Geometry reports: follow, pin, paging, indicator, visible rows

void LaneLogListView::reportGeometry()
{
    // A hidden list reports nothing and keeps its last geometry; `showEvent` makes up for it.
    if (!isVisible())
        return;
    const LaneScrollGeometry now{offset, store.heights().total(), viewportHeight()};
    if (!reported || !(*reported == now)) {
        // The first report has no predecessor and is compared with a default geometry.
        LaneScrollGeometry old = reported.value_or(LaneScrollGeometry{});
        // Rows coming into view are measured as the user scrolls, which changes the content's
        // height under the move; nothing arrives during it, so the move is judged against the
        // old position at the new height, not as content pushing the list.
        if (byUser && reported)
            old.contentHeight = now.contentHeight;
        // Stored before the model is told anything. If a call below leads back into this list, the
        // nested report then compares with this geometry and does not repeat the same actions.
        reported = now;
        // Keeping a followed list at its tail is the list's own scroll, like a requested one.
        const bool requested = (programmatic || anchoredToTail) && !byUser;

        switch (LaneLogListRules::chromeReaction(requested, old, now)) {
        case LaneLogListRules::ChromeReaction::none:
            break;
        case LaneLogListRules::ChromeReaction::hide:
            // The fade is cancelled first, or its next frame would write its own opacity over the
            // 0.
            cancelFade();
            restingOpacity = 0;
            break;
        case LaneLogListRules::ChromeReaction::showAndRestartFade:
            cancelFade();
            restingOpacity = 1;
            restartFade();
            break;
        }
        // The same `requested` flag goes to both rules, so a scroll that does not wake the
        // indicator does not change following either.
        runFollowActions(
            LaneLogListRules::followActions({isArchiveWindow(), isFollowed(), requested, old, now}),
            now);
    }
    // The rows in view are recorded from the geometry stored just above, in the same step: a
    // record made from an older geometry would take a tail scroll for a scroll away from it.
    recordVisibleRows();
}

// An archive report can carry the pin, the position and the paging together, and they run in this
// order. A live report carries at most one action.
void LaneLogListView::runFollowActions(
    LaneLogListRules::FollowActions actions, const LaneScrollGeometry &now)
{
    using Action = LaneLogListRules::FollowAction;
    if (actions.testFlag(Action::confirmTailPinned))
        model.confirmTailPinned(lane);
    if (actions.testFlag(Action::recordPosition))
        model.recordArchiveScrollPosition(lane, std::nullopt, LaneLogListRules::isAtTail(now));
    if (actions.testFlag(Action::loadEdgePage))
        model.loadArchivePageAtEdge(
            lane, now.contentOffsetY, now.contentHeight, now.containerHeight);
    if (actions.testFlag(Action::startFollowing))
        model.startFollowing(lane);
    if (actions.testFlag(Action::stopFollowing))
        model.stopFollowing(lane);
    // Goes through a request, not a direct scroll, so the report it causes counts as the list's
    // own and the move waits for pending rows.
    if (actions.testFlag(Action::scrollToTail))
        requestScroll({std::nullopt, Anchor::bottom, false});
}

// The first and last row that show at least a tenth of their height. A row 40 high with 3 pixels
// in view has a share of 0.075 and is left out; with 4 pixels it counts.
std::optional<std::pair<qsizetype, qsizetype>> LaneLogListView::visibleRange() const
{
    if (store.isEmpty())
        return std::nullopt;
    const RowHeightIndex &heights = store.heights();
    const double bottom = offset + viewportHeight();
    const auto shownShare = [&](qsizetype row) {
        const double top = heights.top(row);
        const double height = heights.heightAt(row);
        const double shown = std::min(top + height, bottom) - std::max(top, offset);
        // A row without height counts as not shown, which also avoids a division by zero.
        return height > 0 ? shown / height : 0.0;
    };
    qsizetype first = heights.rowAt(offset);
    if (shownShare(first) < rowVisibilityThreshold && first + 1 < store.size())
        ++first;
    // Just short of the bottom edge, so a row that starts exactly there is not taken as the last
    // one.
    qsizetype last = heights.rowAt(std::max(bottom - 1e-6, 0.0));
    if (shownShare(last) < rowVisibilityThreshold && last > first)
        --last;
    if (shownShare(first) < rowVisibilityThreshold)
        return std::nullopt;
    return std::pair(first, std::max(first, last));
}

void LaneLogListView::recordVisibleRows()
{
    const auto range = visibleRange();
    std::optional<std::pair<QString, QString>> ids;
    if (range)
        ids = std::pair(store.idAt(range->first), store.idAt(range->second));
    // IDs are compared, not indexes: rows put in front shift the indexes while the same entries
    // stay in view. A scroll within the same rows sends nothing.
    if (ids == visibleIDs)
        return;
    visibleIDs = ids;
    model.recordArchiveScrollPosition(lane, ids ? std::optional(ids->first) : std::nullopt,
        reported && LaneLogListRules::isAtTail(*reported));
}

// ---------------------------------------------------------------------------------------------
// Scroll requests and user scrolling

void LaneLogListView::laneChanged(WindowViewModel::LaneChanges what)
{
    using Change = WindowViewModel::LaneChange;
    // First, so that a scroll asked for by the same change uses the new row heights.
    if (what.testFlag(Change::Fields))
        layoutChanged();
    if (what.testFlag(Change::ScrollToLive))
        requestScroll({std::nullopt, Anchor::bottom, false});
    if (what.testFlag(Change::ScrollPin)) {
        const auto pins = model.laneScrollPins();
        const auto pin = pins.constFind(lane);
        const qint64 token = pin == pins.cend() ? 0 : pin->token;
        // A pin scrolls once per token: from 3 to 4 brings its event to the top, and 4 again does
        // nothing. A removed pin counts as 0, which is stored without a scroll.
        if (token != pinToken) {
            pinToken = token;
            if (token > 0 && pin != pins.cend())
                requestScroll({pin->eventID, Anchor::top, false});
        }
    }
    if (what.testFlag(Change::Loading))
        refreshLoading();
    // After `refreshLoading`, because the empty state reads `loading`.
    if (what.testAnyFlags(Change::Fields | Change::Loading))
        refreshStates();
}

void LaneLogListView::requestScroll(ScrollRequest request)
{
    // The flag goes up at once, and each request takes it down on its own a quarter second
    // later: under a stream of requests it is down most of the time, so the user can still
    // scroll out of following.
    programmatic = true;
    // With requests at 0 and 200 ms, the first timer lowers the flag at 250 ms, only 50 ms after
    // the second request.
    scheduler.schedule(programmaticScrollWindow, this, [this] { programmatic = false; });
    // A newer request replaces a waiting one and reuses its task, so a burst of requests makes one
    // scroll.
    pendingScroll = std::move(request);
    // Run once this change's rows are in: now, when they came before the request, or at the
    // latest on the next turn.
    if (!pendingScrollTask) {
        pendingScrollTask = scheduler.schedule(Scheduler::Duration::zero(), this, [this] {
            pendingScrollTask.reset();
            runPendingScroll();
        });
    }
}

void LaneLogListView::runPendingScroll()
{
    if (!pendingScroll)
        return;
    // Taken out before it runs, so a nested call does not run it twice and a request made during
    // the scroll is kept for later.
    const ScrollRequest request = *std::exchange(pendingScroll, std::nullopt);
    if (pendingScrollTask) {
        scheduler.cancel(*pendingScrollTask);
        pendingScrollTask.reset();
    }
    // Without an event ID the target is the newest visible row at this moment, not at the time of
    // the request.
    const std::optional<QString> target
        = request.eventID ? request.eventID : model.lastVisibleEventID(lane);
    if (!target)
        return;
    const qsizetype row = store.indexOf(*target);
    // A target that is not among the rows drops the request; it is not put back to wait.
    if (row < 0)
        return;
    scrollTo(row, request.anchor, request.animated);
}

void LaneLogListView::scrollTo(qsizetype row, Anchor anchor, bool animated)
{
    const RowHeightIndex &heights = store.heights();
    const double screen = viewportHeight();
    // The rows the target brings into view are measured first, so that it lands exactly.
    double covered = 0;
    // Measures from the target away from its anchor edge: upwards when it lands at the bottom,
    // downwards when it lands at the top, until a screen is covered.
    if (anchor == Anchor::bottom) {
        for (qsizetype r = row; r >= 0 && covered < screen; --r) {
            measureRow(r);
            covered += heights.heightAt(r);
        }
    } else {
        for (qsizetype r = row; r < store.size() && covered < screen; ++r) {
            measureRow(r);
            covered += heights.heightAt(r);
        }
    }
    // For a bottom anchor, a row at 1000 that is 40 high in a view of 300 gives 740. Near either
    // end of the content the clamp wins and the row lands short of its edge.
    const double target = anchor == Anchor::bottom
        ? heights.top(row) + heights.heightAt(row) - screen
        : heights.top(row);
    const double clamped = std::clamp(target, 0.0, maximumOffset());
    stopAnimation();
    // A hidden list jumps, as nobody would see the frames.
    if (!animated || !isVisible()) {
        setOffset(clamped);
        return;
    }
    animation = Animation{offset, clamped, scheduler.now()};
    animationTick();
}

void LaneLogListView::animationTick()
{
    animationTask.reset();
    if (!animation)
        return;
    const auto elapsed = scheduler.now() - animation->start;
    const double t = double(elapsed.count())
        / double(std::chrono::microseconds(animatedScrollDuration).count());
    // Clamped anew on each frame, since the content may have become shorter since the start.
    // Growth does not move the goal.
    const double to = std::min(animation->to, maximumOffset());
    if (t >= 1) {
        // Ended before the last move, so whatever the report triggers finds no running animation.
        animation.reset();
        setOffset(to);
        return;
    }
    // Halfway, at 175 ms, a scroll from 1000 to 2000 stands at 1500.
    setOffset(animation->from + (to - animation->from) * easeInOut(t));
    animationTask = scheduler.schedule(frameInterval, this, [this] { animationTick(); });
}

void LaneLogListView::stopAnimation()
{
    animation.reset();
    if (animationTask) {
        scheduler.cancel(*animationTask);
        animationTask.reset();
    }
}

// `value` may lie outside the content. The rows around it are measured before the clamp, so the
// limit comes from their real heights.
void LaneLogListView::setOffset(double value)
{
    const double before = offset;
    offset = value;
    measureNearViewport();
    clampOffset();
    if (offset != before)
        viewport()->update();
    // Reported even if the offset is the same, because measuring may have changed the content's
    // height.
    reportGeometry();
}

void LaneLogListView::scrollToOffsetByUser(double value)
{
    // A running animation would pull the list back on its next frame.
    stopAnimation();
    // The user's own scroll is never a requested one, however recent the last request: a
    // firehose requests a scroll to the tail with every batch, so the flag is up most of the
    // time, and the user could not scroll out of following.
    byUser = true;
    setOffset(std::clamp(value, 0.0, maximumOffset()));
    // Lowered right after the move: the report runs inside `setOffset`, so the flag covers this
    // scroll and no later one.
    byUser = false;
}

void LaneLogListView::setBottomInset(double value)
{
    value = std::max(value, 0.0);
    if (value == inset)
        return;
    inset = value;
    // The viewport keeps its size: it starts `inset` above the list's top and ends `inset`
    // above its bottom, so no geometry report follows.
    const int pixels = int(std::lround(inset));
    // With an inset of 100 in a list 500 high, the viewport runs from -100 to 400 in the list. Its
    // first 100 pixels are cut off, which is why painting adds `inset` to what must stay in sight.
    setViewportMargins(0, -pixels, 0, pixels);
}

void LaneLogListView::setLaneHovered(bool hovered)
{
    if (hovered == columnHovered)
        return;
    const bool before = listHovered || columnHovered;
    columnHovered = hovered;
    // The fade starts when the pointer has left both the list and its column. During a drag it
    // waits for the release.
    if (before && !(listHovered || columnHovered) && !dragging)
        restartFade();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Empty state, prompt, loading

void LaneLogListView::refreshStates()
{
    const WindowState &document = model.document();
    const bool archive = isArchiveWindow();
    const bool meaningful = isMeaningfulPredicate(document.basePredicate);
    const LaneLogListRules::EmptyState newEmpty
        = LaneLogListRules::emptyState({loading.has_value(), model.streamError().has_value(),
            archive, model.isArchiveMissing(), meaningful, document.baseUsesGlobalLogStream});
    // The text is kept for the error state alone, so an error that is not shown causes no repaint.
    const std::optional<QString> newError
        = newEmpty == LaneLogListRules::EmptyState::errorText ? model.streamError() : std::nullopt;
    // The new state is stored below in any case, but it is painted only while there are no rows.
    if (store.isEmpty() && (newEmpty != empty || newError != errorText))
        viewport()->update();
    empty = newEmpty;
    errorText = newError;

    const bool shows
        = LaneLogListRules::showsBaseFilterPrompt({model.editingLaneIDs().contains(lane), archive,
            meaningful, document.baseUsesGlobalLogStream, !store.isEmpty()});
    // `isVisibleTo` tells whether the prompt would show with the list, so the comparison also
    // holds while the list itself is hidden.
    if (shows != prompt->isVisibleTo(this)) {
        prompt->setGeometry(rect());
        prompt->setVisible(shows);
        if (shows)
            prompt->raise();
    }
}

void LaneLogListView::refreshLoading()
{
    const auto loads = model.laneArchiveLoading();
    const auto found = loads.constFind(lane);
    const std::optional<LaneArchiveLoadKind> kind
        = found == loads.cend() ? std::nullopt : std::optional(*found);
    // A change from one edge to the other repaints the indicator in its new place, and the running
    // spinner task carries on.
    if (kind == loading)
        return;
    loading = kind;
    viewport()->update();
    if (loading && !spinnerTask)
        spinnerTask = scheduler.schedule(spinnerInterval, this, [this] { spinnerTick(); });
    if (!loading && spinnerTask) {
        scheduler.cancel(*spinnerTask);
        spinnerTask.reset();
    }
}

void LaneLogListView::spinnerTick()
{
    spinnerTask.reset();
    if (!loading)
        return;
    // One step each 80 ms over eight spokes makes a full turn in 640 ms.
    ++spinnerPhase;
    viewport()->update();
    spinnerTask = scheduler.schedule(spinnerInterval, this, [this] { spinnerTick(); });
}

// ---------------------------------------------------------------------------------------------
// The scroll indicator's fade

void LaneLogListView::restartFade()
{
    cancelFade();
    // With no further scrolling, the indicator is gone about 1450 ms after the last one: 1000 of
    // delay and 450 of fade.
    fadeTask = scheduler.schedule(fadeDelay, this, [this] {
        fadeTask.reset();
        // With the pointer back or a drag on, the fade is dropped. Leaving or releasing starts a
        // new one.
        if (listHovered || columnHovered || dragging)
            return;
        fadeStart = scheduler.now();
        fadeTick();
    });
}

void LaneLogListView::cancelFade()
{
    // The delay and the frames share one handle, so this stops the fade in either phase.
    if (fadeTask) {
        scheduler.cancel(*fadeTask);
        fadeTask.reset();
    }
    fadeStart.reset();
}

void LaneLogListView::fadeTick()
{
    fadeTask.reset();
    if (!fadeStart)
        return;
    restingOpacity = LaneLogListRules::fadeOpacity(scheduler.now() - *fadeStart);
    // The fade changes nothing but the strip, so the rows beside it are not repainted.
    viewport()->update(QRect(viewport()->width() - int(LaneScrollStrip::width), 0,
        int(LaneScrollStrip::width), viewport()->height()));
    if (restingOpacity <= 0) {
        fadeStart.reset();
        return;
    }
    // The last frame lands on the fade's end.
    const auto left = std::chrono::duration_cast<Scheduler::Duration>(fadeDuration)
        - (scheduler.now() - *fadeStart);
    // At 440 ms into the fade the next frame comes after 10 ms, not 16. The lower bound keeps the
    // delay above zero when almost nothing is left.
    fadeTask = scheduler.schedule(
        std::clamp<Scheduler::Duration>(left, Scheduler::Duration(1), frameInterval), this,
        [this] { fadeTick(); });
}

// ---------------------------------------------------------------------------------------------
// Selection

std::optional<QString> LaneLogListView::selectedID() const
{
    const auto &selection = model.selectedLog();
    if (!selection || selection->laneID != lane)
        return std::nullopt;
    return selection->eventID;
}

qsizetype LaneLogListView::rowAtViewportY(double y) const
{
    // Below the last row there is no row: with three rows of 20 at offset 0, 59 is the third row
    // and 60 gives -1.
    if (store.isEmpty() || y + offset >= store.heights().total() || y < 0)
        return -1;
    return store.heights().rowAt(offset + y);
}

void LaneLogListView::selectRow(qsizetype row, bool toggle)
{
    const QString &id = store.idAt(row);
    // Toggling clears the selection only on the row that is selected already; on another row it
    // selects that one instead.
    if (toggle && selectedID() == id) {
        model.setSelectedEventIDs({}, lane);
        return;
    }
    model.setSelectedEventIDs({id}, lane);
}

void LaneLogListView::revealRow(qsizetype row)
{
    // Measured first, since an estimated height would put the bottom edge in the wrong place.
    measureRow(row);
    const QRectF rect = rowRect(row);
    // Scrolls by just the hidden part: a bottom at 330 in a view of 300 moves the list by 30. It
    // counts as the user's scroll, so moving the selection up can end following.
    if (rect.top() < 0)
        scrollToOffsetByUser(offset + rect.top());
    else if (rect.bottom() > viewportHeight())
        scrollToOffsetByUser(offset + rect.bottom() - viewportHeight());
}

void LaneLogListView::moveSelection(int step)
{
    if (store.isEmpty())
        return;
    const std::optional<QString> current = selectedID();
    qsizetype row = current ? store.indexOf(*current) : -1;
    // With no selection in this list, or one that is no longer among its rows, Down begins at the
    // first row in view and Up at the last.
    if (row < 0) {
        const auto range = visibleRange();
        row = range ? (step > 0 ? range->first : range->second) : 0;
    } else {
        // At either end the selection stays on the end row; it does not wrap.
        row = std::clamp<qsizetype>(row + step, 0, store.size() - 1);
    }
    selectRow(row, false);
    revealRow(row);
}

// ---------------------------------------------------------------------------------------------
// Events

void LaneLogListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    prompt->setGeometry(rect());
    // Does nothing when only the height changed, so the steps below stand on their own. Their
    // report is what sends a followed list back to its tail.
    layoutChanged();
    clampOffset();
    measureNearViewport();
    reportGeometry();
}

void LaneLogListView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The style or width may have changed while the list was hidden, and its reports were held
    // back until now.
    layoutChanged();
    measureNearViewport();
    reportGeometry();
}

void LaneLogListView::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    const double stripLeft = viewport()->width() - LaneScrollStrip::width;
    // The strip is tested before the rows, so a press there selects nothing and does not move the
    // focus.
    if (at.x() >= stripLeft) {
        const QPointF local(at.x() - stripLeft, at.y());
        if (event->button() == Qt::LeftButton
            && LaneScrollStrip::hits(local, viewportHeight(), reported)) {
            // Pressing the strip scrolls at once to the place under the pointer, when the strip
            // gives one; moves then go on from there.
            dragging = true;
            cancelFade();
            if (const auto target
                = LaneScrollStrip::offsetForPointer(local.y(), viewportHeight(), reported)) {
                if (const auto moved = LaneScrollStrip::scrollTarget(
                        offset, *target, store.heights().total(), viewportHeight()))
                    scrollToOffsetByUser(*moved);
            }
            viewport()->update();
            event->accept();
            return;
        }
        // The last pixels belong to the column's resize handle; the rest of the strip is no row.
        event->ignore();
        return;
    }
    // Any button takes the focus, but only the left one selects. A press below the last row leaves
    // the selection as it is.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype row = rowAtViewportY(at.y());
    if (row >= 0)
        selectRow(row, userSelectsWithToggle(event->modifiers()));
}

void LaneLogListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    // Only the height of the pointer counts, so a drag goes on when the pointer slips sideways off
    // the strip.
    if (const auto target
        = LaneScrollStrip::offsetForPointer(event->position().y(), viewportHeight(), reported)) {
        if (const auto moved = LaneScrollStrip::scrollTarget(
                offset, *target, store.heights().total(), viewportHeight()))
            scrollToOffsetByUser(*moved);
    }
}

void LaneLogListView::mouseReleaseEvent(QMouseEvent *)
{
    if (!dragging)
        return;
    dragging = false;
    // With the pointer still over the lane the indicator stays, and leaving starts the fade.
    if (!(listHovered || columnHovered))
        restartFade();
    viewport()->update();
}

void LaneLogListView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas are used when the device gives them, since they are finer than notches.
    const int horizontal = pixels.isNull() ? angle.x() : pixels.x();
    const int vertical = pixels.isNull() ? angle.y() : pixels.y();
    // A sideways gesture belongs to the lane grid around the list.
    if (std::abs(horizontal) > std::abs(vertical) || vertical == 0) {
        event->ignore();
        return;
    }
    // A notch is 120 units, so one notch moves 48 pixels and half a notch 24. Positive means up,
    // hence the subtraction.
    const double step = pixels.isNull() ? vertical / 120.0 * wheelNotch : double(vertical);
    scrollToOffsetByUser(offset - step);
    event->accept();
}

void LaneLogListView::keyPressEvent(QKeyEvent *event)
{
    if (LaneLogListRules::isCopyKey(event->key(), event->modifiers())) {
        if (LaneLogListRules::copiesSelection(
                event->key(), event->modifiers(), hasFocus(), model.isSelectionInLane(lane))) {
            model.copySelectedLog();
            event->accept();
            return;
        }
        // Left to the parent when the selection is not in this lane, so the key can still be
        // handled there.
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(-1);
        break;
    case Qt::Key_Down:
        moveSelection(1);
        break;
    case Qt::Key_PageUp:
        // Page, Home and End keys move the view and leave the selection alone; Up and Down move
        // the selection and take the view along.
        scrollToOffsetByUser(offset - viewportHeight());
        break;
    case Qt::Key_PageDown:
        scrollToOffsetByUser(offset + viewportHeight());
        break;
    case Qt::Key_Home:
        scrollToOffsetByUser(0);
        break;
    case Qt::Key_End:
        scrollToOffsetByUser(maximumOffset());
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void LaneLogListView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    model.setFocusedLogListLaneID(lane);
    viewport()->update();
}

void LaneLogListView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The selected row's fill depends on the focus. The model is not told, so it keeps this lane
    // as the last one focused.
    viewport()->update();
}

void LaneLogListView::enterEvent(QEnterEvent *event)
{
    QAbstractScrollArea::enterEvent(event);
    // No fade has to be cancelled: hovering shows the indicator in full whatever the resting
    // opacity is.
    listHovered = true;
    viewport()->update();
}

void LaneLogListView::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    listHovered = false;
    if (!columnHovered && !dragging)
        restartFade();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Painting

void LaneLogListView::paintEvent(QPaintEvent *event)
{
    ++paints;
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    LaneChrome::fillInBands(painter, dirty, ViewColors::color(NamedColor::textBackground));

    if (store.isEmpty()) {
        paintEmptyState(painter);
        return;
    }

    const RowHeightIndex &heights = store.heights();
    const std::optional<QString> selected = selectedID();
    const bool focused = hasFocus();
    painter.setRenderHint(QPainter::Antialiasing);
    // Starts at the row under the dirty area's top and stops below its bottom, so a small repaint
    // does not touch the other rows.
    for (qsizetype row = heights.rowAt(offset + dirty.top()); row >= 0 && row < store.size();
        ++row) {
        const double top = heights.top(row) - offset;
        // `QRect::bottom` is the last row of pixels inside the rectangle, so the edge is one
        // further.
        if (top >= dirty.bottom() + 1)
            break;
        const LogCellRow &cell = store.cell(row);
        // Measured with the same format, width and style as the stored heights, so what is drawn
        // fits the row's place.
        const LogRowGeometry geometry = LogRow::measure(cell, format, width, *style);
        if (selected && cell.id == *selected) {
            const QColor fill = focused ? palette().color(QPalette::Highlight)
                                        : ViewColors::color(NamedColor::quaternary);
            QPainterPath path;
            path.addRoundedRect(QRectF(4, top + 1, width - 8, geometry.height - 2), 5, 5);
            painter.fillPath(path, fill);
        }
        LogRow::paint(painter, QPointF(0, top), cell, geometry, *style);
    }

    // Placed within the part not cut off by the inset: at 500 high with an inset of 100, the
    // newer-edge indicator is centred at 384 in that part and at 484 in the viewport.
    if (loading)
        paintLoadingIndicator(painter,
            LaneLogListRules::loadingIndicatorCentre(
                *loading, QSizeF(viewport()->size()) - QSizeF(0, inset), spinnerSize)
                + QPointF(0, inset));
    // Last, so the thumb lies over the rows and the loading indicator.
    paintScrollStrip(painter);
}

void LaneLogListView::paintEmptyState(QPainter &painter)
{
    // The empty area is the part of the list above the drawer.
    const QRectF area(0, inset, viewport()->width(), viewportHeight() - inset);
    switch (empty) {
    case LaneLogListRules::EmptyState::loading:
        paintLoadingIndicator(painter, area.center());
        return;
    case LaneLogListRules::EmptyState::clear:
        return;
    case LaneLogListRules::EmptyState::errorText: {
        painter.setFont(TextStyles::font(TextStyle::caption));
        painter.setPen(ViewColors::color(NamedColor::secondary));
        painter.drawText(area.adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
            errorText.value_or(QString()));
        return;
    }
    case LaneLogListRules::EmptyState::noLogs:
        painter.setFont(TextStyles::font(TextStyle::body));
        painter.setPen(ViewColors::color(NamedColor::secondary));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("No logs"));
        return;
    }
}

void LaneLogListView::paintLoadingIndicator(QPainter &painter, QPointF centre)
{
    // A ring of fading spokes, turning one spoke per step.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    constexpr int spokes = 8;
    for (int i = 0; i < spokes; ++i) {
        // At phase 0 the first spoke has 1/8 of the opacity and the eighth has all of it; at phase
        // 1 the seventh is the full one.
        const double fade = double((i + spinnerPhase) % spokes + 1) / spokes;
        QPen pen(ViewColors::color(NamedColor::secondary, fade));
        pen.setWidthF(2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -spinnerSize * 0.25), QPointF(0, -spinnerSize * 0.5));
        painter.rotate(360.0 / spokes);
    }
    painter.restore();
}

void LaneLogListView::paintScrollStrip(QPainter &painter)
{
    const double opacity = scrollChromeOpacity();
    if (opacity <= 0 || !reported)
        return;
    const auto thumb = LaneScrollStrip::thumbRect(*reported, viewportHeight());
    if (!thumb)
        return;
    QPainterPath capsule;
    // The thumb's rectangle is relative to the strip, so it is moved to the viewport's right edge.
    const QRectF rect = thumb->translated(viewport()->width() - LaneScrollStrip::width, 0);
    capsule.addRoundedRect(rect, rect.width() / 2, rect.width() / 2);
    // The two opacities multiply, so the thumb fades from its own opacity, not from solid.
    painter.fillPath(
        capsule, ViewColors::color(NamedColor::primary, LaneScrollStrip::thumbOpacity * opacity));
}
