/*
 * Swaps one grid column between a live lane widget and a placeholder, and puts the live list back
 * at a remembered scroll position. New content is sized to the column and shown, and the divider
 * is raised over it. The inset and the drawer state are stored in the column, so a live widget
 * shown later starts from the current values. A scroll restore uses the live column's own callback
 * when it has one, and otherwise an object that waits on the list's scroll bar.
 */
#include "views/grid/LaneGridColumnRoot.h"

#include "views/grid/LaneGridListStyle.h"
#include "views/style/LaneChrome.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <cmath>

// The tail cases are tested first, so a followed lane with a saved offset of 340 still comes back
// at its tail.
LaneListScrollRestore laneListScrollRestore(
    bool followed, bool pinnedToTail, std::optional<double> savedOffset)
{
    if (followed || pinnedToTail)
        return {LaneListScrollRestore::Kind::tail, 0};
    if (savedOffset)
        return {LaneListScrollRestore::Kind::offset, *savedOffset};
    return {};
}

namespace {

// Lives on the list's scroll bar while the restore is pending.
class ScrollRestorer final : public QObject {
public:
    // The bar is the parent, so a pending restore is destroyed together with its list.
    ScrollRestorer(QScrollBar *bar, LaneListScrollRestore restore)
        : QObject(bar)
        , bar(bar)
        , restore(restore)
    {
        connect(bar, &QScrollBar::rangeChanged, this, &ScrollRestorer::apply);
        // setValue() emits valueChanged before it returns, so `applying` tells the restorer's own
        // moves, including clamped ones, from moves made elsewhere.
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            if (!applying && value != wanted)
                finish();
        });
        apply();
    }

private:
    void finish()
    {
        // deleteLater() only acts once control is back in the event loop; without the disconnect a
        // range change before then could still move the list.
        disconnect(bar, nullptr, this, nullptr);
        deleteLater();
    }

    void apply()
    {
        // The bar clamps what it is given: offset 500 against a maximum of 200 lands on 200 and
        // the restore stays pending, then a maximum of 800 lets it reach 500 and finish. `wanted`
        // is an int, so a fractional offset is compared in its truncated form. A tail restore has
        // no such end and follows each new maximum.
        wanted
            = restore.kind == LaneListScrollRestore::Kind::tail ? bar->maximum() : restore.offset;
        applying = true;
        bar->setValue(wanted);
        applying = false;
        // An offset is restored for good once the list is long enough to hold it.
        if (restore.kind == LaneListScrollRestore::Kind::offset && bar->value() == wanted)
            finish();
    }

    QScrollBar *bar;
    LaneListScrollRestore restore;
    int wanted = 0;
    bool applying = false;
};

} // namespace

void restoreLaneListScroll(QAbstractScrollArea *list, const LaneListScrollRestore &restore)
{
    if (!list || restore.kind == LaneListScrollRestore::Kind::top)
        return;
    new ScrollRestorer(list->verticalScrollBar(), restore);
}

LaneGridColumnRoot::LaneGridColumnRoot(QWidget *parent)
    : QWidget(parent)
    , divider(new LaneChrome::VerticalDivider(this))
{
    // The divider lies over the content, so mouse events have to pass through it to the widget
    // below.
    divider->setAttribute(Qt::WA_TransparentForMouseEvents);
}

LaneGridColumnRoot::~LaneGridColumnRoot() = default;

void LaneGridColumnRoot::dropContent()
{
    delete live.widget;
    // Resetting the whole struct also drops the callbacks, so none is called for the deleted
    // widget.
    live = {};
    delete placeholderView;
    placeholderView = nullptr;
}

void LaneGridColumnRoot::showLive(LaneGridLiveColumn column)
{
    dropContent();
    live = std::move(column);
    if (!live.widget)
        return;
    if (live.widget->parentWidget() != this)
        live.widget->setParent(this);
    // The setters run before layout and show, so the first visible state already has the stored
    // values.
    if (live.setLogBottomInset)
        live.setLogBottomInset(logBottomInset);
    if (live.setDetailDrawerOpen)
        live.setDetailDrawerOpen(detailDrawerOpen);
    layoutContent();
    live.widget->show();
    divider->raise();
}

void LaneGridColumnRoot::showPlaceholder(const std::optional<LaneColumnPlaceholder::Lane> &lane)
{
    // An existing placeholder is kept and given the new lane, which avoids a rebuild.
    if (placeholderView && !isLive()) {
        placeholderView->setLane(lane);
        return;
    }
    dropContent();
    placeholderView = new LaneColumnPlaceholder(this);
    placeholderView->setLane(lane);
    layoutContent();
    placeholderView->show();
    divider->raise();
}

std::optional<double> LaneGridColumnRoot::listScrollOffset() const
{
    if (!live.widget)
        return std::nullopt;
    if (live.listScrollOffset)
        return live.listScrollOffset();
    // A list at its top yields 0, which differs from the empty result for a column without a list.
    if (QAbstractScrollArea *list = LaneGridListStyle::find(live.widget))
        return list->verticalScrollBar()->value();
    return std::nullopt;
}

void LaneGridColumnRoot::restoreListScroll(const LaneListScrollRestore &restore)
{
    if (!live.widget)
        return;
    if (live.restoreListScroll) {
        live.restoreListScroll(restore);
        return;
    }
    restoreLaneListScroll(LaneGridListStyle::find(live.widget), restore);
}

void LaneGridColumnRoot::setLogBottomInset(double inset)
{
    if (logBottomInset == inset)
        return;
    // Stored even without a live widget, because showLive() passes it on later.
    logBottomInset = inset;
    if (live.setLogBottomInset)
        live.setLogBottomInset(inset);
}

void LaneGridColumnRoot::setDetailDrawerOpen(bool open)
{
    if (detailDrawerOpen == open)
        return;
    detailDrawerOpen = open;
    if (live.setDetailDrawerOpen)
        live.setDetailDrawerOpen(open);
}

void LaneGridColumnRoot::resizeEvent(QResizeEvent *)
{
    layoutContent();
}

void LaneGridColumnRoot::layoutContent()
{
    const QRect bounds = rect();
    if (live.widget)
        live.widget->setGeometry(bounds);
    if (placeholderView)
        placeholderView->setGeometry(bounds);
    // QRect::right() is left + width - 1, so a column 300 wide puts the divider on its last pixel
    // column, 299.
    divider->setGeometry(bounds.right(), 0, 1, bounds.height());
}
