/*
 * Shows a row of lane pills with an add button in a strip that scrolls sideways, and turns a press
 * on a pill into a visibility toggle or a move. Lanes come in through setLanes, which matches them
 * to pill widgets and lays out the resting frames; mouse events feed the gesture, and applyOffsets
 * turns its state into pill positions. Frames and offsets stay apart: frames decide the drop,
 * offsets affect display. Results leave through the action callbacks, and the model-bound strip
 * flushes its refresh after a toggle or move so the changed lanes come straight back through
 * setLanes.
 */
#include "views/window/LanePillsStrip.h"

#include "session/WindowViewModel.h"
#include "shell/AppCoordinator.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/LaneVisibilityPillChrome.h"
#include "views/style/TextStyles.h"
#include "views/style/TopBarButtonStyles.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int pillHeight = int(TopBarMetrics::height);

} // namespace

LanePillsRow::LanePillsRow(LanePillsActions actions, QWidget *parent)
    : QWidget(parent)
    , actions(std::move(actions))
    , add(new TopBarUtilityPillButton(this))
{
    TopBarButtonLabel label;
    label.iconName = QStringLiteral("plus");
    const qreal captionSize = TextStyles::spec(TextStyle::caption).size;
    label.iconSize = QSizeF(captionSize, captionSize);
    add->setLabel(label);
    add->setToolTip(QStringLiteral("Add lane"));
    add->setAccessibleName(QStringLiteral("Add lane"));
    connect(add, &QAbstractButton::clicked, this, [this] {
        // The bare name would mean the constructor's parameter, already moved from, so the member
        // needs this->. It is read at click time, which lets setActions replace the callbacks
        // later.
        if (this->actions.addLane)
            this->actions.addLane();
    });
    setFixedHeight(pillHeight);
}

// Matches pills to lanes by id, so a lane that stays keeps its widget, and a press or slide on it
// survives a refresh.
void LanePillsRow::setLanes(const QList<LaneModel> &lanes)
{
    QList<LaneModel> sorted = lanes;
    // Stable, so lanes with equal order values keep the sequence they came in.
    std::ranges::stable_sort(sorted, {}, &LaneModel::order);
    QList<QUuid> newOrder;
    for (const LaneModel &lane : sorted) {
        newOrder.append(lane.id);
        // A reference into the hash: an unknown id inserts a null pointer here, and the assignment
        // below stores the new widget in that same entry.
        LaneVisibilityPillChrome *&pill = pills[lane.id];
        if (!pill) {
            pill = new LaneVisibilityPillChrome(this);
            // The strip is no taller than a pill: the glow goes into what holds the strip.
            pill->setGlowHost([this]() -> QWidget * {
                // Looked up when the glow is needed, because the scroll area reparents the row.
                // The host is the strip's parent, the strip itself when it is a top-level widget,
                // or the row when no strip holds it.
                for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
                    if (qobject_cast<LanePillsStrip *>(w))
                        return w->parentWidget() ? w->parentWidget() : w;
                }
                return this;
            });
            // A child added to a parent that is already visible stays hidden until it is shown.
            pill->show();
        }
        pill->setText(lane.title.toUpper());
        pill->setLaneHex(lane.colorHex);
        pill->setLaneVisible(lane.isVisible);
    }
    for (auto it = pills.begin(); it != pills.end();) {
        if (newOrder.contains(it.key())) {
            ++it;
            continue;
        }
        // A press on a removed lane ends here; otherwise its release would report an action for a
        // lane that is gone.
        if (drag.pressedLane() == it.key())
            drag.cancel();
        // Taking the entry also drops its offset. The animation must go with it, since its next
        // value would create the entry again through slides[lane].
        if (Slide slide = slides.take(it.key()); slide.animation)
            delete slide.animation;
        delete it.value();
        it = pills.erase(it);
    }
    order = newOrder;
    relayout();
}

void LanePillsRow::setActions(LanePillsActions newActions)
{
    actions = std::move(newActions);
}

LaneVisibilityPillChrome *LanePillsRow::pill(const QUuid &lane) const
{
    return pills.value(lane);
}

qreal LanePillsRow::targetOffset(const QUuid &lane) const
{
    if (drag.draggingLane() == lane)
        return drag.translation();
    return slides.value(lane).target;
}

void LanePillsRow::finishAnimations()
{
    // Stopping an animation leaves it at its current value, so the offset is set to the target by
    // hand.
    for (auto it = slides.begin(); it != slides.end(); ++it) {
        if (it->animation)
            it->animation->stop();
        it->offset = it->target;
        placePill(it.key());
    }
}

QSize LanePillsRow::sizeHint() const
{
    return QSize(contentWidth, pillHeight);
}

void LanePillsRow::relayout()
{
    layout.order = order;
    layout.frames.clear();
    // Pills of width 60 and 80 get frames at x = 0 and 68, and the add button lands at 60 + 8 + 80
    // + 8 = 156.
    qreal x = 0;
    for (const QUuid &lane : std::as_const(order)) {
        const QSize size = pills.value(lane)->sizeHint();
        layout.frames.insert(lane, QRectF(x, 0, size.width(), pillHeight));
        x += size.width() + LanePillDrag::spacing;
    }
    const QSize addSize = add->sizeHint();
    add->setGeometry(QRect(int(x), 0, addSize.width(), pillHeight));
    contentWidth = int(x) + addSize.width();
    // The scroll area does not resize its widget here, so the row takes its content size itself.
    resize(contentWidth, pillHeight);
    updateGeometry();
    applyOffsets();
}

// Brings each pill in line with the gesture: the dragged one follows the pointer, the others slide
// aside, and with no drag all return to their frames at once. It must run after every change of
// the gesture or the frames.
void LanePillsRow::applyOffsets()
{
    const auto dragging = drag.draggingLane();
    for (const QUuid &lane : std::as_const(order)) {
        Slide &slide = slides[lane];
        if (lane == dragging) {
            // The dragged pill follows the pointer, above its neighbours.
            if (slide.animation)
                slide.animation->stop();
            slide.offset = slide.target = drag.translation();
            pills.value(lane)->raise();
            placePill(lane);
            continue;
        }
        const qreal target
            = LanePillDrag::neighborShift(layout, dragging, drag.translation(), lane);
        if (!dragging) {
            // At rest every pill sits at its frame; a finished drag does not slide back.
            if (slide.animation)
                slide.animation->stop();
            slide.offset = slide.target = 0;
            placePill(lane);
            continue;
        }
        // A pointer move that leaves the shift unchanged must not restart a running spring.
        if (target == slide.target)
            continue;
        slide.target = target;
        if (!slide.animation) {
            slide.animation = new QVariantAnimation(this);
            slide.animation->setDuration(LanePillSpring::durationMs());
            slide.animation->setEasingCurve(LanePillSpring::easingCurve());
            // The lambda looks the entry up by lane id, since a reference into the hash could
            // dangle after an insertion.
            connect(slide.animation, &QVariantAnimation::valueChanged, this,
                [this, lane](const QVariant &value) {
                    slides[lane].offset = value.toDouble();
                    placePill(lane);
                });
        }
        slide.animation->stop();
        // Starting from the shown offset avoids a jump on reversal: a pill caught at 30 on its way
        // to 68 goes from 30 back to 0.
        slide.animation->setStartValue(slide.offset);
        slide.animation->setEndValue(target);
        slide.animation->start();
    }
}

void LanePillsRow::placePill(const QUuid &lane)
{
    LaneVisibilityPillChrome *pill = pills.value(lane);
    if (!pill)
        return;
    const QRectF frame = layout.frames.value(lane);
    pill->setGeometry(frame.translated(slides.value(lane).offset, 0).toRect());
}

// Tests the pills where they are shown, offsets included, not their resting frames.
std::optional<QUuid> LanePillsRow::laneAt(QPointF position) const
{
    for (const QUuid &lane : order) {
        if (pills.value(lane)->geometry().contains(position.toPoint()))
            return lane;
    }
    return std::nullopt;
}

void LanePillsRow::mousePressEvent(QMouseEvent *event)
{
    const auto lane = event->button() == Qt::LeftButton ? laneAt(event->position()) : std::nullopt;
    if (!lane) {
        event->ignore();
        return;
    }
    drag.press(*lane, event->position());
    pills.value(*lane)->setPressed(true);
    event->accept();
}

void LanePillsRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!drag.pressedLane()) {
        event->ignore();
        return;
    }
    if (drag.moveTo(event->position()))
        applyOffsets();
}

void LanePillsRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before the release ends the gesture, as the pill must still be found to clear its
    // pressed look.
    const auto lane = drag.pressedLane();
    if (!lane || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const auto outcome = drag.release(event->position(), layout);
    if (LaneVisibilityPillChrome *pill = pills.value(*lane))
        pill->setPressed(false);
    // The pills settle before any callback runs, because a callback can lead back into setLanes
    // and delete or reorder them.
    applyOffsets();
    if (!outcome)
        return;
    if (const auto *toggle = std::get_if<LanePillGesture::Toggle>(&*outcome)) {
        if (actions.toggleVisibility)
            actions.toggleVisibility(toggle->lane);
    } else if (const auto *move = std::get_if<LanePillGesture::Move>(&*outcome)) {
        if (actions.moveLane)
            actions.moveLane(move->lane, move->before);
    }
}

LanePillsStrip::LanePillsStrip(LanePillsActions actions, QWidget *parent)
    : QScrollArea(parent)
    , pillsRow(new LanePillsRow(std::move(actions)))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // The scroll area takes ownership of the row, which was created without a parent.
    setWidget(pillsRow);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(pillHeight);
    // The strip shows the top bar's background through it.
    viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns background filling on for the widget it is given.
    pillsRow->setAutoFillBackground(false);
}

LanePillsStrip::LanePillsStrip(WindowViewModel &model, AppCoordinator &coordinator, QWidget *parent)
    : LanePillsStrip(LanePillsActions{}, parent)
{
    // The base constructor got empty actions because the real ones need the refresh created below.
    // Model and coordinator are captured by reference, so both must outlive the strip.
    const QUuid windowID = model.document().id;
    refresh = new CoalescedRefresh(this, [this, &model] { setLanes(model.document().lanes); });
    refresh->watch(&model, &WindowViewModel::documentChanged);
    // The pills take their new places at once, before the next paint, not a turn later.
    const auto settle = [this] { refresh->flush(); };
    pillsRow->setActions({
        [&model, settle](const QUuid &lane) {
            model.toggleLaneVisibility(lane);
            settle();
        },
        [&model, settle](const QUuid &lane, const std::optional<QUuid> &before) {
            model.moveLane(lane, before);
            settle();
        },
        [&coordinator, windowID] { coordinator.addLane(windowID); },
    });
    // The refresh reacts to later changes, so the first lanes are loaded here.
    setLanes(model.document().lanes);
}

void LanePillsStrip::setLanes(const QList<LaneModel> &lanes)
{
    pillsRow->setLanes(lanes);
}

QSize LanePillsStrip::sizeHint() const
{
    return QSize(pillsRow->sizeHint().width(), pillHeight);
}

QSize LanePillsStrip::minimumSizeHint() const
{
    return QSize(0, pillHeight);
}

void LanePillsStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const bool sideways = pixels.isNull() ? angle.x() != 0 : pixels.x() != 0;
    if (sideways) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // With a single step of 20, one notch gives 120 * 20 * 3 / 120 = 60 pixels. Pixel deltas,
    // where the device sends them, are used as they are.
    QScrollBar *bar = horizontalScrollBar();
    // One wheel notch (120) moves as far as three lines of a list would.
    const int step = pixels.isNull() ? angle.y() * bar->singleStep() * 3 / 120 : pixels.y();
    // setValue clamps to the bar's range, so comparing the values tells whether the strip moved.
    // At either end the event stays unaccepted and can reach a parent.
    const int before = bar->value();
    bar->setValue(before - step);
    event->setAccepted(bar->value() != before);
}
