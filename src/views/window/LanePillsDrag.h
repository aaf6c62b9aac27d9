#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <QEasingCurve>

#include <optional>
#include <variant>

// Where a dragged lane pill would land: in front of another lane's pill, or after the last.
struct LanePillDrop {
    enum class Kind { before, end };
    Kind kind = Kind::end;
    QUuid lane;

    static LanePillDrop before(const QUuid &lane) { return {Kind::before, lane}; }
    static LanePillDrop end() { return {Kind::end, {}}; }

    bool operator==(const LanePillDrop &) const = default;
};

// The pills' layout: the lanes in order and each pill's frame as laid out, without the dragged
// pill's offset or its neighbours' shifts. The drop is decided against these frames alone, so it
// stays put while the neighbours slide aside under the pointer.
struct LanePillLayout {
    QList<QUuid> order;
    QHash<QUuid, QRectF> frames;
};

namespace LanePillDrag {

inline constexpr qreal threshold = 8;
inline constexpr qreal spacing = 8;

// Whether a press has moved far enough to be a drag (a distance in both directions).
bool isDrag(QPointF translation);

// None while a frame is missing.
std::optional<LanePillDrop> dropTarget(
    const LanePillLayout &layout, const QUuid &dragged, qreal translation);
std::optional<int> dropIndex(
    const LanePillLayout &layout, const QUuid &dragged, const LanePillDrop &drop);
// How far the pill of `lane` moves aside while `dragging` is dragged by `translation`: the
// dragged pill's width and the spacing, towards the slot the dragged pill leaves.
qreal neighborShift(const LanePillLayout &layout, const std::optional<QUuid> &dragging,
    qreal translation, const QUuid &lane);

} // namespace LanePillDrag

// A press on a lane pill, from pointer down to pointer up.
class LanePillGesture {
public:
    struct Toggle {
        QUuid lane;
    };
    struct Move {
        QUuid lane;
        std::optional<QUuid> before;
    };
    using Outcome = std::optional<std::variant<Toggle, Move>>;

    void press(const QUuid &lane, QPointF position);
    // Returns whether the look changed (the dragged pill or its translation).
    bool moveTo(QPointF position);
    // The final travel decides: under the threshold a click toggles the lane, otherwise the drop
    // against `layout` moves it (or nothing, when the drop cannot be resolved).
    Outcome release(QPointF position, const LanePillLayout &layout);
    void cancel();

    std::optional<QUuid> pressedLane() const { return pressed; }
    std::optional<QUuid> draggingLane() const { return dragging; }
    qreal translation() const { return dragTranslation; }

private:
    std::optional<QUuid> pressed;
    std::optional<QUuid> dragging;
    QPointF start;
    qreal dragTranslation = 0;
};

// The spring the neighbours slide with: a damped oscillation of response 0.22 s and damping
// fraction 0.82, as an easing curve over its settling time.
namespace LanePillSpring {
inline constexpr double response = 0.22;
inline constexpr double dampingFraction = 0.82;
// The spring's position at `seconds` after it starts, from 0 towards 1.
double value(double seconds);
// When the motion has settled within a thousandth of its travel.
int durationMs();
QEasingCurve easingCurve();
} // namespace LanePillSpring
