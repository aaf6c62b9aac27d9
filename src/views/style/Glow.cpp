/*
 * Draws a soft coloured halo around a control by blurring an antialiased rounded rectangle once
 * and reusing the pixmap. The blur works on 8-bit coverage in device pixels, and the colour is
 * applied afterwards through that coverage. The control's glow object filters events of the
 * control, its parent and a host widget, and paints into the host during the host's paint event.
 * It remembers the area it last asked to repaint, in host coordinates, so that moving or hiding
 * the control also erases the old glow.
 */
#include "views/style/Glow.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The blur radius is taken as two standard deviations, as shadow radii usually are.
qreal sigmaFor(qreal radius)
{
    return radius / 2.0;
}

// Three box passes whose combined spread matches a Gaussian of `sigma`.
std::array<int, 3> boxSizes(qreal sigma)
{
    // Box widths must be odd to have a centre sample, so the ideal width is rounded down to an odd
    // number and mixed with the next odd one. For sigma 5 the ideal is about 10.05, giving 9 and
    // 11; `m` is 1.5, which rounds to 2, so the passes are 9, 9 and 11 wide.
    constexpr int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m
        = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes)
        / (-4.0 * lower - 4.0);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> sizes{};
    for (int i = 0; i < passes; ++i)
        sizes[std::size_t(i)] = std::max(1, i < lowerCount ? lower : upper);
    return sizes;
}

// One box pass along a line of `count` samples `stride` apart; outside the line is empty.
void boxLine(const uchar *in, uchar *out, int count, int stride, int half)
{
    int sum = 0;
    const int width = 2 * half + 1;
    for (int i = 0; i < std::min(half, count); ++i)
        sum += in[i * stride];
    for (int i = 0; i < count; ++i) {
        if (const int add = i + half; add < count)
            sum += in[add * stride];
        if (const int drop = i - half - 1; drop >= 0)
            sum -= in[drop * stride];
        // Dividing by the full width even near the ends makes the missing samples count as zero;
        // adding half the width rounds to the nearest value.
        out[i * stride] = uchar((sum + width / 2) / width);
    }
}

// Expects one byte per pixel. Each round blurs rows into the scratch buffer and columns back into
// the image, so the result always ends up in `alpha`.
void blurAlpha(QImage &alpha, qreal sigma)
{
    if (sigma <= 0)
        return;
    const int w = alpha.width();
    const int h = alpha.height();
    // Rows may be padded, so the step between them is the image's bytes per line and not its
    // width.
    const int stride = int(alpha.bytesPerLine());
    std::vector<uchar> scratch(std::size_t(stride) * std::size_t(h));
    uchar *bits = alpha.bits();
    for (const int size : boxSizes(sigma)) {
        const int half = (size - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, scratch.data() + y * stride, w, 1, half);
        for (int x = 0; x < w; ++x)
            boxLine(scratch.data() + x, bits + x, h, stride, half);
    }
}

QString cacheKey(QSizeF size, qreal corner, qreal blur, const QColor &color, qreal ratio)
{
    return QString::number(size.width()) + u'x' + QString::number(size.height()) + u'|'
        + QString::number(corner) + u'|' + QString::number(blur) + u'|'
        + QString::number(color.rgba(), 16) + u'@' + QString::number(ratio);
}

} // namespace

qreal Glow::reach(qreal radius)
{
    return std::ceil(3.0 * sigmaFor(radius)) + 1.0;
}

GlowCache &GlowCache::shared()
{
    static GlowCache cache;
    return cache;
}

QPixmap GlowCache::pixmap(
    QSizeF shapeSize, qreal cornerRadius, qreal blurRadius, const QColor &color, qreal ratio)
{
    if (shapeSize.isEmpty() || color.alpha() == 0)
        return {};
    ratio = ratio > 0 ? ratio : 1.0;
    const QString key = cacheKey(shapeSize, cornerRadius, blurRadius, color, ratio);
    if (const QPixmap *cached = pixmaps.object(key))
        return *cached;

    const qreal margin = Glow::reach(blurRadius);
    // A 40 by 20 shape with blur radius 5 has a margin of 9 on each side, so it needs 58 by 38
    // logical units, or 116 by 76 pixels at ratio 2.
    const QSizeF logical = shapeSize + QSizeF(2 * margin, 2 * margin);
    const QSize pixels(
        int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The painter's scope ends before the blur, which reads and writes the image's bytes
        // directly.
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(
            QRectF(QPointF(margin, margin), shapeSize), cornerRadius, cornerRadius);
    }
    // The blur runs on device pixels, so sigma is scaled too; otherwise the glow would look
    // narrower on denser screens.
    blurAlpha(alpha, sigmaFor(blurRadius) * ratio);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    {
        QPainter painter(&image);
        // Keeps the flat colour only in proportion to the blurred coverage, which also multiplies
        // in the colour's own alpha.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(ratio);
    ++renders;
    // The cache owns its own copy and may evict it later; the returned pixmap shares the pixels
    // and stays valid regardless.
    pixmaps.insert(key, new QPixmap(result));
    return result;
}

void GlowCache::paint(
    QPainter &painter, const QRectF &shape, qreal cornerRadius, const QColor &tint)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const GlowLayer layer : {Glow::wide, Glow::rim}) {
        QColor color = tint;
        color.setAlphaF(float(tint.alphaF() * layer.opacity));
        const QPixmap blurred = pixmap(shape.size(), cornerRadius, layer.radius, color, ratio);
        if (blurred.isNull())
            continue;
        const qreal margin = Glow::reach(layer.radius);
        // Shifting by the margin puts the shape inside the pixmap exactly over `shape`.
        painter.drawPixmap(shape.topLeft() - QPointF(margin, margin), blurred);
    }
}

void GlowCache::clear()
{
    pixmaps.clear();
    renders = 0;
}

ControlGlow::ControlGlow(QWidget *control)
    : QObject(control)
    , control(control)
{
    control->installEventFilter(this);
    follow();
}

void ControlGlow::setHost(std::function<QWidget *()> resolver)
{
    hostResolver = std::move(resolver);
    follow();
    repaintArea();
}

void ControlGlow::set(std::optional<QColor> newTint, const QRectF &newShape, qreal newCorner)
{
    // While no glow is shown and none is asked for, a new shape changes nothing visible and is not
    // stored; the call that brings a tint brings its shape too.
    if (newTint == tint && (!tint || (newShape == shape && newCorner == cornerRadius)))
        return;
    tint = newTint;
    shape = newShape;
    cornerRadius = newCorner;
    repaintArea();
}

// Finds the current parent and host, and moves the event filters when either changed. Without a
// resolver the host is the parent; a null from the resolver is kept, and then nothing is painted.
void ControlGlow::follow()
{
    QWidget *nowParent = control->parentWidget();
    QWidget *nowHost = hostResolver ? hostResolver() : nowParent;
    // The host must be an ancestor, since `mapTo` can only map the control's position into one.
    if (nowHost && nowHost != nowParent && !nowHost->isAncestorOf(control))
        nowHost = nowParent;
    if (nowParent == parent && nowHost == host)
        return;
    // The old host still shows the glow, so it is repainted before being let go. The area is then
    // emptied because its coordinates mean nothing in the new host.
    if (host && !paintedArea.isEmpty())
        host->update(paintedArea);
    paintedArea = {};
    for (QWidget *old : {parent.data(), host.data()}) {
        if (old && old != nowParent && old != nowHost)
            old->removeEventFilter(this);
    }
    parent = nowParent;
    host = nowHost;
    for (QWidget *now : {nowParent, nowHost}) {
        // Installing the filter again on the same widget does not make it run twice, so a parent
        // that is also the host needs no special case.
        if (now)
            now->installEventFilter(this);
    }
}

QRectF ControlGlow::shapeInHost() const
{
    return shape.translated(QPointF(control->mapTo(host, QPoint(0, 0))));
}

QRect ControlGlow::areaInHost() const
{
    if (!host || !tint || !control->isVisible())
        return {};
    // The wide layer reaches further than the rim, so its margin covers both.
    const qreal margin = Glow::reach(Glow::wide.radius);
    return shapeInHost().adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

void ControlGlow::repaintArea()
{
    // The host is looked up again: an ancestor may have been placed in a new parent meanwhile.
    follow();
    if (!host)
        return;
    const QRect now = areaInHost();
    // Joins the old and new areas, so one update erases the glow where it was and draws it where
    // it is. With no tint or a hidden control the new area is empty and only the erasing remains.
    const QRect dirty = paintedArea | now;
    paintedArea = now;
    if (!dirty.isEmpty())
        host->update(dirty);
}

bool ControlGlow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == control) {
        switch (type) {
        case QEvent::ParentChange:
            follow();
            repaintArea();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            repaintArea();
            break;
        default:
            break;
        }
        return false;
    }
    // A parent that moves inside the host (a scrolled row) carries the control along.
    if (watched == parent && parent != host && type == QEvent::Move)
        repaintArea();
    if (watched == host && type == QEvent::Paint && tint && control->isVisible()) {
        // The host's background is already painted; its own painting and its children follow.
        // The glow shows around the control only: under its translucent fill it would read as a
        // brighter fill.
        const QRectF shapeNow = shapeInHost();
        QPainterPath around;
        around.addRect(QRectF(areaInHost()));
        QPainterPath inside;
        inside.addRoundedRect(shapeNow, cornerRadius, cornerRadius);
        QPainter painter(host);
        painter.setClipRegion(static_cast<QPaintEvent *>(event)->region());
        painter.setClipPath(around.subtracted(inside), Qt::IntersectClip);
        GlowCache::shared().paint(painter, shapeNow, cornerRadius, *tint);
    }
    // Events are never consumed, so the watched widgets still handle them, including the host's
    // own painting.
    return false;
}
