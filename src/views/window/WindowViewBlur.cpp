/*
 * Blurs an image by shrinking it and box-blurring the small copy along rows and columns, leaving
 * the enlargement to whoever draws it. The card's shadow is a filled rounded rectangle put through
 * the same blur, scaled back up and kept in a static pixmap, so it belongs on the GUI thread.
 */
#include "views/window/WindowViewBlur.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Applied to both sides, so the blur handles about a sixteenth of the pixels.
constexpr int reduction = 4;

// One pass of a box blur of `r` pixels along rows (`horizontal`) or columns, on premultiplied
// ARGB, with the edges repeated.
void boxPass(QImage &image, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<QRgb> line(static_cast<std::size_t>(length));
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
        };
        // The line is copied because the results overwrite the image while the window still needs
        // the original values behind it.
        for (int i = 0; i < length; ++i)
            line[std::size_t(i)] = at(i);
        int sums[4] = {0, 0, 0, 0};
        const auto add = [&](QRgb p, int sign) {
            sums[0] += sign * qAlpha(p);
            sums[1] += sign * qRed(p);
            sums[2] += sign * qGreen(p);
            sums[3] += sign * qBlue(p);
        };
        const auto clamped = [&](int i) { return line[std::size_t(std::clamp(i, 0, length - 1))]; };
        for (int i = -r; i <= r; ++i)
            add(clamped(i), 1);
        // The sums slide instead of being added up afresh, so the cost per pixel does not grow
        // with `r`. With r = 2, after pixel 3 (window 1 to 5) pixel 6 is added and pixel 1
        // dropped.
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
            add(clamped(i + r + 1), 1);
            add(clamped(i - r), -1);
        }
    }
}

} // namespace

namespace WindowViewBlur {

QImage blurred(const QImage &image, double radius)
{
    if (image.isNull())
        return {};
    // An image under four pixels wide or high would otherwise reduce to an empty size.
    const QSize reduced(
        std::max(1, image.width() / reduction), std::max(1, image.height() / reduction));
    QImage small = image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of r approximate a Gaussian of about r * 1.7 (its standard deviation).
    const int r = std::max(1, int(std::lround(radius / reduction / 1.7)));
    // Radius 14 gives 14 / 4 / 1.7 = 2.06, so r = 2; the shadow's 28 gives r = 4.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(small, r, true);
        boxPass(small, r, false);
    }
    return small;
}

const QPixmap &cardShadow(QSizeF size, double cornerRadius)
{
    // The returned reference is to this static, so a later call for another size changes what an
    // earlier caller holds.
    static QPixmap cached;
    static QSizeF cachedSize;
    if (cachedSize == size && !cached.isNull())
        return cached;
    cachedSize = size;
    // Room for the blur to fade out: a 300 by 200 card gets a 356 by 256 pixmap.
    const int margin = int(std::ceil(shadowRadius));
    const QSize full(
        int(std::ceil(size.width())) + 2 * margin, int(std::ceil(size.height())) + 2 * margin);
    QImage shape(full, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * shadowOpacity))));
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), size), cornerRadius, cornerRadius);
    }
    const QImage soft = blurred(shape, shadowRadius);
    cached = QPixmap::fromImage(soft.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return cached;
}

QPointF shadowOrigin()
{
    // Must match the margin in cardShadow(). With the offset added, the origin is (-28, -16).
    const double margin = std::ceil(shadowRadius);
    return QPointF(-margin, -margin) + shadowOffset;
}

} // namespace WindowViewBlur
