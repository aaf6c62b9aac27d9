#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>

// The picker card's backdrop: a blurred still of the window's grid, and the card's shadow, both
// made once and drawn as images, so nothing beneath the card is blurred as it paints.
namespace WindowViewBlur {

inline constexpr double radius = 14;
inline constexpr double shadowRadius = 28;
inline constexpr double shadowOpacity = 0.18;
inline constexpr QPointF shadowOffset{0, 12};

// `image` blurred by about `radius` logical pixels: reduced, box-blurred three times (close to
// a Gaussian) and drawn back at full size by the caller. The result is smaller than `image`.
QImage blurred(const QImage &image, double radius);

// A rounded rectangle's shadow (black at the shadow opacity, blurred by the shadow radius) for a
// card of `size`; kept for the last size asked.
const QPixmap &cardShadow(QSizeF size, double cornerRadius);
// Where the shadow pixmap's top-left corner sits relative to the card's.
QPointF shadowOrigin();

} // namespace WindowViewBlur
