/*
 * Checks how a log row is measured, styled and painted. A style made from settings goes into
 * LogRow::measure, whose geometry holds the rectangles and shortened texts that LogRow::paint then
 * draws, so the tests pass the same row and style to both. Layout is checked mainly through
 * relations between rectangles, and painting by reading pixels back from an image. The last tests
 * cover LogRowStyleSource, which keeps one shared style and replaces it when its inputs change.
 */
#include "views/grid/LogRow.h"
#include "views/grid/LogRowStyleSource.h"

#include "support/CoordinatorHarness.h"
#include "views/style/ViewColors.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using namespace LogRowMetrics;

// Each call takes the next generation, starting at 1001, so two styles made from equal settings
// still differ in generation.
LogRowStylePtr makeStyle(LogRowStyleSettings settings = {})
{
    // Registration comes before the style is built, so that the bundled fonts are there when the
    // style sets up its fonts and metrics.
    LogCellTypography::registerBundledFonts();
    static quint64 generation = 1000;
    return std::make_shared<const LogRowStyle>(settings, ++generation);
}

// The message comes first here because most tests vary only that, while the cell itself takes the
// type before the message. Both are strings, so swapping them would still compile. The timestamp
// text is the same for whatever format a test passes to measure.
LogCellRow row(QString message, QString type = QStringLiteral("Default"),
    QString source = QStringLiteral("networkd"))
{
    return {QStringLiteral("E1"), type, message, QStringLiteral("10:00:01.123"), source};
}

// Zero or fewer times gives an empty string.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

QString numberedLines(int count, const QString &separator)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(separator);
}

// The first fields after the name are inputs; lines and truncated are what measure must answer.
// The line count is the one after the cut, so a message of twenty lines expects 6 and true.
struct LayoutCase {
    const char *name;
    TimestampFormat format;
    QString message;
    bool showSource;
    QString source;
    double width;
    int lines;
    bool truncated;
};

TEST(LogRowLayout, LinesMarksAndHeights)
{
    // The expected wraps hold for a range of glyph widths. At 336 the content is 316 wide, so 600
    // characters overflow six lines once a glyph is wider than 3.16. At 600 the content is 580,
    // and 120 characters take two lines for glyphs from about 4.84 to 9.66 wide.
    const QString longToken = repeated(QStringLiteral("x"), 600);
    const LayoutCase cases[] = {
        {"one line, no timestamp", TimestampFormat::None, "ready", true, "networkd", 336, 1, false},
        {"one line, time", TimestampFormat::Time, "ready", true, "networkd", 336, 1, false},
        {"one line, date and time", TimestampFormat::DateTime, "ready", false, "", 600, 1, false},
        {"empty message", TimestampFormat::Time, "", true, "networkd", 336, 1, false},
        {"empty message, no timestamp", TimestampFormat::None, "", false, "", 336, 1, false},
        {"three lines by LF", TimestampFormat::Time, numberedLines(3, "\n"), false, "", 336, 3,
            false},
        {"six lines by CR LF", TimestampFormat::Time, numberedLines(6, "\r\n"), false, "", 336, 6,
            false},
        {"twenty lines by LF", TimestampFormat::Time, numberedLines(20, "\n"), false, "", 336, 6,
            true},
        {"twenty lines by CR LF", TimestampFormat::None, numberedLines(20, "\r\n"), true, "n", 336,
            6, true},
        {"long unbroken token wraps anywhere", TimestampFormat::Time, longToken, false, "", 336, 6,
            true},
        {"long unbroken token, wide row", TimestampFormat::Time, longToken.left(120), false, "",
            600, 2, false},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        LogRowStyleSettings settings;
        settings.showLogFilepath = c.showSource;
        // The style carries the file path setting, so every case needs its own.
        const LogRowStylePtr style = makeStyle(settings);
        const LogCellRow r = row(c.message, QStringLiteral("Info"), c.source);
        const LogRowGeometry g = LogRow::measure(r, c.format, c.width, *style);
        const double content = c.width - 2 * horizontalPadding;
        const double lineHeight = style->messageMetrics.lineSpacing();

        EXPECT_EQ(g.messageLineCount, c.lines);
        EXPECT_EQ(g.messageTruncated, c.truncated);
        // This covers the empty messages too: they count as one line and take its full height.
        EXPECT_DOUBLE_EQ(g.message.height(), c.lines * lineHeight);
        EXPECT_DOUBLE_EQ(g.message.left(), horizontalPadding);
        // The rule closes the row, 10 short of both sides.
        EXPECT_DOUBLE_EQ(g.rule.left(), horizontalPadding);
        EXPECT_DOUBLE_EQ(g.rule.width(), content);
        EXPECT_DOUBLE_EQ(g.rule.height(), ruleHeight);
        EXPECT_DOUBLE_EQ(g.rule.bottom(), g.height);
        // The taller of the two decides. Without a timestamp the message and the glyph frame stand
        // side by side, and one line of text may end above the bottom of the frame.
        EXPECT_DOUBLE_EQ(g.rule.top(), std::max(g.message.bottom(), g.glyphFrame.bottom()) + 6);
        // The glyph frame ends the marks at the content's trailing edge.
        EXPECT_DOUBLE_EQ(g.glyphFrame.width(), glyphFrameWidth);
        EXPECT_DOUBLE_EQ(g.glyphFrame.right(), c.width - horizontalPadding);
        EXPECT_EQ(g.source.has_value(), c.showSource && !c.source.isEmpty());
        if (g.source) {
            // The marks are placed from the right: first the glyph frame at the padding, then the
            // source label one spacing to its left.
            EXPECT_DOUBLE_EQ(g.source->right() + marksSpacing, g.glyphFrame.left());
        }

        if (c.format == TimestampFormat::None) {
            // The message and the marks start at the top, side by side.
            EXPECT_FALSE(g.timestamp);
            EXPECT_DOUBLE_EQ(g.message.top(), verticalPadding);
            EXPECT_DOUBLE_EQ(g.glyphFrame.top(), verticalPadding);
            const double marksLeft = g.source ? g.source->left() : g.glyphFrame.left();
            EXPECT_DOUBLE_EQ(g.message.right() + messageGap, marksLeft);
        } else {
            // The timestamp line carries the marks; the message follows at full width.
            ASSERT_TRUE(g.timestamp);
            EXPECT_DOUBLE_EQ(g.timestamp->left(), horizontalPadding);
            // The slack of 1e-9 absorbs rounding where several fractional heights have been added
            // up.
            EXPECT_GE(g.timestamp->top(), verticalPadding - 1e-9);
            EXPECT_GE(g.message.top(), g.timestamp->bottom() + lineSpacing - 1e-9);
            EXPECT_GE(g.message.top(), g.glyphFrame.bottom() + lineSpacing - 1e-9);
            // The frame has to start before the timestamp ends, which puts both on one line
            // whichever of them is taller.
            EXPECT_LT(g.glyphFrame.top(), g.timestamp->bottom());
            EXPECT_DOUBLE_EQ(g.message.width(), content);
        }
    }
}

TEST(LogRowLayout, SixLinesAreTheMostARowGrowsTo)
{
    const LogRowStylePtr style = makeStyle();
    // Format, width and style stay fixed, so any difference in height comes from the message
    // alone.
    const auto heightOf = [&](const QString &message) {
        return LogRow::height(row(message), TimestampFormat::Time, 336, *style);
    };
    // Without this step the equalities below would also hold for a row that never grows.
    EXPECT_LT(heightOf(numberedLines(5, "\n")), heightOf(numberedLines(6, "\n")));
    EXPECT_DOUBLE_EQ(heightOf(numberedLines(6, "\n")), heightOf(numberedLines(7, "\n")));
    EXPECT_DOUBLE_EQ(heightOf(numberedLines(6, "\n")), heightOf(numberedLines(20, "\r\n")));
    // A CR LF pair is one break, not two.
    EXPECT_DOUBLE_EQ(heightOf(numberedLines(3, "\n")), heightOf(numberedLines(3, "\r\n")));
    // An empty message keeps the height of one line.
    EXPECT_DOUBLE_EQ(heightOf(QString()), heightOf(QStringLiteral("x")));
    // A message far longer than six lines hold costs no more and is cut the same way.
    EXPECT_DOUBLE_EQ(
        heightOf(repeated(QStringLiteral("word "), 200000)), heightOf(numberedLines(6, "\n")));
}

TEST(LogRowLayout, MessageLinesAreTheTextAsGiven)
{
    const LogRowStylePtr style = makeStyle();
    // Markup, format specifiers and escapes are text like any other.
    const QString markup = QStringLiteral("<b>x</b> <img src=x> %@ &amp; %1");
    // These 32 characters fit on one line at 600, so the result must be the input itself, with no
    // tag removed, no entity decoded and no placeholder filled.
    EXPECT_EQ(LogRow::messageLines(markup, 600, *style).lines, QStringList{markup});

    const LogRowMessageLines split
        = LogRow::messageLines(QStringLiteral("first\r\nsecond\nthird"), 600, *style);
    EXPECT_EQ(split.lines,
        (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_FALSE(split.truncated);

    // An unbroken token wraps anywhere and loses nothing while it fits in six lines.
    const QString token = repeated(QStringLiteral("abcdefghij"), 12);
    const LogRowMessageLines wrapped = LogRow::messageLines(token, 200, *style);
    // The token has 120 characters. More than one line proves that it wrapped, and joining the
    // lines with nothing between them shows that no character or hyphen was added or lost at a
    // break.
    EXPECT_GT(wrapped.lines.size(), 1);
    EXPECT_EQ(wrapped.lines.join(QString()), token);

    // A cut message ends its sixth line in an ellipsis that fits the width.
    const LogRowMessageLines cut = LogRow::messageLines(numberedLines(20, "\n"), 336, *style);
    // The size is asserted because back() on an empty list is not allowed.
    ASSERT_EQ(cut.lines.size(), messageLineLimit);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.lines.back(), QStringLiteral("line 6\u2026"));
}

// The label takes its natural width up to a share of the content, and beyond that it is shortened
// in the middle. The timestamp has to live with what the marks leave.
TEST(LogRowLayout, SourceMarkWidthRule)
{
    LogRowStyleSettings settings;
    const LogRowStylePtr style = makeStyle(settings);
    const double width = 336;
    const double content = width - 2 * horizontalPadding;

    // A short label keeps its natural width.
    const LogRowGeometry shortLabel
        = LogRow::measure(row("m", "Error", "a.c:12"), TimestampFormat::Time, width, *style);
    ASSERT_TRUE(shortLabel.source);
    EXPECT_EQ(shortLabel.sourceText, QStringLiteral("a.c:12"));
    EXPECT_NEAR(
        shortLabel.source->width(), style->messageMetrics.horizontalAdvance("a.c:12"), 1e-6);

    // A long one takes at most 45 % of the content and keeps both of its ends.
    const QString path = QStringLiteral("/usr/lib/systemd/") + repeated("deep/", 30)
        + QStringLiteral("resolved.c:1234");
    const LogRowGeometry longLabel
        = LogRow::measure(row("m", "Error", path), TimestampFormat::Time, width, *style);
    ASSERT_TRUE(longLabel.source);
    // In a row of 336 the content is 316, so the label gets 142.2 of it.
    EXPECT_DOUBLE_EQ(longLabel.source->width(), sourceShare * content);
    // The start of the path and the line number at its end both survive; the ellipsis replaces the
    // middle.
    EXPECT_TRUE(longLabel.sourceText.startsWith(QStringLiteral("/usr")));
    EXPECT_TRUE(longLabel.sourceText.endsWith(QStringLiteral(":1234")));
    EXPECT_TRUE(longLabel.sourceText.contains(QChar(0x2026)));
    // The shortened text is measured again, since a box of the right width does not prove that the
    // text fits in it.
    EXPECT_LE(style->messageMetrics.horizontalAdvance(longLabel.sourceText),
        longLabel.source->width() + 0.5);

    // Without the setting, or without a label, only the glyph is left; the timestamp gets the rest.
    settings.showLogFilepath = false;
    // A style keeps the settings it was made with, so the changed setting needs a new one. The
    // earlier style still shows sources and is used again below for the empty label.
    const LogRowStylePtr hidden = makeStyle(settings);
    const LogRowGeometry off
        = LogRow::measure(row("m", "Error", path), TimestampFormat::Time, width, *hidden);
    EXPECT_FALSE(off.source);
    EXPECT_DOUBLE_EQ(off.glyphFrame.left(), width - horizontalPadding - glyphFrameWidth);
    const LogRowGeometry empty
        = LogRow::measure(row("m", "Error", ""), TimestampFormat::Time, width, *style);
    EXPECT_FALSE(empty.source);

    // A narrow row shortens the timestamp at its end rather than crowding the marks.
    LogCellRow stamped = row("m", "Error", path);
    // At 190 the content is 170 and the long path takes 76.5 of it. Less than 93.5 is left for
    // these 32 characters, so the timestamp has to give way.
    stamped.timestampText = QStringLiteral("2026-12-18 10:00:01.123456 +0000");
    const LogRowGeometry narrow = LogRow::measure(stamped, TimestampFormat::DateTime, 190, *style);
    ASSERT_TRUE(narrow.timestamp);
    EXPECT_LE(narrow.timestamp->right() + timestampGap, narrow.source->left() + 1e-9);
    EXPECT_TRUE(narrow.timestampText.endsWith(QChar(0x2026)));
    EXPECT_TRUE(narrow.timestampText.startsWith(QStringLiteral("2026")));
}

// Runs through every pairing of preset and text size. One preset adds tracking, which grows with
// the text size, and a horizontal scale, which does not; the others use 0 and 1.
TEST(LogRowStyle, TypographyOfThePresets)
{
    for (const LogCellTypographyPreset preset : allLogCellTypographyPresets) {
        for (const LogTextSize size : allLogTextSizes) {
            SCOPED_TRACE(rawValue(preset).toStdString() + " " + rawValue(size).toStdString());
            // The values are positional: typography revision, text size, preset, file path shown.
            const LogRowStylePtr style = makeStyle({0, size, preset, true});
            const bool tuned = preset == LogCellTypographyPreset::GoogleSansCodeTuned;
            const double scale = logTextSizeScale(size);
            EXPECT_DOUBLE_EQ(style->messageAppearance.tracking, tuned ? 0.1 * scale : 0.0);
            EXPECT_DOUBLE_EQ(style->timestampAppearance.tracking, tuned ? 0.1 * scale : 0.0);
            EXPECT_DOUBLE_EQ(style->messageAppearance.horizontalScale, tuned ? 1.01 : 1.0);
            // The font keeps its spacing in 64ths of a pixel.
            EXPECT_NEAR(style->messageFont.letterSpacing(), tuned ? 0.1 * scale : 0.0, 1.0 / 64);
            // At 96 dots per inch a point is 96/72 pixels, so a scale of 1 means 10 pixels, or 7.5
            // points.
            EXPECT_NEAR(style->messageFont.pointSizeF() * 96 / 72, 10 * scale, 1e-6);
            if (tuned) {
                // QFont takes its stretch in whole percent, so the scale of 1.01 arrives as 101.
                EXPECT_EQ(style->messageFont.stretch(), 101);
            }
        }
    }
    // A larger text size makes taller rows.
    const LogCellRow r = row(QStringLiteral("ready"));
    EXPECT_LT(LogRow::height(r, TimestampFormat::Time, 336, *makeStyle({0, LogTextSize::small})),
        LogRow::height(r, TimestampFormat::Time, 336, *makeStyle({0, LogTextSize::large})));
}

// The most opaque pixel of `area`: the glyph's own colour where it is solid.
QColor solidestPixel(const QImage &image, const QRect &area)
{
    // Starting from alpha 0 with a strict comparison, an area without any drawing returns
    // transparent black, and among equally opaque pixels the first one found wins.
    QColor best(0, 0, 0, 0);
    // bottom() and right() of a QRect are the last pixels inside it, so both loops include them.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    return best;
}

// Edges are blended with the empty background, so the colour is read where the glyph is most
// opaque. Types are matched by exact case: "error" gets the same colour as an unknown or empty
// type.
TEST(LogRowPaint, LevelGlyphsCarryTheirColours)
{
    const LogRowStylePtr style = makeStyle();
    const struct {
        const char *type;
        NamedColor color;
    } cases[] = {
        {"Error", NamedColor::yellow},
        {"Warning", NamedColor::yellow},
        {"Fault", NamedColor::red},
        {"Debug", NamedColor::tertiary},
        {"Info", NamedColor::tertiary},
        {"Default", NamedColor::tertiary},
        {"error", NamedColor::tertiary},
        {"", NamedColor::tertiary},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const LogCellRow r = row(QStringLiteral("ready"), QString::fromLatin1(c.type));
        const LogRowGeometry g = LogRow::measure(r, TimestampFormat::Time, 336, *style);
        QImage image(336 * 2, int(std::ceil(g.height)) * 2, QImage::Format_ARGB32_Premultiplied);
        // The painter keeps working in row units while the image holds two pixels per unit, which
        // gives thin strokes a better chance of covering a whole pixel.
        image.setDevicePixelRatio(2);
        // A new QImage holds undefined pixels, so it has to be cleared before anything is read
        // from it.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            LogRow::paint(painter, QPointF(0, 0), r, g, *style);
        }
        const QRectF frame = g.glyphFrame;
        // The geometry is in row units and pixelColor counts real pixels, hence the factor of 2.
        const QRect pixels(int(frame.left() * 2), int(frame.top() * 2), int(frame.width() * 2),
            int(frame.height() * 2));
        const QColor pixel = solidestPixel(image.convertToFormat(QImage::Format_ARGB32), pixels);
        const QColor expected = ViewColors::color(c.color);
        // Premultiplied storage rounds the channels of translucent colours, so a difference of up
        // to 3 is accepted. Alpha is compared as well, which catches a glyph drawn at the wrong
        // opacity.
        EXPECT_NEAR(pixel.red(), expected.red(), 3);
        EXPECT_NEAR(pixel.green(), expected.green(), 3);
        EXPECT_NEAR(pixel.blue(), expected.blue(), 3);
        EXPECT_NEAR(pixel.alpha(), expected.alpha(), 3);
    }
}

TEST(LogRowPaint, DrawsNothingBelowItsHeight)
{
    const LogRowStylePtr style = makeStyle();
    // The three messages are one cut by its line breaks, one that overflows by wrapping, and an
    // empty one.
    for (const QString &message : {numberedLines(20, "\n"), repeated("y", 5000), QString()}) {
        const LogCellRow r = row(message, QStringLiteral("Fault"));
        const LogRowGeometry g = LogRow::measure(r, TimestampFormat::None, 336, *style);
        // The 40 extra pixel rows are there to catch anything drawn too low.
        QImage image(336, int(std::ceil(g.height)) + 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            LogRow::paint(painter, QPointF(0, 0), r, g, *style);
        }
        // Checking starts at the rounded-up height, because the row may cover part of its last
        // pixel. The assertion stops at the first stray pixel rather than reporting up to 13,440
        // of them.
        for (int y = int(std::ceil(g.height)); y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << "at " << x << "," << y;
    }
}

// The readers given to the source capture this by reference. Changing a field therefore alters
// what the next read returns but tells the source nothing.
struct StyleInputs {
    qint64 revision = 0;
    LogTextSize size = LogTextSize::medium;
    bool showPath = true;
    LogCellTypographyPreset preset = LogCellTypographyPreset::SystemMonospaced;
};

// The revision decides when the preset is read again, and the counter in the preset reader shows
// each time that happens.
TEST(LogRowStyleSource, ThePresetIsReadOnlyWhenTheStyleIsMadeAgain)
{
    StyleInputs inputs;
    int presetReads = 0;
    LogRowStyleSource source({[&] { return inputs.revision; }, [&] { return inputs.size; },
        [&] { return inputs.showPath; },
        [&] {
            ++presetReads;
            return inputs.preset;
        }});
    // Listening starts before the first style() call, so the single signal counted further down
    // also shows that handing out the first style announces nothing.
    QSignalSpy changed(&source, &LogRowStyleSource::styleChanged);
    // Holding this pointer keeps the old style alive after it is replaced, so a new style cannot
    // appear at the same address and pass for the old one.
    const LogRowStylePtr first = source.style();
    ASSERT_TRUE(first);
    EXPECT_EQ(presetReads, 1);

    // Measuring and drawing many rows reads no setting.
    QImage image(336, 4000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    double y = 0;
    for (int i = 0; i < 100; ++i) {
        const LogCellRow r = row(QStringLiteral("entry %1").arg(i));
        const LogRowGeometry g = LogRow::measure(r, TimestampFormat::Time, 336, *source.style());
        LogRow::paint(painter, QPointF(0, y), r, g, *source.style());
        // The next row starts where this one ends, as in a list.
        y += g.height;
    }
    painter.end();
    EXPECT_EQ(presetReads, 1);

    // A preset changed in the defaults waits for the next revision.
    inputs.preset = LogCellTypographyPreset::JetBrainsMono;
    EXPECT_EQ(source.style(), first);
    inputs.revision = 1;
    // The revision went from 0 to 1, so the style is made again and the preset is read a second
    // time.
    source.refresh();
    EXPECT_EQ(presetReads, 2);
    ASSERT_NE(source.style(), first);
    EXPECT_EQ(source.style()->settings.preset, LogCellTypographyPreset::JetBrainsMono);
    // A new generation lets anything derived from the old style be recognised as outdated.
    EXPECT_NE(source.style()->generation, first->generation);
    EXPECT_EQ(changed.count(), 1);

    // Reading the same inputs again keeps the style.
    const LogRowStylePtr second = source.style();
    // With equal inputs the very same object stays in place and no signal is sent, so listeners
    // have nothing to redo.
    source.refresh();
    EXPECT_EQ(source.style(), second);
    EXPECT_EQ(changed.count(), 1);
}

// Here the source is bound to a real coordinator and settings. No refresh() is called: each change
// must be in the style by the time it is read.
TEST(LogRowStyleSource, FollowsTheRevisionTextSizeAndFilePathSettings)
{
    CoordinatorHarness harness;
    LogRowStyleSource &source = LogRowStyleSource::of(*harness.coordinator, harness.settings);
    // Asking again with the same coordinator and settings returns the same object, so all callers
    // share one style.
    EXPECT_EQ(&LogRowStyleSource::of(*harness.coordinator, harness.settings), &source);
    QSignalSpy changed(&source, &LogRowStyleSource::styleChanged);

    harness.coordinator->raiseLogCellTypographyRevision();
    EXPECT_EQ(source.style()->settings.typographyRevision,
        harness.coordinator->logCellTypographyRevision());
    harness.settings.setLogTextSize(LogTextSize::large);
    EXPECT_EQ(source.style()->settings.textSize, LogTextSize::large);
    // The setting is flipped rather than set to a fixed value, so this is a change whatever the
    // default is.
    harness.settings.setShowLogFilepath(!harness.settings.showLogFilepath());
    EXPECT_EQ(source.style()->settings.showLogFilepath, harness.settings.showLogFilepath());
    // One signal for each of the three changes: the revision, the text size and the file path.
    EXPECT_EQ(changed.count(), 3);
}

} // namespace
