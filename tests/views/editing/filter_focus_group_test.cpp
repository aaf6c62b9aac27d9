/*
 * Checks how Tab moves the focus among filter chip fields that share a group ID, and which keys
 * count as a command return. Two table-driven suites feed positions and key combinations to free
 * functions, while the plain tests build real fields and send them events. The focus tests read
 * QApplication::focusWidget(), so they show their window and wait until it is active before they
 * set the focus.
 */
#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterFocusGroup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

struct ReadingOrderCase {
    // Becomes part of the gtest name, so it must be unique in the suite and hold only letters,
    // digits or underscores.
    const char *name;
    QList<QPoint> positions;
    // Indexes into positions in the order they should be read: {1, 0, 2} means the second position
    // found is read first.
    QList<qsizetype> order;
};

// gtest finds this by argument-dependent lookup and prints the case by name; without it a failure
// would show raw bytes.
std::ostream &operator<<(std::ostream &out, const ReadingOrderCase &c)
{
    return out << c.name;
}

class ReadingOrder : public testing::TestWithParam<ReadingOrderCase> { };

// Rows come first, then left edges within a row. In TwoRowsOfTwo the tops are 40, 0, 44 and 3, so
// indexes 1 and 3 form the upper row and 0 and 2 the lower one. Sorting each row by x gives 3, 1,
// 2, 0.
TEST_P(ReadingOrder, GroupsRowsThenReadsLeftToRight)
{
    const ReadingOrderCase &c = GetParam();
    EXPECT_EQ(FilterFocusGroup::readingOrder(c.positions), c.order);
}

// Tops 0, 6 and 12: 0 and 6 share a row (0 + 8), 12 starts the next one, whatever order the
// peers were found in. Tolerance alone would call 0≈6 and 6≈12 but 0<12.
INSTANTIATE_TEST_SUITE_P(FilterFocusGroup, ReadingOrder,
    testing::Values(
        ReadingOrderCase{"TripleFoundTopFirst", {{100, 0}, {50, 6}, {0, 12}}, {1, 0, 2}},
        ReadingOrderCase{"TripleFoundBottomFirst", {{0, 12}, {100, 0}, {50, 6}}, {2, 1, 0}},
        ReadingOrderCase{"TripleFoundMiddleFirst", {{50, 6}, {0, 12}, {100, 0}}, {0, 2, 1}},
        ReadingOrderCase{"WithinToleranceLeftToRight", {{200, 8}, {10, 0}}, {1, 0}},
        ReadingOrderCase{"BeyondToleranceHigherFirst", {{10, 9}, {200, 0}}, {1, 0}},
        ReadingOrderCase{"TwoRowsOfTwo", {{300, 40}, {300, 0}, {0, 44}, {0, 3}}, {3, 1, 2, 0}},
        ReadingOrderCase{"EqualPositionsKeepOrder", {{5, 5}, {5, 5}}, {0, 1}},
        ReadingOrderCase{"None", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A window of chip fields at fixed places, some hidden, disabled or in another group.
struct Group {
    // Owns the fields through Qt's parent links, so pointers from field() are valid only while the
    // Group lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QUuid id = QUuid::createUuid();

    // The position is relative to the parent, which is the window unless another is given. Call
    // this before show(): a child added to a visible widget stays hidden until it is shown itself.
    FilterChipInsetField *field(QPoint at, std::optional<QUuid> group, QWidget *parent = nullptr)
    {
        auto *f = new FilterChipInsetField(parent ? parent : window.get());
        f->setFocusGroupID(group);
        f->setGeometry(QRect(at, QSize(120, 22)));
        return f;
    }

    // ASSERT_TRUE needs a void function and leaves only this one, so after a timeout the calling
    // test is marked failed but still runs on.
    void show()
    {
        window->resize(600, 400);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST(FilterFocusGroup, TabWalksPeersInReadingOrderAndWrapsBothWays)
{
    Group g;
    // Created out of reading order; the second row's tops differ by 6.
    FilterChipInsetField *rowTwoRight = g.field({300, 56}, g.id);
    FilterChipInsetField *rowOneLeft = g.field({0, 0}, g.id);
    FilterChipInsetField *rowTwoLeft = g.field({0, 50}, g.id);
    FilterChipInsetField *rowOneRight = g.field({300, 0}, g.id);
    // The field inside is never hidden itself. Hiding its parent must be enough to keep it out of
    // the peers.
    auto *hiddenBox = new QWidget(g.window.get());
    hiddenBox->setGeometry(0, 100, 300, 40);
    g.field({0, 0}, g.id, hiddenBox);
    hiddenBox->hide();
    // A field can be switched off in two ways, through its own flag or through QWidget, and both
    // must take it out of the walk.
    g.field({0, 150}, g.id)->setFieldDisabled(true);
    g.field({0, 200}, g.id)->setEnabled(false);
    g.field({0, 250}, QUuid::createUuid());
    g.field({0, 300}, std::nullopt);
    g.show();

    const QList<QWidget *> expected{rowOneLeft, rowOneRight, rowTwoLeft, rowTwoRight};
    QList<QWidget *> peers;
    for (FilterFocusPeer *peer : filterFocusPeers(rowOneLeft))
        peers.append(peer->peerWidget());
    EXPECT_EQ(peers, expected);

    rowOneLeft->setFocus();
    // The index i % 4 runs 1, 2, 3, 0, so the fourth Tab wraps to the first field, which is where
    // the next loop has to start.
    for (int i = 1; i <= 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i % 4]) << "Tab " << i;
    }
    // The index (4 - i) % 4 runs 3, 2, 1, 0, so here the very first step is the wrap.
    for (int i = 1; i <= 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), expected[(4 - i) % 4]) << "Shift+Tab " << i;
    }
}

TEST(FilterFocusGroup, ASinglePeerKeepsTheFocus)
{
    Group g;
    FilterChipInsetField *only = g.field({0, 0}, std::nullopt);
    // This field could take the focus but is in another group, so neither key may move there.
    g.field({0, 40}, QUuid::createUuid());
    g.show();
    only->setFocus();
    QTest::keyClick(only, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), only);
    QTest::keyClick(only, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), only);
}

TEST(FilterFocusGroup, TheNewFocusIsScrolledIntoView)
{
    Group g;
    auto *scroll = new QScrollArea(g.window.get());
    scroll->setGeometry(0, 0, 300, 100);
    auto *content = new QWidget;
    content->resize(280, 1000);
    FilterChipInsetField *top = g.field({0, 0}, g.id, content);
    FilterChipInsetField *far = g.field({0, 900}, g.id, content);
    // The scroll area takes ownership of the content here, and through it of both fields.
    scroll->setWidget(content);
    g.show();
    top->setFocus();
    QTest::keyClick(top, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), far);
    // The far field spans 900 to 922 and the viewport is at most 100 high, so showing all of it
    // needs a scroll value of at least 822.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 800);
}

struct CommandReturnCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool counts;
};

std::ostream &operator<<(std::ostream &out, const CommandReturnCase &c)
{
    return out << c.name;
}

class CommandReturn : public testing::TestWithParam<CommandReturnCase> { };

// Both tests agree: Return and keypad Enter count with Ctrl alone.
TEST_P(CommandReturn, KeyPressAndEventAgree)
{
    const CommandReturnCase &c = GetParam();
    EXPECT_EQ(isCommandReturnKeyPress(c.key, c.modifiers), c.counts);
    const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(isCommandReturnEvent(&press), c.counts);
    // Same key and modifiers as the press, so only the event type can turn it down, even in the
    // cases that count.
    const QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
    EXPECT_FALSE(isCommandReturnEvent(&release));
}

// Qt marks keypad keys with KeypadModifier, so that one is allowed beside Ctrl, while Shift, Alt
// or Meta beside Ctrl rules the press out.
INSTANTIATE_TEST_SUITE_P(FilterFocusGroup, CommandReturn,
    testing::Values(CommandReturnCase{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, true},
        CommandReturnCase{
            "CtrlKeypadEnter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true},
        CommandReturnCase{
            "CtrlShiftReturn", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false},
        CommandReturnCase{
            "CtrlAltReturn", Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, false},
        CommandReturnCase{
            "CtrlMetaEnter", Qt::Key_Enter, Qt::ControlModifier | Qt::MetaModifier, false},
        CommandReturnCase{"PlainReturn", Qt::Key_Return, Qt::NoModifier, false},
        CommandReturnCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, false},
        CommandReturnCase{"CtrlSpace", Qt::Key_Space, Qt::ControlModifier, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FilterFocusGroup, CommandEnterReachesTheNearestPeerUpward)
{
    FilterChipInsetField field;
    int commits = 0;
    QObject::connect(&field, &FilterChipInsetField::commandEntered, [&] { ++commits; });
    // The viewport is a child of the field, so the call has to climb to the field before
    // commandEntered is emitted.
    fireCommandEnter(field.viewport());
    EXPECT_EQ(commits, 1);
    QWidget stranger;
    // With no peer above the widget, or with no widget at all, the call does nothing and the count
    // stays at 1.
    fireCommandEnter(&stranger);
    fireCommandEnter(nullptr);
    EXPECT_EQ(commits, 1);
}

} // namespace
