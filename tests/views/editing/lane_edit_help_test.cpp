/*
 * Pins down the help parts of the lane editor: the clickable field label, the popover body that
 * shows a help text, and the arithmetic that places a popover beside its anchor. The label tests
 * put it inside a parent widget, because its size and its handling of a press depend on what
 * surrounds it. The body is measured without being shown, through its document and size hint.
 * Placement is a static function fed with plain rectangles, so it needs no window either.
 */
#include "views/editing/LaneEditHelp.h"
#include "views/editing/LaneEditPopover.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LaneEditHelp, TheLabelIsAlwaysItsWholeTitleAndAButtonHintedWithTheHelp)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new LaneEditHelpFieldLabel(
        QStringLiteral("Subsystem & category"), QStringLiteral("Which subsystem."), &row);
    layout->addWidget(label);
    // A field beside it gives way; the label is not squeezed.
    layout->addWidget(new QLineEdit(&row));
    // The narrow row makes the layout take width from one of its two widgets. The line edit has to
    // yield, so the label still measures its full text.
    row.resize(140, 30);
    row.show();
    const QFontMetricsF metrics(label->font());
    EXPECT_EQ(label->size(),
        QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Subsystem & category")))),
            int(std::ceil(metrics.height()))));
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Subsystem & category"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Which subsystem."));
}

TEST(LaneEditHelp, ThePressAsksForHelpAndGoesNoFurther)
{
    // Qt hands a mouse press that a child ignores on to the parent, so a count of zero shows that
    // the label accepted it.
    struct Parent : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent *) override { ++presses; }
    } parent;
    auto *label = new LaneEditHelpFieldLabel(QStringLiteral("Level"), QStringLiteral("h"), &parent);
    parent.show();
    QSignalSpy requests(label, &LaneEditHelpFieldLabel::helpRequested);
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_EQ(requests.count(), 1) << "on the press, before any release";
    QTest::mouseRelease(label, Qt::LeftButton);
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(parent.presses, 0);
}

TEST(LaneEditHelp, HelpIsShownVerbatimAtItsFixedWidth)
{
    const QString markup = QStringLiteral("Use <b>x</b> &amp; \"quotes\"");
    LaneEditHelpPopoverBody body(markup);
    EXPECT_EQ(body.document().toPlainText(), markup);
    // A bold fragment would mean the markup had been parsed instead of shown as typed.
    for (QTextBlock block = body.document().begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_NE(it.fragment().charFormat().fontWeight(), QFont::Bold);
    }
    EXPECT_EQ(body.sizeHint().width(), 300 + 2 * 12);

    // A long help wraps inside the 300 and grows, with 3 extra between its lines.
    const QString shortHelp = QStringLiteral("One line.");
    const QString longHelp = QString(QStringLiteral("many words ")).repeated(60);
    LaneEditHelpPopoverBody one(shortHelp);
    LaneEditHelpPopoverBody many(longHelp);
    EXPECT_EQ(many.sizeHint().width(), 324);
    const QTextBlock block = many.document().begin();
    const int lines = block.layout()->lineCount();
    // Guards the lineAt(1) lookup below, which needs a second line.
    ASSERT_GT(lines, 3);
    const double lineHeight = block.layout()->lineAt(1).y() - block.layout()->lineAt(0).y();
    EXPECT_NEAR(lineHeight, block.layout()->lineAt(0).height() + 3, 0.01);
    EXPECT_GT(many.sizeHint().height(), one.sizeHint().height() + (lines - 2) * lineHeight);
}

TEST(LaneEditHelp, PopoversSitAtTheirEdgeAndFlipWithoutRoom)
{
    const QRect screen(0, 0, 1000, 800);
    const QRect anchor(400, 300, 100, 20);
    const QSize size(200, 100);
    // Centred on the anchor: 400 + 50 - 100 = 350. With a gap of 4, above is 300 - 100 - 4 = 196
    // and below is 300 + 20 + 4 = 324. In the last case above would be 10 - 100 - 4, off the
    // screen, so y becomes 10 + 20 + 4 = 34, and x = 20 - 100 = -80 is moved to 0.
    EXPECT_EQ(LaneEditPopover::placement(anchor, size, LaneEditPopover::Edge::top, screen),
        QRect(350, 196, 200, 100));
    EXPECT_EQ(LaneEditPopover::placement(anchor, size, LaneEditPopover::Edge::bottom, screen),
        QRect(350, 324, 200, 100));
    // No room above the top of the screen: below instead; kept inside at the sides.
    EXPECT_EQ(
        LaneEditPopover::placement(QRect(0, 10, 40, 20), size, LaneEditPopover::Edge::top, screen),
        QRect(0, 34, 200, 100));
}

} // namespace
