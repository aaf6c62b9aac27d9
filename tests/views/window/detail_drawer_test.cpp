/*
 * Checks how a log event becomes a list of labelled rows, and how the drawer that shows them is
 * resized, filled and styled. The row tables start from one fully filled event, change part of it
 * and compare the result with a matching edit of one expected list. Height arithmetic is tested
 * first as a plain function, then through mouse events on the handle, where the owner hands each
 * requested height back. The drawer tests share a fixture whose row style reads values the test
 * sets; a change to them reaches the fonts when the style is refreshed.
 */
#include "storage/SettingsTypes.h"
#include "views/grid/LogRowStyleSource.h"
#include "views/style/SelectableWrapText.h"
#include "views/window/DetailDrawerResizeHandle.h"
#include "views/window/LogEventDetailDrawer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

LogEvent fullEvent()
{
    LogEvent e;
    e.id = QStringLiteral("0000000000000abc-1");
    e.timestampRaw = QStringLiteral("2026-12-19 10:00:00.123456+0000");
    e.messageType = QStringLiteral("Error");
    // A line break, markup and characters that look like format or pattern syntax: escaping,
    // trimming or rendering the text on its way to a row would show up in the comparison.
    e.eventMessage = QStringLiteral("first line\n<b>bold</b> & [*] %@ {\"k\":1}");
    e.processImagePath = QStringLiteral("/usr/libexec/some-daemon");
    e.senderImagePath = QStringLiteral("/usr/lib/libsender.so");
    e.subsystem = QStringLiteral("co.example.net");
    e.category = QStringLiteral("http");
    e.processID = 4242;
    e.threadID = 77;
    // Zero is a present identifier, not a missing one: the expected list has an Activity ID row
    // reading "0", and that row goes away after reset().
    e.activityIdentifier = 0;
    e.isVolatile = true;
    // The record takes symbol, line, image and file in this order, while the rows list file, line,
    // image and symbol. Two texts swapped here would end up under the wrong labels.
    e.source = LogEventSource{QStringLiteral("-[Fetcher start]"), 128, QStringLiteral("Fetcher.so"),
        QStringLiteral("Fetcher.cpp")};
    return e;
}

using Rows = QList<DetailFieldRow>;

struct FieldRowsCase {
    // Becomes the test's name, so it has to be unique within the table and made of letters, digits
    // and underscores, as gtest requires.
    const char *label;
    // No value and an empty title are different inputs: the first drops the Lane row, the second
    // keeps it and shows a dash.
    std::optional<QString> laneTitle;
    std::function<void(LogEvent &)> change;
    Rows expected;
};

class DetailFieldRows : public ::testing::TestWithParam<FieldRowsCase> { };

TEST_P(DetailFieldRows, ListsTheFieldsInOrderVerbatim)
{
    LogEvent event = fullEvent();
    // Calling an empty std::function throws, so the cases without an edit have to skip the call.
    if (GetParam().change)
        GetParam().change(event);
    EXPECT_EQ(detailFieldRows(GetParam().laneTitle, event), GetParam().expected);
}

// Seventeen rows in display order. The cases derive their lists from this one, so a row that moves
// is edited here once, while a renamed label must also change in the cases that name it.
const Rows everyField{{"Lane", "<i>API</i> & co"}, {"Timestamp", "2026-12-19 10:00:00.123456+0000"},
    {"Type", "Error"}, {"Message", "first line\n<b>bold</b> & [*] %@ {\"k\":1}"},
    {"Process", "/usr/libexec/some-daemon"}, {"Sender", "/usr/lib/libsender.so"},
    {"Subsystem", "co.example.net"}, {"Category", "http"}, {"Process ID", "4242"},
    {"Thread ID", "77"}, {"Activity ID", "0"}, {"Volatile", "yes"}, {"Source file", "Fetcher.cpp"},
    {"Source line", "128"}, {"Source image", "Fetcher.so"}, {"Source symbol", "-[Fetcher start]"},
    {"Event ID", "0000000000000abc-1"}};

// Works on its own copy, so everyField stays whole for the other cases, and the rows that remain
// keep their order.
Rows without(Rows rows, const QStringList &labels)
{
    rows.removeIf([&](const DetailFieldRow &row) { return labels.contains(row.label); });
    return rows;
}

// Keeps the number and order of rows. A label that matches nothing leaves the list as it was.
Rows replaced(Rows rows, const QString &label, const QString &value)
{
    for (DetailFieldRow &row : rows) {
        if (row.label == label)
            row.value = value;
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, DetailFieldRows,
    ::testing::Values(
        FieldRowsCase{"EveryField", QStringLiteral("<i>API</i> & co"), {}, everyField},
        FieldRowsCase{"NoLaneTitle", std::nullopt, {}, without(everyField, {"Lane"})},
        FieldRowsCase{"EmptyLaneTitle", QString(), {},
            replaced(everyField, "Lane", QStringLiteral("\u2014"))},
        FieldRowsCase{"NoNumericIDs", QStringLiteral("<i>API</i> & co"),
            [](LogEvent &e) {
                // Missing numbers drop their rows, leaving fourteen of the seventeen.
                e.processID.reset();
                e.threadID.reset();
                e.activityIdentifier.reset();
            },
            without(everyField, {"Process ID", "Thread ID", "Activity ID"})},
        FieldRowsCase{"EmptyTextsAreADash", QStringLiteral("<i>API</i> & co"),
            [](LogEvent &e) {
                // These three texts keep their rows when empty and show a dash, unlike the numbers
                // above.
                e.subsystem.clear();
                e.category.clear();
                e.eventMessage.clear();
            },
            replaced(replaced(replaced(everyField, "Subsystem", QStringLiteral("\u2014")),
                         "Category", QStringLiteral("\u2014")),
                "Message", QStringLiteral("\u2014"))},
        FieldRowsCase{"NotVolatile", QStringLiteral("<i>API</i> & co"),
            [](LogEvent &e) { e.isVolatile = false; },
            replaced(everyField, "Volatile", QStringLiteral("no"))},
        FieldRowsCase{"SourceWithEmptyFileAndALine", QStringLiteral("<i>API</i> & co"),
            [](LogEvent &e) { e.source = LogEventSource{QString(), 7, QString(), std::nullopt}; },
            replaced(without(everyField, {"Source file", "Source image", "Source symbol"}),
                "Source line", QStringLiteral("7"))},
        FieldRowsCase{"NoSource", QStringLiteral("<i>API</i> & co"),
            [](LogEvent &e) { e.source.reset(); },
            without(everyField, {"Source file", "Source line", "Source image", "Source symbol"})},
        FieldRowsCase{"EmptySourceRecord", QStringLiteral("<i>API</i> & co"),
            [](LogEvent &e) { e.source = LogEventSource{}; },
            without(everyField, {"Source file", "Source line", "Source image", "Source symbol"})}),
    [](const auto &info) { return std::string(info.param.label); });

// The start height and start position belong to the press, y is the pointer now. The expected
// height is startHeight + startY - y, held between the bounds.
struct DragCase {
    const char *label;
    double startHeight;
    double startY;
    double y;
    double minHeight;
    // May lie below minHeight. The minimum then wins, so bounds of 120 and 90 give 120 in either
    // direction.
    double maxHeight;
    double expected;
};

class DrawerDrag : public ::testing::TestWithParam<DragCase> { };

TEST_P(DrawerDrag, TheTopEdgeFollowsThePointerWithinTheBounds)
{
    const DragCase &c = GetParam();
    // UpFifty is 220 + (500 - 450) = 270. A pointer above the window still counts in full: from 10
    // to -300 gives 220 + 310 = 530.
    EXPECT_DOUBLE_EQ(
        DetailDrawerResize::dragHeight(c.startHeight, c.startY, c.y, c.minHeight, c.maxHeight),
        c.expected);
}

// Qt's y grows downwards: a smaller y is the pointer higher up.
INSTANTIATE_TEST_SUITE_P(Table, DrawerDrag,
    ::testing::Values(DragCase{"UpFifty", 220, 500, 450, 120, 600, 270},
        DragCase{"DownFifty", 220, 500, 550, 120, 600, 170},
        DragCase{"DownTwoHundredStopsAtTheMinimum", 220, 500, 700, 120, 600, 120},
        DragCase{"UpBeyondTheMaximumStopsThere", 220, 500, 0, 120, 600, 600},
        DragCase{"NoMove", 220, 500, 500, 120, 600, 220},
        DragCase{"AboveTheWindowTop", 220, 10, -300, 120, 600, 530},
        DragCase{"CrossedBoundsKeepTheMinimum", 220, 500, 0, 120, 90, 120},
        DragCase{"CrossedBoundsDownKeepTheMinimum", 220, 500, 900, 120, 90, 120}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(DrawerDrag, NoWindowHeightGivesAHeightOutsideTheDrawerRules)
{
    // The sweep covers both sides of the point where the bounds cross: a window height of 196
    // gives a maximum of 117.6, below the minimum of 120, and 203 gives 121.8.
    for (int windowHeight = 0; windowHeight <= 2400; windowHeight += 7) {
        const double maxHeight = 0.6 * windowHeight;
        // The outer positions ask for heights far beyond both bounds: -5000 asks for 5700 and 1e4
        // for -9300.
        for (const double y : {-5000.0, -1.0, 0.0, 99.5, 480.0, 1e4}) {
            const double height = DetailDrawerResize::dragHeight(220, 480, y, 120, maxHeight);
            EXPECT_GE(height, 120) << windowHeight << " " << y;
            // With crossed bounds the height stays at 120 and so exceeds maxHeight; the upper
            // limit can be checked only when it is not below the minimum.
            if (maxHeight >= 120) {
                EXPECT_LE(height, maxHeight) << windowHeight << " " << y;
            }
        }
    }
}

TEST(DetailDrawerResizeHandle, ReportsEachMoveAndTheReleaseFromThePressAndThenStops)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addStretch(1);
    auto *handle = new DetailDrawerResizeHandle(&window);
    layout->addWidget(handle);
    window.resize(600, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A drag counts from this height and stays within these bounds, so both are set before the
    // press.
    handle->setCurrentHeight(220);
    handle->setBounds(120, 480);
    QSignalSpy asked(handle, &DetailDrawerResizeHandle::heightRequested);
    const QPoint at(300, 4);

    // A move without a press is no drag.
    QMouseEvent stray(QEvent::MouseMove, at, handle->mapTo(&window, at), handle->mapToGlobal(at),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The event reports the left button as held, so a handle that went by the button state alone
    // would start a drag here.
    QApplication::sendEvent(handle, &stray);
    EXPECT_EQ(asked.count(), 0);

    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    EXPECT_TRUE(handle->isDragging());
    // The owner stores each height and hands it back; steps still count from the press.
    for (const int up : {10, 50}) {
        const QPoint to = at - QPoint(0, up);
        QMouseEvent move(QEvent::MouseMove, to, handle->mapTo(&window, to), handle->mapToGlobal(to),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        // Moves of 10 and 50 up ask for 230 and 270. Counted from the height just stored, the
        // second would be 280.
        handle->setCurrentHeight(asked.last().at(0).toDouble());
    }
    // The release asks for a height too, from its own position: 200 below the press gives 220 -
    // 200 = 20, raised to the minimum of 120.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, 200));

    QList<double> heights;
    for (const auto &call : asked)
        heights.append(call.at(0).toDouble());
    EXPECT_EQ(heights, (QList<double>{230, 270, 120}));
    EXPECT_FALSE(handle->isDragging());
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(handle->height(), DetailDrawerResizeHandle::stripHeight);

    // The next drag starts from the height the owner stored since.
    handle->setCurrentHeight(300);
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at - QPoint(0, 20));
    // 300 + 20, with no move event between press and release.
    EXPECT_EQ(asked.last().at(0).toDouble(), 320);
}

// A drawer over a row style whose inputs the test sets, as the settings window would.
struct Drawer {
    qint64 revision = 0;
    LogTextSize textSize = LogTextSize::medium;
    LogCellTypographyPreset preset = LogCellTypographyPreset::SystemMonospaced;
    // The callbacks hold this fixture's address, so it must stay where it was built. The inputs
    // are declared before the source that reads them, and the window after it, so the drawer is
    // destroyed while the source still exists.
    LogRowStyleSource styles{{[this] { return revision; }, [this] { return textSize; },
        [] { return true; }, [this] { return preset; }}};
    QWidget window;
    // Owned by the window, its parent, which deletes it.
    LogEventDetailDrawer *drawer = new LogEventDetailDrawer(styles, &window);

    Drawer()
    {
        auto *layout = new QVBoxLayout(&window);
        // Without margins the drawer fills the window and takes its height of 220.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(drawer);
        window.resize(700, 220);
        window.show();
        // The fatal ASSERT form cannot be used in a constructor, so a window that is not exposed
        // is reported and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The font inputs as the test has set them, which may run ahead of the drawer until the styles
    // are refreshed.
    DetailDrawerTypography typography() const { return {preset, logTextSizeScale(textSize)}; }
};

TEST(LogEventDetailDrawer, ShowsThePlaceholderWithoutAnEntryAndTheRowsWithOne)
{
    Drawer d;
    EXPECT_TRUE(d.drawer->showsPlaceholder());
    EXPECT_EQ(d.drawer->placeholderLabel()->text(),
        QStringLiteral("Select a log row to inspect its fields."));
    EXPECT_EQ(d.drawer->height(), 220);

    const auto event = std::make_shared<const LogEvent>(fullEvent());
    d.drawer->setEntry(QStringLiteral("<i>API</i> & co"), event);
    EXPECT_FALSE(d.drawer->showsPlaceholder());
    EXPECT_EQ(d.drawer->shownRows(), detailFieldRows(QStringLiteral("<i>API</i> & co"), *event));
    QLabel *lane = d.drawer->labelAt(0);
    EXPECT_EQ(lane->textFormat(), Qt::PlainText);
    EXPECT_EQ(lane->width(), LogEventDetailDrawer::labelWidth);
    EXPECT_TRUE(lane->alignment() & Qt::AlignTrailing);

    // A shorter entry hides the rows it lacks; none shows the placeholder again.
    LogEvent bare;
    bare.id = QStringLiteral("x");
    d.drawer->setEntry(std::nullopt, std::make_shared<const LogEvent>(bare));
    EXPECT_EQ(d.drawer->shownRows(), detailFieldRows(std::nullopt, bare));
    d.drawer->setEntry(std::nullopt, nullptr);
    EXPECT_TRUE(d.drawer->showsPlaceholder());
}

TEST(LogEventDetailDrawer, AValueCanBeSelectedAndCopiedAsItIs)
{
    Drawer d;
    const auto event = std::make_shared<const LogEvent>(fullEvent());
    d.drawer->setEntry(std::nullopt, event);
    // Without a lane title the rows start at Timestamp, which puts Message at index 2.
    SelectableWrapText *message = d.drawer->valueAt(2);
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(d.drawer->labelAt(2)->text(), QStringLiteral("Message"));
    EXPECT_TRUE(message->isReadOnly());
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);

    message->setFocus();
    message->selectAll();
    message->copy();
    // The message holds a line break and tags, so equality shows that the copy gives the original
    // characters and not a rendered form.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), event->eventMessage);
}

TEST(LogEventDetailDrawer, TheFontsFollowTheTextSizeAndTheTypographyRevision)
{
    Drawer d;
    d.drawer->setEntry(std::nullopt, std::make_shared<const LogEvent>(fullEvent()));
    // QFont reports a pixel size of -1 when the size was set in points; the point size is read
    // instead.
    const double labelSize = d.drawer->labelAt(0)->font().pixelSize() > 0
        ? d.drawer->labelAt(0)->font().pixelSize()
        : d.drawer->labelAt(0)->font().pointSizeF();
    const QFont valueBefore = d.drawer->valueAt(0)->font();
    EXPECT_EQ(valueBefore, LogEventDetailDrawer::valueFont(d.typography()));

    d.textSize = LogTextSize::large;
    // Setting the field alone tells nobody; refresh() makes the source read its inputs again. A
    // new text size needs no new revision.
    d.styles.refresh();
    EXPECT_EQ(d.drawer->valueAt(0)->font(), LogEventDetailDrawer::valueFont(d.typography()));
    EXPECT_NE(d.drawer->valueAt(0)->font(), valueBefore);
    const double labelAfter = d.drawer->labelAt(0)->font().pixelSize() > 0
        ? d.drawer->labelAt(0)->font().pixelSize()
        : d.drawer->labelAt(0)->font().pointSizeF();
    EXPECT_EQ(labelAfter, labelSize) << "the label is not scaled by the text size";

    // A preset is taken at the next revision, as the rows take it.
    d.preset = LogCellTypographyPreset::GoogleSansCodeTuned;
    ++d.revision;
    d.styles.refresh();
    // The fixture's typography() returns the new preset even before the refresh, so the drawer
    // itself is asked here.
    EXPECT_EQ(d.drawer->typography().preset, LogCellTypographyPreset::GoogleSansCodeTuned);
    EXPECT_EQ(d.drawer->valueAt(0)->font(), LogEventDetailDrawer::valueFont(d.typography()));
    // The tuned face's tracking, the same for label and value whatever the text size.
    const QFont value = LogEventDetailDrawer::valueFont(d.typography());
    const QFont label = LogEventDetailDrawer::labelFont(d.typography());
    EXPECT_GT(value.letterSpacing(), 0);
    EXPECT_DOUBLE_EQ(value.letterSpacing(), label.letterSpacing());
    // Qt keeps the spacing in 1/64 pixels.
    EXPECT_NEAR(value.letterSpacing(),
        0.01 * LogCellTypography::preferredPointSize(LogTextStyle::Caption), 1.0 / 64);
}

} // namespace
