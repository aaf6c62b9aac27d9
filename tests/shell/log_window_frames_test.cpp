/*
 * Checks the two decisions behind restoring a log window's frame: whether a saved size is large
 * enough, and where the frame goes on the screens now attached. A frame whose origin lies on a
 * screen is kept, even if it sticks out; one on no screen is centred on the main screen and shrunk
 * to fit it.
 */
#include "shell/LogWindowFrames.h"

#include <gtest/gtest.h>

namespace {

using LogWindowFrames::fittingScreens;

TEST(LogWindowFrames, SavedFramesSmallerThanTheMinimumAreNotRestored)
{
    struct Case {
        WindowFrameCodable frame;
        bool restored;
    };
    // Both limits are inclusive: 425 by 360 passes, while 424 fails on width and 359 on height,
    // however large the other side is.
    const Case cases[] = {
        {{0, 0, 425, 360}, true},
        {{10, 10, 1200, 720}, true},
        {{0, 0, 424, 700}, false},
        {{0, 0, 900, 359}, false},
        {{0, 0, 0, 0}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LogWindowFrames::qualifiesForRestore(c.frame), c.restored)
            << c.frame.width << "x" << c.frame.height;
}

TEST(LogWindowFrames, FramesOnAScreenStayAndFramesOnNoScreenMoveToTheMainOne)
{
    const QList<QRectF> screens{QRectF(0, 0, 1920, 1050), QRectF(1920, 0, 1280, 1000)};
    struct Case {
        const char *what;
        QRectF frame;
        qsizetype mainScreen;
        QRectF expected;
    };
    // Centring adds half the spare room to the screen's origin: on the second screen x is 1920 +
    // (1280 - 600) / 2 = 2260 and y is (1000 - 400) / 2 = 300.
    const Case cases[] = {
        {"inside", QRectF(100, 100, 800, 600), 0, QRectF(100, 100, 800, 600)},
        {"one point on the second screen", QRectF(3199, 999, 800, 600), 0,
            QRectF(3199, 999, 800, 600)},
        {"reaching off the screen", QRectF(-500, -20, 3000, 2000), 0,
            QRectF(-500, -20, 3000, 2000)},
        {"detached screen, centred", QRectF(5000, 0, 800, 600), 0, QRectF(560, 225, 800, 600)},
        {"detached screen, shrunk", QRectF(-4000, 0, 2500, 1200), 0, QRectF(0, 0, 1920, 1050)},
        {"detached screen, other main", QRectF(0, 3000, 600, 400), 1, QRectF(2260, 300, 600, 400)},
        {"main screen out of range uses the first", QRectF(0, 3000, 600, 400), 7,
            QRectF(660, 325, 600, 400)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fittingScreens(c.frame, screens, c.mainScreen), c.expected) << c.what;
    // With no screens there is nothing to fit to, so the frame comes back unchanged.
    EXPECT_EQ(fittingScreens(QRectF(9000, 9000, 10, 10), {}, 0), QRectF(9000, 9000, 10, 10));
}

} // namespace
