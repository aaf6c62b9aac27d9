/*
 * Pins how a log message's type maps to an icon, a draw size and a colour, and checks that the
 * rendered glyph agrees. Each table row goes through both lookups and then the pixmap, where
 * solidestPixel() finds a pixel clear of antialiasing. Types match letter for letter, and the
 * unknown ones tried here get the same icon and colour as "Default".
 */
#include "views/style/LogLevelGlyph.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// size is the frame asked for and drawSize the room the symbol takes within it; color is a name
// that the test resolves through ViewColors.
struct GlyphCase {
    const char *messageType;
    double size;
    const char *icon;
    double drawSize;
    NamedColor color;
};

// The most opaque pixel of the glyph: its colour without antialiasing.
QColor solidestPixel(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent and is replaced only by a higher alpha, so an empty pixmap gives
    // transparent black and the first of equal pixels wins.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    return best;
}

TEST(LogLevelGlyph, MessageTypesAreComparedExactly)
{
    // The smaller symbols do not shrink by a fixed amount: 12 gives 10 and 11 gives 9, but 9 gives
    // 8.
    const GlyphCase cases[] = {
        {"Error", 12, "warning-fill", 12, NamedColor::yellow},
        {"Warning", 12, "warning-fill", 12, NamedColor::yellow},
        {"Fault", 12, "fire-simple-fill", 12, NamedColor::red},
        {"Debug", 11, "wrench-fill", 11, NamedColor::tertiary},
        {"Info", 12, "info.circle.fill", 10, NamedColor::tertiary},
        {"Info", 9, "info.circle.fill", 8, NamedColor::tertiary},
        {"Default", 12, "text.alignleft", 10, NamedColor::tertiary},
        // Other letter cases and the empty type are no level of their own.
        {"error", 12, "text.alignleft", 10, NamedColor::tertiary},
        {"FAULT", 11, "text.alignleft", 9, NamedColor::tertiary},
        {"", 12, "text.alignleft", 10, NamedColor::tertiary},
        {"Error ", 12, "text.alignleft", 10, NamedColor::tertiary},
    };
    for (const GlyphCase &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.messageType + "\" at " + std::to_string(c.size));
        const QString type = QString::fromLatin1(c.messageType);
        EXPECT_EQ(logLevelIcon(type, c.size), (LogLevelGlyph{c.icon, c.drawSize}));
        EXPECT_EQ(logLevelColor(type), ViewColors::color(c.color));

        // The drawn glyph carries the colour: sampled where the artwork is solid.
        const QColor expected = ViewColors::color(c.color);
        const QColor pixel = solidestPixel(logLevelIconPixmap(type, c.size, 2.0));
        EXPECT_NEAR(pixel.red(), expected.red(), 3);
        EXPECT_NEAR(pixel.green(), expected.green(), 3);
        EXPECT_NEAR(pixel.blue(), expected.blue(), 3);
        EXPECT_NEAR(pixel.alpha(), expected.alpha(), 3);
    }
}

TEST(LogLevelGlyph, AnErrorIsYellowAndOnlyAFaultRed)
{
    // Literal colours catch a change in the palette itself, which the table test would miss
    // because it takes its expected colours from ViewColors.
    EXPECT_EQ(logLevelColor(u"Error"), QColor(0xff, 0xd6, 0x0a));
    EXPECT_EQ(logLevelColor(u"Fault"), QColor(0xff, 0x45, 0x3a));
    EXPECT_EQ(logLevelColor(u"Fault", Appearance::light), QColor(0xff, 0x3b, 0x30));
}

TEST(LogLevelGlyph, SymbolsSitCentredInTheGlyphFrame)
{
    // An 8-pixel symbol in a 12 frame leaves its margin around it, not at one side.
    const QImage image = logLevelIconPixmap(u"Info", 12, 1.0).toImage();
    ASSERT_EQ(image.size(), QSize(12, 12));
    // Any alpha above 0 counts, so faint edges must keep out of the margin too. Info draws at 10
    // in a frame of 12, leaving one pixel per side: rows and columns 1 to 10.
    QRect covered;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                covered |= QRect(x, y, 1, 1);
    EXPECT_GE(covered.left(), 1);
    EXPECT_GE(covered.top(), 1);
    EXPECT_LE(covered.right(), 10);
    EXPECT_LE(covered.bottom(), 10);
}

} // namespace
