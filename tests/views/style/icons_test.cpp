/*
 * Tests the icon table and the cache that turns its artwork into tinted pixmaps. No reference
 * images are needed: coverage() counts the solid pixels, those that miss the tint, and the box
 * around them, and the tests set limits on these. Cache behaviour is read from renderCount() and
 * cacheKey(), which tell a new rendering from a reused one.
 */
#include "views/style/Icons.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// bounds stays a null rectangle when no pixel is covered; uniting a null QRect with another gives
// the other, so no first-pixel case is needed.
struct Coverage {
    int covered = 0;
    int offTint = 0;
    QRect bounds;
};

Coverage coverage(const QPixmap &pixmap, const QColor &tint)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Faint edge pixels are left out because 8-bit premultiplied storage loses their
            // colour: at alpha 10 a channel of 132 is stored as 5 and comes back as about 127.
            // From alpha 128 up the rounding costs about 1, within the tolerance of 2 below.
            if (pixel.alpha() < 128)
                continue;
            ++result.covered;
            result.bounds |= QRect(x, y, 1, 1);
            if (std::abs(pixel.red() - tint.red()) > 2 || std::abs(pixel.green() - tint.green()) > 2
                || std::abs(pixel.blue() - tint.blue()) > 2)
                ++result.offTint;
        }
    }
    return result;
}

TEST(Icons, EveryEntryIsBundledAndDrawsSomething)
{
    IconCache cache;
    const QColor tint(0x0a, 0x84, 0xff);
    QSet<QString> names;
    for (const IconEntry &entry : Icons::table()) {
        const QString name = QLatin1StringView(entry.name);
        SCOPED_TRACE(name.toStdString() + " -> " + entry.file);
        EXPECT_FALSE(names.contains(name)) << "listed twice";
        names.insert(name);
        EXPECT_TRUE(QFile::exists(Icons::resourcePath(entry)));
        const QPixmap pixmap = cache.pixmap(name, QSizeF(16, 16), 1.0, tint);
        // Stops here on a null pixmap, whose coverage would say nothing.
        ASSERT_FALSE(pixmap.isNull());
        const Coverage c = coverage(pixmap, tint);
        // Something, but not a filled square: the artwork itself.
        EXPECT_GT(c.covered, 4);
        EXPECT_LT(c.covered, 16 * 16);
        EXPECT_EQ(c.offTint, 0);
    }
}

TEST(Icons, EveryNameTheViewsAskForIsInTheTable)
{
    // The list is kept by hand: a name a view starts to use is checked only once it is added here.
    const char *names[] = {"pause.fill", "play.fill", "arrow.down.left", "square.stack", "plus",
        "ellipsis", "checkmark", "xmark", "chevron.down", "chevron.right", "desktopcomputer",
        "iphone", "arrow.up.forward.square", "trash", "info.circle.fill", "info.circle",
        "text.alignleft", "paintbrush", "macwindow", "swap", "panel-bottom", "broom3-filled",
        "magnifying-glass", "funnel-fill", "funnel-plus", "match-whole-word-16", "eye-fill",
        "clock-counter-clockwise-fill", "warning-fill", "fire-simple-fill", "wrench-fill"};
    for (const char *name : names)
        EXPECT_NE(Icons::entry(QLatin1StringView(name)), nullptr) << name;
    EXPECT_EQ(Icons::entry(u"no.such.symbol"), nullptr);
}

TEST(Icons, TemplatesTakeTheColourTheyAreGiven)
{
    IconCache cache;
    // The cache, name and size stay the same for all three tints, so a cache that ignored colour
    // would hand back the white pixmap and the later tints would count as off.
    for (const QColor tint :
        {QColor(Qt::white), QColor(0xff, 0xd6, 0x0a), QColor(0xff, 0x45, 0x3a)}) {
        const Coverage c = coverage(cache.pixmap(u"warning-fill", QSizeF(12, 12), 1.0, tint), tint);
        EXPECT_GT(c.covered, 0);
        EXPECT_EQ(c.offTint, 0) << tint.name().toStdString();
    }
    // A translucent tint keeps its alpha in the artwork's coverage.
    const QImage faded
        = cache.pixmap(u"funnel-fill", QSizeF(24, 24), 1.0, QColor(255, 255, 255, 64))
              .toImage()
              .convertToFormat(QImage::Format_ARGB32);
    // coverage() cannot serve here, as it skips alpha below 128. The highest alpha is found where
    // the artwork is solid, and there it equals the tint's own 64, give or take rounding.
    int maxAlpha = 0;
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x)
            maxAlpha = std::max(maxAlpha, faded.pixelColor(x, y).alpha());
    EXPECT_NEAR(maxAlpha, 64, 1);
}

TEST(Icons, ArtworkIsFittedAndCentred)
{
    IconCache cache;
    // Square artwork in a 40 by 20 box becomes 20 by 20 with 10 columns free on either side, so it
    // may cover columns 10 to 29.
    const QPixmap wide = cache.pixmap(u"plus", QSizeF(40, 20), 1.0, Qt::white);
    ASSERT_EQ(wide.size(), QSize(40, 20));
    const QRect bounds = coverage(wide, Qt::white).bounds;
    // The square artwork fits the height and sits in the middle of the width.
    EXPECT_GE(bounds.left(), 10);
    EXPECT_LE(bounds.right(), 29);
    // QRect::center() rounds to whole pixels, giving 19 for columns 10 to 29, hence the tolerance
    // of 1.
    EXPECT_NEAR(bounds.center().x(), 19.5, 1.0);
}

TEST(Icons, PixmapsAreCachedByNameSizeRatioAndColour)
{
    IconCache cache;
    const QPixmap first = cache.pixmap(u"xmark", QSizeF(10, 10), 1.0, Qt::white);
    EXPECT_EQ(cache.renderCount(), 1);
    // Equal cache keys mean the same pixmap data came back, not just one that looks alike.
    EXPECT_EQ(cache.pixmap(u"xmark", QSizeF(10, 10), 1.0, Qt::white).cacheKey(), first.cacheKey());
    EXPECT_EQ(cache.renderCount(), 1);

    // Alpha alone, width alone, name and ratio each need a rendering of their own: 1 + 4 = 5.
    cache.pixmap(u"xmark", QSizeF(10, 10), 1.0, QColor(255, 255, 255, 200));
    cache.pixmap(u"xmark", QSizeF(11, 10), 1.0, Qt::white);
    cache.pixmap(u"checkmark", QSizeF(10, 10), 1.0, Qt::white);
    const QPixmap sharp = cache.pixmap(u"xmark", QSizeF(10, 10), 2.0, Qt::white);
    EXPECT_EQ(cache.renderCount(), 5);
    EXPECT_EQ(sharp.size(), QSize(20, 20));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(10, 10));
}

TEST(Icons, PaintingUsesTheDevicesPixelRatio)
{
    IconCache cache;
    QImage target(QSize(64, 64), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2.0);
    target.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&target);
        cache.paint(painter, QRectF(4, 4, 16, 16), u"checkmark", Qt::white);
    }
    // Asking for ratio 2 must hit what paint() rendered. Had paint() used ratio 1, this call would
    // render again and the count would be 2.
    EXPECT_EQ(cache.pixmap(u"checkmark", QSizeF(16, 16), 2.0, Qt::white).size(), QSize(32, 32));
    EXPECT_EQ(cache.renderCount(), 1);
    int covered = 0;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            covered += qAlpha(target.pixel(x, y)) > 128 ? 1 : 0;
    // Drawn at 32 device pixels square, inside the rectangle's 8...40 device pixels.
    EXPECT_GT(covered, 32);
    // One sample before the rectangle's start at 8 and one past its end at 40 show that nothing
    // spills out.
    EXPECT_EQ(qAlpha(target.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(target.pixel(44, 44)), 0);
}

TEST(Icons, AnUnknownNameOrAnEmptySizeGivesNoPixmap)
{
    IconCache cache;
    EXPECT_TRUE(cache.pixmap(u"no.such.symbol", QSizeF(12, 12), 1.0, Qt::white).isNull());
    EXPECT_TRUE(cache.pixmap(u"plus", QSizeF(0, 12), 1.0, Qt::white).isNull());
    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    cache.paint(painter, QRectF(0, 0, 16, 16), u"no.such.symbol", Qt::white);
    // Neither the failed lookups, the zero width nor the paint() call counts as a rendering.
    EXPECT_EQ(cache.renderCount(), 0);
}

} // namespace
