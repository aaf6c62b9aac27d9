/*
 * Covers the title size, titlebar inset, colours and dividers of LaneChrome, and the reader that
 * reports the inset of a live window. The exact title sizes come from a fake text measure, so they
 * do not depend on the fonts installed. The reader is tested by turning the event loop before and
 * after the window is shown.
 */
#include "views/style/LaneChrome.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(LaneChrome, SessionTitleSizeRoundsUpAndMeasuresAnEmptyNameAsASpace)
{
    QStringList measured;
    // Records what it is asked to measure and returns fractions to force rounding: 100.2 plus 40
    // becomes 141, and 3.4 plus 40 becomes 44.
    const auto measure = [&measured](const QString &text) {
        measured.append(text);
        return text == u" " ? 3.4 : 100.2;
    };
    EXPECT_EQ(LaneChrome::sessionTitleSize(QStringLiteral("Session"), measure), QSizeF(141, 40));
    EXPECT_EQ(LaneChrome::sessionTitleSize(QString(), measure), QSizeF(44, 40));
    EXPECT_EQ(measured, (QStringList{QStringLiteral("Session"), QStringLiteral(" ")}));

    // Without a measure argument the width depends on the real font, so only comparisons are made.
    EXPECT_EQ(LaneChrome::sessionTitleSize(QString()), LaneChrome::sessionTitleSize(" "));
    EXPECT_GT(LaneChrome::sessionTitleSize("A much longer session name").width(),
        LaneChrome::sessionTitleSize("Short").width());
}

TEST(LaneChrome, TitlebarInsetIsNeverBelow28)
{
    struct Case {
        qreal frame;
        qreal content;
        qreal inset;
    };
    // The inset is frame minus content with a floor of 28: 737 - 700 gives 37, 728 - 700 sits on
    // the limit, and 720 - 700 = 20 is raised to 28.
    for (const Case c : {Case{700, 700, 28}, Case{737, 700, 37}, Case{728, 700, 28},
             Case{720, 700, 28}, Case{0, 0, 28}}) {
        EXPECT_EQ(LaneChrome::titlebarInset(c.frame, c.content), c.inset)
            << c.frame << " " << c.content;
    }
}

TEST(LaneChrome, ColoursFollowTheAppearance)
{
    EXPECT_NEAR(LaneChrome::windowBackgroundColor(Appearance::dark).redF(), 0.18, 1.0 / 255);
    EXPECT_NEAR(LaneChrome::windowBackgroundColor(Appearance::light).redF(), 0.98, 1.0 / 255);
    EXPECT_NEAR(LaneChrome::searchFieldFillColor(Appearance::dark).redF(), 0.118 * 0.92, 1.0 / 255);
    EXPECT_NEAR(LaneChrome::searchFieldFillColor(Appearance::light).redF(), 0.92, 1.0 / 255);
    const QColor separator = ViewColors::color(NamedColor::separator);
    EXPECT_NEAR(LaneChrome::dividerColor().alphaF(), separator.alphaF() * 0.55, 1.0 / 255);
}

TEST(LaneChrome, DividersAreOneRuleWideAndFillWhatTheyAreGiven)
{
    LaneChrome::VerticalDivider vertical;
    vertical.resize(1, 30);
    EXPECT_EQ(vertical.minimumWidth(), 1);
    EXPECT_EQ(vertical.maximumWidth(), 1);
    LaneChrome::HorizontalDivider horizontal(2);
    horizontal.resize(40, 2);
    EXPECT_EQ(horizontal.maximumHeight(), 2);
    QImage image(40, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background, so the sampled last pixel holds only
    // what the divider painted.
    horizontal.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(39, 1).alpha(), LaneChrome::dividerColor().alpha());
}

TEST(LaneChrome, TitlebarReaderReportsOnALaterTurnOnlyWhileShown)
{
    QWidget window;
    auto *view = new QWidget(&window);
    QList<qreal> reports;
    auto *reader = new WindowTitlebarInsetReader(view, [&reports](qreal v) { reports.append(v); });
    // Asked for while the window is hidden, the report must be dropped even after a turn.
    reader->report();
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.isEmpty());
    window.resize(300, 200);
    window.show();
    // Showing the window only queues the report; it must not arrive inside show().
    EXPECT_TRUE(reports.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_GE(reports.last(), 28);
}

} // namespace
