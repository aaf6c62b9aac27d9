/*
 * Puts the lane editor's controls into one dark panel, grabs it as an image and checks that image
 * at chosen points. Panel brings the controls into the states the test relies on and shows the
 * window; the test then maps widget positions into the grabbed picture. Shades are compared by
 * lightness with a margin, and only the swatch is held to an exact colour. The preset popover and
 * the help body are grabbed on their own, after the panel.
 */
#include "views/editing/LaneEditChrome.h"
#include "views/editing/LaneEditHelp.h"
#include "views/editing/LaneEditInsetFields.h"
#include "views/editing/LaneEditPopover.h"
#include "views/editing/UnderlinedPlainTextField.h"
#include "views/style/ViewColors.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace LaneEditChrome;

namespace {

// Renders what the lane editor is built of, as the dark window shows it. With
// QUILLMERE_SCREENSHOT_DIR set, the images are also written there to be looked at.
void save(const QImage &image, const char *name)
{
    // A variable that is unset or empty writes nothing. filePath only joins the names, so the
    // directory must already exist, and a failed write does not fail the test.
    const QString dir = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// Both loops include the far edge because QRect::right() is left + width - 1 and bottom()
// likewise. The rect must hold at least one pixel, since n is the divisor; the 4 by 3 patch used
// below gives 12.
QColor average(const QImage &image, QRect rect)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

// The controls are created without a parent and become children of panel when the layout takes
// them in. Panel's destructor then deletes them, so these pointers are valid exactly as long as
// the struct.
struct Panel {
    QWidget panel;
    TitleField *title = new TitleField;
    ColorField *color = new ColorField;
    IconSectionTitle *display = new IconSectionTitle(
        QStringLiteral("eye-fill"), QStringLiteral("Display"), QStringLiteral("How entries show."));
    TimestampFormatToggleRow *timestamps = new TimestampFormatToggleRow;
    CollapsibleFieldSectionHeader *header = new CollapsibleFieldSectionHeader(
        QStringLiteral("Levels"), QStringLiteral("Show levels"), QStringLiteral("Hide levels"));
    LogLevelsToggleGrid *regular = new LogLevelsToggleGrid(false);
    LogLevelsToggleGrid *compact = new LogLevelsToggleGrid(true);
    LaneEditInsetTextField *processText = new LaneEditInsetTextField;
    InsetField *process = new InsetField(
        QStringLiteral("Process"), QStringLiteral("Matches the <b>process</b> name."), processText);
    LaneEditInsetTextField *messageText = new LaneEditInsetTextField;
    InsetField *message = new InsetField(QStringLiteral("Message"), std::nullopt, messageText);
    LaneEditCategoryField *category = new LaneEditCategoryField;
    LaneEditInsetNumberField *pid = new LaneEditInsetNumberField;

    Panel()
    {
        panel.setPalette(ViewColors::darkPalette());
        panel.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(10);
        // The list type is spelled out because the pointers are of different classes and no common
        // type could be deduced.
        for (QWidget *w : std::initializer_list<QWidget *>{title, color, display, timestamps,
                 header, regular, compact, process, message, category, pid})
            layout->addWidget(w);
        title->setText(QStringLiteral("Errors"));
        color->setColorHex(QStringLiteral("#000000"));
        timestamps->setSelection(TimestampFormat::DateTime);
        // The test reads cell 3 of this grid as selected and cell 0 as unselected, and cell 2 of
        // the timestamp row likewise against its cell 0. Changing a selection here means changing
        // those indexes.
        regular->setSelectedTypes({LogLevel::Error, LogLevel::Fault});
        compact->setSelectedTypes({LogLevel::Debug});
        header->setExpanded(true);
        processText->setHighlightOperators(true);
        processText->setText(QStringLiteral("kernel or launchd"));
        process->setActive(true);
        messageText->setPlaceholder(QStringLiteral("Contains text"));
        category->setText(QStringLiteral("App"));
        pid->setValue(42);
        // Sized last, so that the height hint already counts the texts and the expanded header.
        panel.resize(320, panel.sizeHint().height());
        panel.show();
    }
};

TEST(LaneEditScreens, TheControlsDrawWhatTheyShow)
{
    Panel p;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.panel));
    // Widget coordinates are used as pixel coordinates in this image, which holds at a device
    // pixel ratio of 1.
    const QImage image = p.panel.grab().toImage();
    save(image, "lane-edit-controls.png");

    // The colour swatch is the exact stored colour at its centre.
    const QPoint swatch = p.color->swatch()->mapTo(&p.panel, QPoint(11, 11));
    EXPECT_EQ(image.pixelColor(swatch), QColor(0, 0, 0));
    // A selected cell is filled lighter than an unselected one.
    auto cellFill = [&](QWidget *cell) {
        // Covers x 3 to 6 and y 3 to 5 of the cell, close to its top left corner.
        const QRect r(cell->mapTo(&p.panel, QPoint(3, 3)), QSize(4, 3));
        return average(image, r);
    };
    EXPECT_GT(cellFill(p.timestamps->cells()[2]).lightness(),
        cellFill(p.timestamps->cells()[0]).lightness() + 20);
    EXPECT_GT(cellFill(p.regular->cells()[3]).lightness(),
        cellFill(p.regular->cells()[0]).lightness() + 20);
    // The active inset field's outline is brighter than the inactive one's.
    const QPoint activeEdge = p.process->mapTo(&p.panel, QPoint(p.process->width() / 2, 0));
    const QPoint inactiveEdge = p.message->mapTo(&p.panel, QPoint(p.message->width() / 2, 0));
    EXPECT_GT(
        image.pixelColor(activeEdge).lightness(), image.pixelColor(inactiveEdge).lightness() + 40);

    p.color->openPresetPopover();
    // Stops the test here if the popover is not up, as the next lines dereference it.
    ASSERT_TRUE(p.color->showsPresetPopover());
    const QImage presets = p.color->presetPopover()->grab().toImage();
    save(presets, "lane-edit-color-presets.png");
    // 4 columns of 36 with 8 between them and 12 around, inside the popover's 1-pixel border.
    EXPECT_EQ(p.color->presetPopover()->content()->sizeHint(),
        QSize(4 * 36 + 3 * 8 + 24, 4 * 36 + 3 * 8 + 24));
    p.color->presetPopover()->hide();

    LaneEditHelpPopoverBody help(QStringLiteral(
        "Matches the <b>process</b> name, as the log records it. Separate several with \"or\"; "
        "a value in quotes is matched as written."));
    help.setPalette(ViewColors::darkPalette());
    help.setAutoFillBackground(true);
    // The body is never shown, so nothing else gives it a size before the grab. It is rendered for
    // the saved image alone; no expectation reads it.
    help.resize(help.sizeHint());
    save(help.grab().toImage(), "lane-edit-help.png");
}

} // namespace
