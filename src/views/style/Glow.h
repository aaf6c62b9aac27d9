#pragma once

#include <QCache>
#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

// One blurred layer of a control's hover glow: how far it spreads and how strongly it shows.
struct GlowLayer {
    double radius;
    double opacity;
};

namespace Glow {

// Every glowing control glows twice, both layers centred on its shape: a wide soft halo and a
// tight rim.
inline constexpr GlowLayer wide{5.0, 0.32};
inline constexpr GlowLayer rim{1.5, 0.32 * 0.55};

// How far past its shape a layer of `radius` reaches (where the blur has faded to nothing).
qreal reach(qreal radius);

} // namespace Glow

// Blurred rounded rectangles, kept by size, corner radius, blur radius, colour and device pixel
// ratio: hovering a control blurs once, and every later hover or repaint only draws a pixmap.
class GlowCache {
public:
    static GlowCache &shared();

    // The blurred shape of `shapeSize` with its reach on every side, at `devicePixelRatio`.
    QPixmap pixmap(QSizeF shapeSize, qreal cornerRadius, qreal blurRadius, const QColor &color,
        qreal devicePixelRatio);
    // Both layers of the glow of `shape` in `tint`.
    void paint(QPainter &painter, const QRectF &shape, qreal cornerRadius, const QColor &tint);

    // How many pixmaps were blurred rather than found in the cache.
    int renderCount() const { return renders; }
    void clear();

private:
    QCache<QString, QPixmap> pixmaps{256};
    int renders = 0;
};

// Paints a control's glow into a widget under the control (its parent, or a host ancestor): a
// glow reaches past the control's own rectangle, where the control itself cannot draw. One
// graphics effect per control would re-render the control offscreen on every repaint; this draws
// one cached pixmap. The widgets between the host and the control must not paint a background.
class ControlGlow final : public QObject {
public:
    // A child of `control`; follows the control to another parent.
    explicit ControlGlow(QWidget *control);

    // Paints into the ancestor `resolver` gives (asked again whenever the control moves to
    // another parent) rather than the parent: a control inside a strip no taller than itself
    // glows into the strip's surroundings. A widget that is no ancestor falls back to the parent.
    void setHost(std::function<QWidget *()> resolver);

    // The glow to draw, as a shape in the control's coordinates, or none.
    void set(std::optional<QColor> tint, const QRectF &shape, qreal cornerRadius);
    bool isShown() const { return tint.has_value(); }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    QRectF shapeInHost() const;
    QRect areaInHost() const;
    void repaintArea();

    QWidget *control;
    std::function<QWidget *()> hostResolver;
    QPointer<QWidget> parent;
    QPointer<QWidget> host;
    std::optional<QColor> tint;
    QRectF shape;
    qreal cornerRadius = 0;
    QRect paintedArea;
};
