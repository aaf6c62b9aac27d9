/*
 * Assembles a window's main view, with top bar and lane pills above, the lane grid in the middle
 * with the add-lane tile and the detail drawer over it, and a status footer below. The state these
 * parts share lives in the view: whether the drawer is open, its height, the pinned log, the
 * grid's scroll offset and the width preview of a lane being resized. A setter stores the new
 * value, repositions the grid region, then emits detailDrawerChanged or gridGeometryChanged, which
 * the grid's binding turns into updates of the columns. Lasting changes such as a lane's width or
 * the base filter go to the session model.
 */
#include "views/window/LanesGridView.h"

#include "shell/AppCoordinator.h"
#include "shell/StatusFooterMessages.h"
#include "shell/UpdateCoordinator.h"
#include "storage/AppSettings.h"
#include "views/grid/HorizontalLaneGridScrollView.h"
#include "views/grid/LaneCanvasAffordance.h"
#include "views/grid/LaneColumnView.h"
#include "views/grid/LaneGridColumnRoot.h"
#include "views/grid/LaneGridSessionBinding.h"
#include "views/grid/LaneLogListView.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Icons.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"
#include "views/window/BaseFilterEditSheet.h"
#include "views/window/DetailDrawerView.h"
#include "views/window/LanePillsStrip.h"
#include "views/window/LanesGridViewLayout.h"
#include "views/window/SheetHost.h"
#include "views/window/StatusFooterAdviceView.h"
#include "views/window/TopBarRow.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace Layout = LanesGridViewLayout;

namespace {

// A plain filled frame one pixel high. The separator colour is read once, when the line is made.
QFrame *horizontalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, ViewColors::color(NamedColor::separator));
    line->setPalette(palette);
    return line;
}

void fill(QWidget *widget, NamedColor color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ViewColors::color(color));
    widget->setPalette(palette);
}

// The Details toggle: the panel icon and "Details", accent while the drawer is open or the
// pointer is over it, with a faint rounded fill on hover.
class DetailsToggle final : public QToolButton {
public:
    explicit DetailsToggle(QWidget *parent)
        : QToolButton(parent)
    {
        setObjectName(QStringLiteral("detailsToggle"));
        setText(QStringLiteral("Details"));
        setToolTip(QStringLiteral("Show full details for the selected log"));
        setAccessibleName(QStringLiteral("Details"));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(22);
    }

    void setOpen(bool value)
    {
        if (open == value)
            return;
        open = value;
        // The open state uses a heavier font, so the label's width and with it the size hint can
        // change.
        updateGeometry();
        update();
    }
    bool isHovered() const { return hovered; }

    QSize sizeHint() const override
    {
        // Adds up the left padding, icon, gap, text and right padding. A text 40.2 wide gives 8 +
        // 13 + 5 + 40.2 + 8 = 74.2, rounded up to 75 so the label is not cut. The same numbers
        // place the icon and text in paintEvent.
        const QFontMetricsF metrics(labelFont());
        const double width = 8 + 13 + 5 + metrics.horizontalAdvance(text()) + 8;
        return QSize(int(std::ceil(width)), 22);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        hovered = true;
        update();
        QToolButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        hovered = false;
        update();
        QToolButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // The base class is not called, so the style draws no button frame and everything visible
        // comes from here.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ViewColors::color(NamedColor::primary, 0.06));
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        const QColor tint = open || hovered ? ViewColors::color(NamedColor::accent)
                                            : ViewColors::color(NamedColor::primary, 0.55);
        // At the fixed height of 22 the icon sits at y = 4.5, and the text starts at x = 8 + 13 +
        // 5 = 26.
        const QRectF icon(8, (height() - 13) / 2.0, 13, 13);
        IconCache::shared().paint(painter, icon, "panel-bottom", tint);
        painter.setFont(labelFont());
        painter.setPen(tint);
        painter.drawText(QRectF(icon.right() + 5, 0, width() - icon.right() - 5, height()),
            Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }

private:
    QFont labelFont() const
    {
        return TextStyles::font(
            TextStyle::caption, open ? FontWeight::semibold : FontWeight::medium);
    }

    bool open = false;
    bool hovered = false;
};

} // namespace

// The grid's area: the grid fills it, the add-lane tile covers the empty width right of the last
// column, and the drawer lies over its bottom edge at the drawer's height.
class LanesGridView::GridRegion final : public QWidget {
public:
    GridRegion(LanesGridView &view, QWidget *grid, QWidget *tile, QWidget *drawer)
        : QWidget(&view)
        , view(view)
        , grid(grid)
        , tile(tile)
        , drawerHost(new QWidget(this))
        , drawer(drawer)
    {
        setObjectName(QStringLiteral("gridRegion"));
        grid->setParent(this);
        tile->setParent(this);
        // The drawer is a child of the host, not of the region, so the host's bounds clip it while
        // the host is lower than the drawer.
        drawer->setParent(drawerHost);
        drawerHost->setObjectName(QStringLiteral("drawerHost"));
        fill(drawerHost, NamedColor::textBackground);
        divider = horizontalDivider(drawerHost);
        animation.setDuration(Layout::drawerAnimationMs);
        animation.setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(&animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setDrawerShownHeight(value.toDouble()); });
        // Hidden until placeDrawer gets a height above zero.
        drawerHost->hide();
    }

    // The drawer's height for its open state; animated when the open state changed.
    void setDrawer(bool open, double height, bool animate)
    {
        // The height passed in does not matter when closing, since the target is then zero.
        const double target = open ? height : 0;
        drawerOpen = open;
        // Already at rest on this target, so no animation starts. The placement still runs,
        // because the divider and the mouse handling depend on drawerOpen.
        if (target == drawerTarget && animation.state() != QAbstractAnimation::Running) {
            setDrawerShownHeight(target);
            return;
        }
        drawerTarget = target;
        animation.stop();
        // A region that is not visible takes the new height at once, as nobody would see the
        // movement.
        if (!animate || !isVisible()) {
            setDrawerShownHeight(target);
            return;
        }
        // Starts from the height on screen, so a toggle halfway reverses smoothly: closing at 120
        // of 300 runs from 120 to 0.
        animation.setStartValue(drawerShown);
        animation.setEndValue(target);
        animation.start();
    }

    double drawerShownHeight() const { return drawerShown; }
    double drawerTargetHeight() const { return drawerTarget; }
    bool isAnimating() const { return animation.state() == QAbstractAnimation::Running; }

    void placeChildren()
    {
        const QRect area = rect();
        grid->setGeometry(area);
        // The tile's place depends on the lanes' total width, the scroll offset and whether a
        // resize is running, so a change in one of these has to lead here. No rectangle means no
        // tile.
        const std::optional<QRectF> tileRect
            = Layout::addLaneTileGeometry(area.width(), area.height(), view.currentDocumentWidth(),
                view.scrollOffsetX, view.preview.has_value());
        if (tileRect) {
            // toAlignedRect grows a fractional rectangle outwards to whole pixels, which can push
            // it past the region; the intersection cuts that off.
            tile->setGeometry(tileRect->toAlignedRect().intersected(area));
            tile->show();
            tile->raise();
        } else {
            tile->hide();
        }
        // Comes last because it raises the drawer above the tile, which was itself just raised
        // above the grid.
        placeDrawer();
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeChildren(); }

private:
    void setDrawerShownHeight(double height)
    {
        drawerShown = height;
        placeDrawer();
    }

    void placeDrawer()
    {
        // Rounded to whole pixels, so a shown height below half a pixel already hides the host.
        const int height = int(std::lround(drawerShown));
        if (height <= 0) {
            drawerHost->hide();
            return;
        }
        // Anchored to the bottom edge: in a region 600 high, a shown height of 90 puts the host's
        // top at 510.
        drawerHost->setGeometry(0, this->height() - height, width(), height);
        // The drawer keeps its full height and is clipped while it opens and closes, so its
        // contents do not relayout every frame.
        const int full = int(std::lround(std::max(drawerTarget, drawerShown)));
        // While opening to 300 with 90 shown, the drawer is laid out 300 high inside a host of 90,
        // so its top part appears first and the rest is clipped.
        drawer->setGeometry(0, 0, width(), std::max(full, height));
        divider->setGeometry(0, 0, width(), 1);
        // The divider goes as soon as closing begins, not when the drawer has finished moving.
        divider->setVisible(drawerOpen);
        divider->raise();
        // A closing drawer remains visible for a while, but clicks on it already go to the grid
        // below.
        drawerHost->setAttribute(Qt::WA_TransparentForMouseEvents, !drawerOpen);
        drawerHost->show();
        drawerHost->raise();
    }

    LanesGridView &view;
    QWidget *grid;
    QWidget *tile;
    QWidget *drawerHost;
    QWidget *drawer;
    QFrame *divider;
    // The region is the animation's QObject parent and deletes it; the reference is just a shorter
    // way to reach it.
    QVariantAnimation &animation = *new QVariantAnimation(this);
    double drawerShown = 0;
    double drawerTarget = 0;
    bool drawerOpen = false;
};

LanesGridView::LanesGridView(
    WindowViewModel &session, AppCoordinator &coordinator, AppSettings &settings, QWidget *parent)
    : QWidget(parent)
    , model(session)
    , coordinator(coordinator)
    , settings(settings)
    , windowID(session.document().id)
    , scheduler(session.scheduler())
{
    setObjectName(QStringLiteral("lanesGridView"));
    fill(this, NamedColor::textBackground);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Linux window managers draw the title bar outside the window's content, so there is no
    // titlebar area to keep clear: the strip stays, in the top bar's colour, at no height.
    strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("titlebarStrip"));
    fill(strip, NamedColor::windowBackground);
    strip->setFixedHeight(0);
    stack->addWidget(strip);

    stack->addWidget(buildTopBarSection());

    // The three builders run in no fixed order and before gridRegion is assigned, so none of them
    // may depend on another or call anything that uses the region.
    gridRegion = new GridRegion(*this, buildGrid(), buildAddLaneTile(), buildDrawer());
    stack->addWidget(gridRegion, 1);

    stack->addWidget(horizontalDivider(this));
    stack->addWidget(buildFooter());

    connect(&session, &WindowViewModel::openBaseFilterSheetRequested, this,
        &LanesGridView::onOpenBaseFilterSheet);
    // While the drawer is open, a new selection replaces the pinned log before the signal goes
    // out, so listeners already read the new one.
    connect(&session, &WindowViewModel::selectedLogChanged, this, [this] {
        if (drawerOpen)
            pinDetailSelection();
        emit detailDrawerChanged();
    });
    connect(&session, &WindowViewModel::documentChanged, this, [this] {
        // Adding, hiding or resizing lanes changes the width of the columns, and with it the empty
        // space the tile covers.
        gridRegion->placeChildren();
        emit detailDrawerChanged();
    });
    connect(&session, &WindowViewModel::laneRowsChanged, this, [this](const QUuid &laneID) {
        // Only the drawer's own lane can change what it shows.
        if (const auto &selection = model.selectedLog(); selection && selection->laneID == laneID)
            emit detailDrawerChanged();
    });

    // Several of these signals can arrive together, and one pass over the footer then covers them
    // all.
    auto *footerRefresh = new CoalescedRefresh(this, [this] { refreshFooter(); });
    footerRefresh->watch(&session, &WindowViewModel::saveErrorChanged);
    footerRefresh->watch(&settings, &AppSettings::statusFooterTipsEnabledChanged);
    footerRefresh->watch(&StatusFooterMessages::shared(), &StatusFooterMessages::currentChanged);
    // The signals report later changes, so the first state is set directly.
    refreshFooter();
}

LanesGridView::~LanesGridView() = default;

// --- the slots ---

QWidget *LanesGridView::buildTopBar()
{
    // The callback may outlive the coordinator. The guarded pointer then reads as null and the
    // answer is no path.
    const QPointer<AppCoordinator> owner(&coordinator);
    auto chooseArchive = [owner]() -> std::optional<QString> {
        return owner ? owner->chooseArchivePath() : std::nullopt;
    };
    return new TopBarRow(
        model, TopBarRow::coordinatorCalls(coordinator, windowID, std::move(chooseArchive)), this);
}

QWidget *LanesGridView::buildPills()
{
    // The local name hides the titlebar strip member of the same name, which is not touched here.
    auto *strip = new LanePillsStrip(model, coordinator, this);
    strip->setObjectName(QStringLiteral("lanePillsSlot"));
    return strip;
}

// A lane's live column in the grid: the values that change without a rebuild reach it through
// setters, and its list's position is read and put back when it comes into view again.
LaneGridLiveColumn LanesGridView::makeLaneColumn(const QUuid &laneID, QWidget *parent)
{
    // The functions below hold the bare column pointer, so they may be called only while that
    // widget exists.
    auto *column = new LaneColumnView(model, coordinator, settings, laneID, parent);
    LaneGridLiveColumn live;
    live.widget = column;
    live.setLogBottomInset = [column](double inset) { column->setLogBottomInset(inset); };
    live.setDetailDrawerOpen = [column](bool open) { column->setDetailDrawerOpen(open); };
    // Gives nothing when the column has no list or the list has no geometry yet. That differs from
    // an offset of zero, which means scrolled to the top.
    live.listScrollOffset = [column]() -> std::optional<double> {
        if (LaneLogListView *list = column->logList()) {
            if (const auto geometry = list->scrollGeometry())
                return geometry->contentOffsetY;
        }
        return std::nullopt;
    };
    live.restoreListScroll = [column](const LaneListScrollRestore &restore) {
        // A followed or tail-pinned list goes to its tail by itself; a new list starts at top.
        if (restore.kind != LaneListScrollRestore::Kind::offset)
            return;
        if (LaneLogListView *list = column->logList())
            list->scrollToOffsetByUser(restore.offset);
    };
    return live;
}

QWidget *LanesGridView::buildGrid()
{
    auto *grid = new HorizontalLaneGridScrollView(
        model,
        [this](const QUuid &laneID, QWidget *parent) { return makeLaneColumn(laneID, parent); },
        this);
    grid->setObjectName(QStringLiteral("laneGrid"));
    // The binding carries the view's live values to the grid. It is also the context object of the
    // two connections below, so they end when it is destroyed.
    auto *binding = new LaneGridSessionBinding(model, *grid);
    grid->onResizePreview
        = [this](const QUuid &laneID, double width) { onResizePreview(laneID, width); };
    grid->onResizeEnded
        = [this](const QUuid &laneID, double width) { onResizeEnded(laneID, width); };
    connect(grid, &HorizontalLaneGridScrollView::scrollOffsetXChanged, this,
        &LanesGridView::setGridScrollOffsetX);
    // Copies the preview into the type the grid expects. After a resize has ended the value is
    // empty, which clears the preview in the grid.
    connect(this, &LanesGridView::gridGeometryChanged, binding, [this, binding] {
        std::optional<LaneGridRenderToken::ResizePreview> live;
        if (preview)
            live = LaneGridRenderToken::ResizePreview{preview->laneID, preview->width};
        binding->setResizePreview(live);
    });
    // Every move of a drawer resize lands here; the inset reaches the columns by a setter.
    connect(this, &LanesGridView::detailDrawerChanged, binding, [this, binding] {
        // The inset uses the drawer's final height, not the height of the moment, so the columns
        // get one value per toggle and not one per animation frame.
        binding->setLogBottomInset(drawerOpen ? drawerEffectiveHeight() : 0);
        binding->setDetailDrawerOpen(drawerOpen);
    });
    return grid;
}

QWidget *LanesGridView::buildAddLaneTile()
{
    auto *tile = new LaneGridAddLaneAffordance(this);
    tile->setObjectName(QStringLiteral("addLaneTile"));
    connect(tile, &QAbstractButton::clicked, this, [this] { coordinator.addLane(windowID); });
    return tile;
}

QWidget *LanesGridView::buildDrawer()
{
    return new DetailDrawerView(*this, coordinator, settings, this);
}

QWidget *LanesGridView::buildFooterAdvice()
{
    auto *advice = new StatusFooterAdviceView(checkForUpdates, this);
    advice->setObjectName(QStringLiteral("footerAdviceSlot"));
    advice->followMessages(StatusFooterMessages::shared());
    // The width left beside the footer's leading part, as the footer measures that part.
    advice->followWidth(this, [this] {
        // Zero stands in for the leading part's width as long as that part has not been created.
        return Layout::footerAdviceWidth(
            width(), footerLeading ? double(footerLeading->sizeHint().width()) : 0.0);
    });
    return advice;
}

// --- the frame around the slots ---

QWidget *LanesGridView::buildTopBarSection()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("topBarSection"));
    fill(section, NamedColor::windowBackground);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *topBar = new QWidget(section);
    topBar->setObjectName(QStringLiteral("topBar"));
    auto *bar = new QVBoxLayout(topBar);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(10);
    bar->addWidget(buildTopBar());
    bar->addWidget(buildPills());
    column->addWidget(topBar);
    // Added to the section and not to the padded bar, so the line runs the full width.
    column->addWidget(horizontalDivider(section));
    return section;
}

QWidget *LanesGridView::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("statusFooter"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);

    // Must exist before buildFooterAdvice is called further down, whose width function measures
    // it.
    footerLeading = new QWidget(footer);
    auto *leading = new QHBoxLayout(footerLeading);
    leading->setContentsMargins(0, 0, 0, 0);
    leading->setSpacing(8);
    auto *toggle = new DetailsToggle(footerLeading);
    detailsToggle = toggle;
    leading->addWidget(toggle);
    connect(toggle, &QToolButton::clicked, this, [this] { setLogDetailDrawerOpen(!drawerOpen); });
    row->addWidget(footerLeading);

    row->addSpacing(8);
    // The stretch takes the free width and pushes the error or advice to the right edge.
    row->addStretch(1);

    saveErrorLabel = PlainText::makeLabel({}, footer);
    saveErrorLabel->setObjectName(QStringLiteral("saveError"));
    saveErrorLabel->setFont(TextStyles::font(TextStyle::caption2));
    QPalette palette = saveErrorLabel->palette();
    palette.setColor(QPalette::WindowText, ViewColors::color(NamedColor::red));
    saveErrorLabel->setPalette(palette);
    saveErrorLabel->setWordWrap(false);
    row->addWidget(saveErrorLabel);

    adviceSlot = buildFooterAdvice();
    // The advice was created with the whole view as its parent and moves into the footer here.
    adviceSlot->setParent(footer);
    row->addWidget(adviceSlot);
    return footer;
}

// At most one of the error and the advice is shown at the right, as footerTrailing decides from
// the save error, an available update and the tips setting. It runs again on a width change,
// because the room for both texts depends on it.
void LanesGridView::refreshFooter()
{
    const auto &advice = StatusFooterMessages::shared().current();
    const auto trailing = Layout::footerTrailing(model.saveError().has_value(),
        advice.kind == StatusFooterAdvice::Kind::updateAvailable,
        settings.statusFooterTipsEnabled());
    const QString error = model.saveError().value_or(QString());
    if (trailing == Layout::FooterTrailing::saveError) {
        const QFontMetrics metrics(saveErrorLabel->font());
        // 24 is the row's left and right margin of 12 each, and another 16 is kept free. In a view
        // 800 wide with a leading part of 75, the error gets 800 - 24 - 75 - 16 = 685 pixels. A
        // very narrow view gives zero, not a negative width.
        const int room = std::max(0, width() - 24 - footerLeading->sizeHint().width() - 16);
        ViewText::setIfChanged(saveErrorLabel, metrics.elidedText(error, Qt::ElideRight, room));
        // The label may be shortened, so the tooltip carries the whole error. It is escaped
        // because a Qt tooltip can treat text as markup.
        saveErrorLabel->setToolTip(PlainText::toolTipEscaped(error));
    }
    saveErrorLabel->setVisible(trailing == Layout::FooterTrailing::saveError);
    adviceSlot->setVisible(trailing == Layout::FooterTrailing::advice);
    adviceSlot->setMaximumWidth(
        int(Layout::footerAdviceWidth(width(), double(footerLeading->sizeHint().width()))));
}

// --- the drawer ---

void LanesGridView::setLogDetailDrawerOpen(bool open)
{
    // Setting the same state again has no effect, so neither the rescroll nor the signal is
    // repeated.
    if (drawerOpen == open)
        return;
    drawerOpen = open;
    drawerToggled();
}

// Applies a state that drawerOpen already holds, as the steps below read it. The pin is settled
// first and the signal comes last, so listeners find the log, the toggle and the region's target
// all up to date.
void LanesGridView::drawerToggled()
{
    if (drawerOpen) {
        pinDetailSelection();
    } else {
        // A closed drawer keeps no pin, so the next opening starts from the selection of that
        // time.
        pinnedDetailLaneID.reset();
        pinnedDetailEventID.reset();
    }
    // DetailsToggle is known only to this source, so the member has a more general type. The cast
    // holds because buildFooter stores a DetailsToggle there.
    static_cast<DetailsToggle *>(detailsToggle)->setOpen(drawerOpen);
    gridRegion->setDrawer(drawerOpen, drawerEffectiveHeight(), true);
    // The first of two passes. It acts at once, and the scheduled one corrects the position after
    // the drawer has moved.
    model.rescrollFollowedLanes();
    scheduleFollowUpRescroll();
    emit detailDrawerChanged();
}

void LanesGridView::scheduleFollowUpRescroll()
{
    // The lists have their final height only once the drawer has moved; the second pass
    // scrolls them to their newest rows again. Destroying the view cancels it.
    if (!scheduler)
        return;
    scheduler->schedule(
        std::chrono::duration_cast<Scheduler::Duration>(Layout::followUpRescrollDelay), this,
        [this] { model.rescrollFollowedLanes(); });
}

void LanesGridView::setLogDetailDrawerHeight(double height)
{
    if (height == drawerHeight)
        return;
    // Stored as given. The height in use is worked out from it and the view's height each time by
    // drawerEffectiveHeight.
    drawerHeight = height;
    // Not animated, so the drawer's edge keeps up with the pointer during a resize.
    gridRegion->setDrawer(drawerOpen, drawerEffectiveHeight(), false);
    if (drawerOpen)
        model.rescrollFollowedLanes();
    emit detailDrawerChanged();
}

double LanesGridView::drawerMaximumHeight() const
{
    return Layout::drawerBounds(height()).maximum;
}

double LanesGridView::drawerEffectiveHeight() const
{
    return Layout::drawerEffectiveHeight(height(), drawerHeight);
}

// Reacts only when the drawer's upper limit has changed. If the stored height has to change too,
// the setter takes over, rescrolling the lists and emitting the signal; otherwise the region alone
// is updated, since the effective height may still differ.
void LanesGridView::windowHeightChanged()
{
    const double maximum = drawerMaximumHeight();
    if (maximum == lastDrawerMaximum)
        return;
    lastDrawerMaximum = maximum;
    const double stored = Layout::drawerStoredHeightAfterResize(height(), drawerHeight);
    if (stored != drawerHeight)
        setLogDetailDrawerHeight(stored);
    else
        gridRegion->setDrawer(drawerOpen, drawerEffectiveHeight(), false);
}

std::optional<WindowViewModel::SelectedDetail> LanesGridView::detailDrawerSelection() const
{
    if (drawerOpen && pinnedDetailLaneID && pinnedDetailEventID) {
        // The pinned log comes first, so the drawer stays on it when the selection is cleared. If
        // the model can no longer find it, the current selection is used instead.
        if (auto pinned = model.selectedDetail(*pinnedDetailLaneID, *pinnedDetailEventID))
            return pinned;
    }
    const auto &selection = model.selectedLog();
    if (!selection)
        return std::nullopt;
    return model.selectedDetail(selection->laneID, selection->eventID);
}

// Without a selection, or when its event cannot be found, the earlier pin stays as it is.
void LanesGridView::pinDetailSelection()
{
    const auto &selection = model.selectedLog();
    if (!selection)
        return;
    const auto detail = model.selectedDetail(selection->laneID, selection->eventID);
    if (!detail || !detail->event)
        return;
    pinnedDetailLaneID = detail->lane.id;
    pinnedDetailEventID = detail->event->id;
}

// --- the grid ---

double LanesGridView::currentDocumentWidth() const
{
    // During a resize the dragged lane counts with its preview width, although the model still
    // holds the old one.
    std::optional<Layout::LaneWidthPreview> live;
    if (preview)
        live = Layout::LaneWidthPreview{preview->laneID, preview->width};
    return Layout::documentWidth(model.visibleLanes(), live);
}

void LanesGridView::setGridScrollOffsetX(double offset)
{
    // An unchanged offset ends here, which spares the layout and keeps a repeated report from
    // triggering further updates.
    if (offset == scrollOffsetX)
        return;
    scrollOffsetX = offset;
    gridRegion->placeChildren();
    emit gridGeometryChanged();
}

void LanesGridView::onResizePreview(const QUuid &laneID, double width)
{
    // The model is left alone while the pointer moves. The width lives in the preview until
    // onResizeEnded hands it over.
    const ResizePreview next{laneID, width};
    if (preview == next)
        return;
    preview = next;
    gridRegion->placeChildren();
    emit gridGeometryChanged();
}

void LanesGridView::onResizeEnded(const QUuid &laneID, double width)
{
    // The model gets the width before the preview is dropped. For a lane dragged from 300 to 420,
    // the other order would let the columns fall back to 300 in between.
    model.setLaneWidth(laneID, width);
    preview.reset();
    gridRegion->placeChildren();
    emit gridGeometryChanged();
}

// --- the base filter sheet ---

SheetHost *LanesGridView::sheetHost() const
{
    // Searched anew on each call through all descendants of the window. The result is null when
    // the window has no sheet host.
    return window() ? window()->findChild<SheetHost *>() : nullptr;
}

void LanesGridView::onOpenBaseFilterSheet()
{
    // One base filter sheet at a time: a second request while it is open is ignored.
    if (baseFilterSheet)
        return;
    SheetHost *host = sheetHost();
    if (!host)
        return;
    // The callback captures the session and not the view, so applying the filter needs nothing
    // from the view itself.
    WindowViewModel *session = &model;
    QWidget *panel = BaseFilterEditSheet::present(
        *host, model.document().baseFieldConfig,
        [session](const FieldConfig &filter, bool allowUnfiltered) {
            return session->applyBaseFilter(filter, allowUnfiltered);
        },
        settings);
    baseFilterSheet = panel;
    // The host announces the end of any of its sheets, so the panel is compared before this one
    // counts as closed.
    connect(host, &SheetHost::dismissed, this, [this, panel](QWidget *gone) {
        if (gone == panel)
            baseFilterSheetClosed();
    });
}

void LanesGridView::baseFilterSheetClosed()
{
    baseFilterSheet = nullptr;
    // Drops the connection made when the sheet opened. Without this, each opening would leave one
    // more handler behind.
    if (SheetHost *host = sheetHost())
        disconnect(host, &SheetHost::dismissed, this, nullptr);
    // Whatever field was being edited in the window stops being edited.
    if (QWidget *active = QApplication::activeWindow()) {
        if (QWidget *focused = active->focusWidget())
            focused->clearFocus();
    }
}

// --- geometry ---

void LanesGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Height and width are handled apart: the height limits the drawer, while the width decides
    // how much footer text fits.
    if (event->size().height() != event->oldSize().height())
        windowHeightChanged();
    if (event->size().width() != event->oldSize().width())
        refreshFooter();
}

void checkForUpdates()
{
    // Does nothing when the application has no update coordinator, so the footer advice can use it
    // as its callback without a check.
    if (UpdateCoordinator *updates = UpdateCoordinator::application())
        updates->checkForUpdates();
}
