/*
 * Checks the glow at two levels: GlowCache, which renders blurred pixmaps and reuses them, and
 * ControlGlow, which shows a glow around a widget. The cache tests read renderCount() and sample
 * alpha from the pixmap; the control tests grab the surrounding widget and sample single pixels
 * next to the control. A glow is painted in the control's parent until setHost() names a higher
 * ancestor.
 */
#include "views/style/Glow.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(Glow, BlursOncePerSizeRadiusColourAndRatio)
{
    GlowCache cache;
    const QColor tint(0x0a, 0x84, 0xff, 80);
    const QPixmap first = cache.pixmap(QSizeF(60, 22), 4, 5, tint, 1.0);
    ASSERT_FALSE(first.isNull());
    cache.pixmap(QSizeF(60, 22), 4, 5, tint, 1.0);
    EXPECT_EQ(cache.renderCount(), 1);

    // Each of these four calls changes one argument of the first: width, the 5, colour, then
    // ratio. None may reuse an earlier pixmap, so the count goes from 1 to 5.
    cache.pixmap(QSizeF(61, 22), 4, 5, tint, 1.0);
    cache.pixmap(QSizeF(60, 22), 4, 1.5, tint, 1.0);
    cache.pixmap(QSizeF(60, 22), 4, 5, QColor(0xff, 0, 0, 80), 1.0);
    const QPixmap sharp = cache.pixmap(QSizeF(60, 22), 4, 5, tint, 2.0);
    EXPECT_EQ(cache.renderCount(), 5);
    // Ratio 2 doubles the device pixels while the logical size stays the same.
    EXPECT_EQ(sharp.deviceIndependentSize(), first.deviceIndependentSize());
    EXPECT_EQ(sharp.width(), 2 * first.width());
}

TEST(Glow, SpreadsPastTheShapeAndFadesOutwards)
{
    GlowCache cache;
    const qreal reach = Glow::reach(5);
    const QImage image = cache.pixmap(QSizeF(60, 22), 4, 5, Qt::white, 1.0).toImage();
    // The pixmap extends past the shape by the reach on all four sides, which puts the shape's
    // left edge at x = reach.
    EXPECT_EQ(image.size(), QSize(int(60 + 2 * reach), int(22 + 2 * reach)));
    const int midY = image.height() / 2;
    const int left = int(reach);
    // Inside the shape it is nearly full, at the edge about half, beyond it fading, at the
    // border nothing; the same on both sides.
    EXPECT_GT(image.pixelColor(image.width() / 2, midY).alpha(), 240);
    const int edge = image.pixelColor(left, midY).alpha();
    EXPECT_GT(edge, 90);
    EXPECT_LT(edge, 170);
    EXPECT_GT(image.pixelColor(left - 3, midY).alpha(), 0);
    EXPECT_LT(image.pixelColor(left - 3, midY).alpha(), edge);
    EXPECT_EQ(image.pixelColor(0, midY).alpha(), 0);
    // width - 1 - x is the mirror image of column x; a difference of 2 is allowed for rounding.
    EXPECT_NEAR(image.pixelColor(image.width() - 1 - (left - 3), midY).alpha(),
        image.pixelColor(left - 3, midY).alpha(), 2);
}

TEST(Glow, ControlGlowPaintsInTheParentAroundTheControl)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::black);
    parent.setPalette(palette);
    parent.resize(100, 60);
    auto *control = new QWidget(&parent);
    control->setGeometry(30, 20, 40, 20);
    auto *glow = new ControlGlow(control);
    parent.show();

    // The control starts at x 30 and spans y 20 to 39, so (27, 30) lies 3 pixels to its left at
    // mid-height. Each call grabs anew and sees the current glow.
    const auto besideControl = [&parent] { return parent.grab().toImage().pixelColor(27, 30); };
    EXPECT_EQ(besideControl(), QColor(Qt::black));
    glow->set(QColor(Qt::white), QRectF(control->rect()), 4);
    EXPECT_GT(besideControl().red(), 10);
    // Under the control the parent stays as it was: the control's own fill is all that shows.
    EXPECT_EQ(parent.grab().toImage().pixelColor(50, 30), QColor(Qt::black));
    glow->set(std::nullopt, QRectF(control->rect()), 4);
    EXPECT_EQ(besideControl(), QColor(Qt::black));
}

TEST(Glow, AHostAncestorTakesTheGlowPastAStripNoTallerThanTheControl)
{
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::black);
    host.setPalette(palette);
    host.resize(100, 80);
    auto *strip = new QWidget(&host);
    strip->setGeometry(0, 30, 100, 22);
    auto *control = new QWidget(strip);
    control->setGeometry(30, 0, 40, 22);
    auto *glow = new ControlGlow(control);
    glow->set(QColor(Qt::white), QRectF(control->rect()), 4);
    host.show();

    // The strip starts at y 30, so y 28 is two pixels above it, where painting done in the strip
    // is clipped away.
    const auto aboveStrip = [&host] { return host.grab().toImage().pixelColor(50, 28); };
    EXPECT_EQ(aboveStrip(), QColor(Qt::black));
    glow->setHost([&host] { return &host; });
    EXPECT_GT(aboveStrip().red(), 10);
    // The strip scrolls: the glow goes along.
    strip->move(-40, 30);
    // Moved by -40, the control's centre goes from x 50 to x 10 in the host, so the glow must
    // leave the one and show at the other.
    EXPECT_EQ(aboveStrip(), QColor(Qt::black));
    EXPECT_GT(host.grab().toImage().pixelColor(10, 28).red(), 10);

    // A widget that does not hold the control cannot be its host.
    QWidget stranger;
    glow->setHost([&stranger] { return &stranger; });
    // The glow also has to leave its former host, not merely stay out of the stranger.
    EXPECT_EQ(host.grab().toImage().pixelColor(10, 28), QColor(Qt::black));
}

} // namespace
