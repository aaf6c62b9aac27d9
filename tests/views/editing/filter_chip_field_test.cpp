/*
 * These tests type, paste and move the caret in a real chip field inside an active window, and
 * check its text, caret, chips, layout and signals. The field rewrites separators as they are
 * typed, so "a||" becomes "a or", and marks the separators and quote escapes as chips with
 * additional space around them. Pure helpers for line breaks, spacing runs, hints and replacements
 * are tested in tables without a widget. The others share a Fixture, which has to get its window
 * active before focus can be judged, and which records the field's edits from the start.
 */
#include "views/editing/FilterChipEditing.h"
#include "views/editing/FilterChipInsetField.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Ranges = QList<FilterTextRange>;

// A shown, active window holding two chip fields of one focus group.
struct Fixture {
    // Owns both fields through Qt's parent relation. The members depend on their order: the fields
    // need the window, and the spy needs the field. Destruction runs backwards, so the spy goes
    // before the widgets.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    FilterChipInsetField *field = new FilterChipInsetField(window.get());
    FilterChipInsetField *next = new FilterChipInsetField(window.get());
    // Created before any test touches the field, so an empty spy proves that nothing was written
    // back since construction.
    QSignalSpy edits{field, &FilterChipInsetField::textEdited};

    Fixture()
    {
        // Both fields get the same group, so that Return in the first one can move on to the
        // second.
        const QUuid group = QUuid::createUuid();
        field->setFocusGroupID(group);
        next->setFocusGroupID(group);
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(field);
        layout->addWidget(next);
        window->resize(400, 200);
        window->show();
        window->activateWindow();
        // A widget has focus only while its window is active, so the wait comes before setFocus().
        // It is an EXPECT because a fatal assertion cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        field->setFocus();
    }

    // The text last reported by the field. The marker for no report keeps "nothing written" apart
    // from an empty text that was written.
    QString model() const
    {
        return edits.isEmpty() ? QStringLiteral("<unwritten>") : edits.last().at(0).toString();
    }
    int caret() const { return field->textCursor().position(); }
    // Sends one key at a time, so the field can rewrite its text between two characters as it
    // would for a user.
    void type(const QString &keys) { QTest::keyClicks(field, keys); }
};

// A starting value, keys typed at its end, and what the field then shows and reports.
struct TypingCase {
    const char *name;
    QString initial; // set from outside first
    QString keys;
    QString shown;
    // A position in the rewritten text, not a count of the keys typed.
    int caret;
    // Pairs of start and length in the shown text: {2, 2} in "a or b" is the "or".
    Ranges chips;
    QString model;
};

// GoogleTest prints a failing row through this operator, so the output names the row.
std::ostream &operator<<(std::ostream &out, const TypingCase &c)
{
    return out << c.name;
}

class Typing : public testing::TestWithParam<TypingCase> { };

// Checks the four results of typing together, because a rewrite can get the text right and still
// misplace the caret or a chip.
TEST_P(Typing, ShowsCaretChipsAndModel)
{
    const TypingCase &c = GetParam();
    Fixture f;
    f.field->setValue(c.initial);
    // The caret is put at the end explicitly, so the rows do not depend on where setValue() leaves
    // it.
    QTextCursor end = f.field->textCursor();
    end.movePosition(QTextCursor::End);
    f.field->setTextCursor(end);
    f.type(c.keys);
    EXPECT_EQ(f.field->value(), c.shown);
    EXPECT_EQ(f.caret(), c.caret);
    EXPECT_EQ(f.field->chipRanges(), c.chips);
    EXPECT_EQ(f.model(), c.model);
}

// The second bar turns "a||" into "a or", three characters in place of two, so the caret lands on
// 4. That "or" has no chip until something follows it, be it a space or a value. "x OR" is left
// alone at the end because more letters could follow; the next space makes it "or". Inside quotes
// a separator is plain text, while the backslash of an escaped quote is a chip of length 1 at
// index 2.
INSTANTIATE_TEST_SUITE_P(FilterChipField, Typing,
    testing::Values(TypingCase{"BarsBecomeOr", {}, "a||", "a or", 4, {}, "a or"},
        TypingCase{"ThenAValueMakesAChip", {}, "a|| b", "a or b", 6, {{2, 2}}, "a or b"},
        TypingCase{"WordAtTheEndIsKept", {}, "x OR", "x OR", 4, {}, "x OR"},
        TypingCase{"ASpaceAfterItRewrites", {}, "x OR ", "x or ", 5, {{2, 2}}, "x or "},
        TypingCase{"AndInTheMiddle", {}, "a AND b", "a and b", 7, {{2, 3}}, "a and b"},
        TypingCase{"EscapedQuoteChipsTheBackslash", {}, "\"a\\\"b\"", "\"a\\\"b\"", 6, {{2, 1}},
            "\"a\\\"b\""},
        TypingCase{"QuotedSeparatorStays", {}, "\"x OR y\"", "\"x OR y\"", 8, {}, "\"x OR y\""},
        TypingCase{
            "OutsideValueWrittenOnFirstEdit", "a||b", "c", "a or bc", 7, {{2, 2}}, "a or bc"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FilterChipField, AValueFromOutsideIsShownCanonicalButNotWrittenBack)
{
    Fixture f;
    f.field->setValue(QStringLiteral("a||b"));
    EXPECT_EQ(f.field->value(), QStringLiteral("a or b"));
    EXPECT_EQ(f.field->chipRanges(), (Ranges{{2, 2}}));
    // The rewrite to "a or b" happened, but textEdited reports what the user does. Reporting this
    // one would send a change back to where the value came from.
    EXPECT_TRUE(f.edits.isEmpty());
    // Setting what it already shows changes nothing, the caret included.
    QTextCursor c = f.field->textCursor();
    // Position 3 lies inside the chip, a place where a caret that was set again would easily be
    // lost.
    c.setPosition(3);
    f.field->setTextCursor(c);
    f.field->setValue(QStringLiteral("a or b"));
    EXPECT_EQ(f.caret(), 3);
    // A shorter value keeps the caret where it can.
    c.setPosition(6);
    // Position 6 is the end of "a or b". The new value has two characters, so the caret is limited
    // to 2.
    f.field->setTextCursor(c);
    f.field->setValue(QStringLiteral("ab"));
    EXPECT_EQ(f.caret(), 2);
    EXPECT_TRUE(f.edits.isEmpty());
}

// Pastes into the middle of a text, so both the inserted part and the caret after it can be
// checked.
TEST(FilterChipField, PastedLineBreaksBecomeSpaces)
{
    Fixture f;
    f.field->setValue(QStringLiteral("[]"));
    QTextCursor c = f.field->textCursor();
    // Between the brackets, so text has to remain on both sides of the paste.
    c.setPosition(1);
    f.field->setTextCursor(c);
    auto *data = new QMimeData;
    data->setText(QStringLiteral("w1\r\nw2\nw3"));
    // Offered beside the plain text to show that the field takes the plain one; the HTML would
    // have inserted just "w1".
    data->setHtml(QStringLiteral("<b>w1</b>"));
    // The clipboard takes ownership of the data, so the test does not delete it.
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.field->value(), QStringLiteral("[w1 w2 w3]"));
    // The caret was at 1 and the pasted "w1 w2 w3" has 8 characters, which gives 9.
    EXPECT_EQ(f.caret(), 9);
    // A line break that got through would have started a second block.
    EXPECT_EQ(f.field->document()->blockCount(), 1);
    EXPECT_EQ(f.model(), QStringLiteral("[w1 w2 w3]"));
}

// A text with a caret, and both after the line breaks were replaced.
struct LineBreakCase {
    const char *name;
    QString text;
    // May lie outside the text, below zero as well as past the end.
    int caret;
    QString flat;
    int flatCaret;
};

std::ostream &operator<<(std::ostream &out, const LineBreakCase &c)
{
    return out << c.name;
}

class LineBreaks : public testing::TestWithParam<LineBreakCase> { };

// Tests the helper by itself; the paste test above covers its use in the field.
TEST_P(LineBreaks, BecomeOneSpaceEachWithTheCaretClamped)
{
    const LineBreakCase &c = GetParam();
    const FilterNormalizedText flat = FilterChipEditing::lineBreaksToSpaces(c.text, c.caret);
    EXPECT_EQ(flat.text, c.flat);
    EXPECT_EQ(flat.caret, c.flatCaret);
}

// In "Mixed" the pair \r\n becomes one space, so nine characters shrink to eight and the caret at
// 10 is limited to 8. Two carriage returns alone become two spaces. The paragraph and line
// separators count as breaks, while vertical tab and U+0085 stay, which leaves five characters and
// limits the caret at 9 to 5. A caret of -1 becomes 0.
INSTANTIATE_TEST_SUITE_P(FilterChipField, LineBreaks,
    testing::Values(LineBreakCase{"Mixed", "w1\r\nw2\nw3", 10, "w1 w2 w3", 8},
        LineBreakCase{"LoneCarriageReturns", "a\r\rb", 2, "a  b", 2},
        LineBreakCase{
            "ParagraphAndLineSeparators", QString::fromUtf16(u"a\u2029b\u2028c"), 1, "a b c", 1},
        LineBreakCase{"OtherControlsStay", QString::fromUtf16(u"a\u000Bb\u0085c"), 9,
            QString::fromUtf16(u"a\u000Bb\u0085c"), 5},
        LineBreakCase{"Nothing", "abc", -1, "abc", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The rewrite must join the undo step of the key that caused it. Otherwise the first undo would
// show "a||", a state the user never saw.
TEST(FilterChipField, OneUndoTakesBackTheKeyAndItsRewrite)
{
    Fixture f;
    f.type(QStringLiteral("a||"));
    ASSERT_EQ(f.field->value(), QStringLiteral("a or"));
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    // One step takes back both the second bar and its rewrite, which leaves the single bar typed
    // before.
    EXPECT_EQ(f.field->value(), QStringLiteral("a|"));
    // Undo is an edit by the user, so it is reported as well, and the model follows the field.
    EXPECT_EQ(f.model(), QStringLiteral("a|"));
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.field->value(), QStringLiteral("a"));
    // Redo passes through the same states in the other direction, with the rewrite again part of
    // its key.
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.field->value(), QStringLiteral("a|"));
    QTest::keyClick(f.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.field->value(), QStringLiteral("a or"));
}

TEST(FilterChipField, ArrowsCrossAChipAndItsSpacesInOneStep)
{
    Fixture f;
    // The positions used below are: a at 0, "or" at 2 and 3, b at 5, the opening quote at 7, the
    // backslash at 9 and the escaped quote at 10.
    f.field->setValue(QStringLiteral("a or b \"x\\\"y\""));
    QTextCursor c = f.field->textCursor();
    c.setPosition(1);
    f.field->setTextCursor(c);
    QTest::keyClick(f.field, Qt::Key_Right);
    // From 1 the caret passes the space, the chip and the space after it in one step, and lands
    // before b. The next step is an ordinary one to 6, and two steps left undo both.
    EXPECT_EQ(f.caret(), 5);
    QTest::keyClick(f.field, Qt::Key_Right);
    EXPECT_EQ(f.caret(), 6);
    QTest::keyClick(f.field, Qt::Key_Left);
    QTest::keyClick(f.field, Qt::Key_Left);
    EXPECT_EQ(f.caret(), 1);
    // The escape mark inside the quotes: one step over it, either way.
    ASSERT_EQ(f.field->chipRanges(), (Ranges{{2, 2}, {9, 1}}));
    c.setPosition(9);
    f.field->setTextCursor(c);
    QTest::keyClick(f.field, Qt::Key_Right);
    EXPECT_EQ(f.caret(), 10);
    QTest::keyClick(f.field, Qt::Key_Left);
    EXPECT_EQ(f.caret(), 9);
    // A selection collapses as usual, without a skip.
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    f.field->setTextCursor(c);
    QTest::keyClick(f.field, Qt::Key_Right);
    EXPECT_FALSE(f.field->textCursor().hasSelection());
    // Collapsing the selection ends near its edge at 2. A skip over the chip would have gone to 5.
    EXPECT_LE(f.caret(), 3);
}

// The chips' spacing is layout only: it widens the advance after the character before a chip
// and after the chip's last character, and is neither in the document nor undoable.
TEST(FilterChipField, ChipSpacingWidensTheAdvancesAroundAChip)
{
    Fixture f;
    FilterChipInsetField &field = *f.field;
    field.setValue(QStringLiteral("a or b"));
    (void)field.document()->size(); // lays the text out
    const QTextLayout *layout = field.document()->firstBlock().layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->lineCount(), 1);
    const QTextLine line = layout->lineAt(0);
    const QFontMetricsF metrics(field.document()->defaultFont());
    // The width one character takes up in the line, measured between the caret positions before
    // and after it.
    auto advance = [&](int at) { return line.cursorToX(at + 1) - line.cursorToX(at); };
    EXPECT_NEAR(advance(0), metrics.horizontalAdvance(u'a'), 0.5);
    // Index 1 is the space before the chip and index 3 is its last letter; both are 6 wider than
    // their glyphs. The a at 0 and the space at 4 keep their plain width.
    EXPECT_NEAR(advance(1), metrics.horizontalAdvance(u' ') + 6, 0.5);
    EXPECT_NEAR(advance(3), metrics.horizontalAdvance(u'r') + 6, 0.5);
    EXPECT_NEAR(advance(4), metrics.horizontalAdvance(u' '), 0.5);

    const QList<QRectF> chips = field.chipRects();
    ASSERT_EQ(chips.size(), 1);
    // Positions in a line are relative to the layout, so its origin is added before they are
    // compared with the field's rectangles.
    const QPointF origin = layout->position();
    EXPECT_NEAR(origin.x() + line.cursorToX(0), FilterChipInsetField::horizontalInset, 0.01);
    EXPECT_NEAR(chips[0].left(), origin.x() + line.cursorToX(2), 0.01);
    // The rectangle covers the letters alone; the space added after the r is not part of it.
    EXPECT_NEAR(chips[0].width(), metrics.horizontalAdvance(QStringLiteral("or")), 0.5);

    EXPECT_FALSE(field.document()->isUndoAvailable());
    // The fragments show the formats stored in the document. They have to be without letter
    // spacing, which proves that the widening lives in the layout's own formats.
    for (auto it = field.document()->firstBlock().begin(); !it.atEnd(); ++it)
        EXPECT_EQ(it.fragment().charFormat().fontLetterSpacing(), 0);
}

// However the spacing is cut into runs, each widened character gains it and no other does.
TEST(FilterChipField, EveryKindOfSpacingRunWidensOnlyItsCharacters)
{
    Fixture f;
    FilterChipInsetField &field = *f.field;
    const QFontMetricsF metrics(field.document()->defaultFont());
    // The texts lead to different cuts: a two-letter chip, a longer one, a chip of one character,
    // and two chips with a single space between them.
    for (const QString &text : {QStringLiteral("a or b"), QStringLiteral("a and b"),
             QStringLiteral("\"a\\\"b\""), QStringLiteral("a or or b")}) {
        SCOPED_TRACE(text.toStdString());
        field.setValue(text);
        (void)field.document()->size();
        const QTextLine line = field.document()->firstBlock().layout()->lineAt(0);
        // Worked out from the chips alone, without asking how the runs were cut. For "a or or b"
        // the chips start at 2 and 5, so the indexes are 1, 3, 4 and 6.
        QList<qsizetype> widened;
        for (const FilterTextRange &chip : field.chipRanges()) {
            widened.append(chip.location - 1);
            widened.append(chip.location + chip.length - 1);
        }
        for (int at = 0; at < text.size(); ++at) {
            const qreal advance = line.cursorToX(at + 1) - line.cursorToX(at);
            const qreal extra = widened.contains(at) ? FilterChipEditing::chipSpacing : 0;
            EXPECT_NEAR(advance, metrics.horizontalAdvance(text[at]) + extra, 0.5) << at;
        }
    }
}

// The runs laid out without shaping keep the rest of the font's style strategy, also after the
// font changes under an unchanged text.
TEST(FilterChipField, AFontChangeReachesTheUnshapedRuns)
{
    Fixture f;
    f.field->setValue(QStringLiteral("a or b"));
    QFont font = f.field->font();
    // A strategy other than the default, so the test can tell whether it was kept or replaced.
    font.setStyleStrategy(QFont::NoAntialias);
    f.field->setBodyFont(font);
    int unshaped = 0;
    for (const QTextLayout::FormatRange &range :
        f.field->document()->firstBlock().layout()->formats()) {
        // The layout also holds formats without a strategy of their own, which take it from the
        // font; those are not counted.
        if (!range.format.hasProperty(QTextFormat::FontStyleStrategy))
            continue;
        ++unshaped;
        // Both flags have to be there: the one from the new font, and the one that turns shaping
        // off for the run.
        EXPECT_EQ(range.format.fontStyleStrategy(), QFont::NoAntialias | QFont::PreferNoShaping);
    }
    // "a or b" has two such runs, one for the space with the o and one for the r.
    EXPECT_EQ(unshaped, 2);
}

using Runs = QList<FilterChipEditing::SpacingRun>;
constexpr auto every = FilterChipEditing::ChipSpacing::everyCharacter;
constexpr auto one = FilterChipEditing::ChipSpacing::oneCharacter;
// Covers the space before a chip and the chip's first character, but widens only the space. The
// character is taken along so that the run does not end right after the space.
constexpr auto spaceThen = FilterChipEditing::ChipSpacing::spaceThenCharacter;

// A text with its chips and the runs expected for it, each run given as start, length and kind.
struct SpacingCase {
    const char *name;
    QString text;
    // Written by hand, so a row can hold chips the field itself would not make for that text, such
    // as one that reaches past the end.
    Ranges chips;
    Runs runs;
};

std::ostream &operator<<(std::ostream &out, const SpacingCase &c)
{
    return out << c.name;
}

class Spacing : public testing::TestWithParam<SpacingCase> { };

// Compares the exact runs, as the width tests would also pass with more runs than needed.
TEST_P(Spacing, TakesFewRunsForTheWidenedCharacters)
{
    const SpacingCase &c = GetParam();
    EXPECT_EQ(FilterChipEditing::spacingRuns(c.text, c.chips), c.runs);
}

// A chip widens the character before it and its own last one. For "a or or b" that means 1, 3, 4
// and 6: the first takes the o along, 3 and 4 are neighbours and share one run, and 6 stands
// alone. A chip at the start has nothing before it, and for {1, 5} in "ab" the last character does
// not exist, so one run is left in both rows. A tab or a letter outside ASCII gets the
// everyCharacter kind even when alone.
INSTANTIATE_TEST_SUITE_P(FilterChipField, Spacing,
    testing::Values(SpacingCase{"NoChips", "a b", {}, {}},
        SpacingCase{"TwoLetterChipTakesItsFirstInWithTheSpace", "a or b", {{2, 2}},
            {{1, 2, spaceThen}, {3, 1, one}}},
        SpacingCase{"LongerChipKeepsItsLettersShapedTogether", "a and b", {{2, 3}},
            {{1, 1, one}, {4, 1, one}}},
        SpacingCase{"NeighboursMakeOneRun", "\"a\\\"b\"", {{2, 1}}, {{1, 2, every}}},
        SpacingCase{"ChipsSideBySide", "a or or b", {{2, 2}, {5, 2}},
            {{1, 2, spaceThen}, {3, 2, every}, {6, 1, one}}},
        SpacingCase{"ChipAtTheStart", "or b", {{0, 2}}, {{1, 1, one}}},
        SpacingCase{"ATabIsShaped", "a\tor b", {{2, 2}}, {{1, 1, every}, {3, 1, one}}},
        SpacingCase{"OtherThanAsciiIsShaped", QString::fromUtf16(u"\u00fcor"), {{1, 2}},
            {{0, 1, every}, {2, 1, one}}},
        SpacingCase{"ASpaceIsNotTakenIn", "a  b", {{2, 2}}, {{1, 1, one}, {3, 1, one}}},
        SpacingCase{"PastTheEndLeftOut", "ab", {{1, 5}}, {{0, 1, one}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FilterChipField, ASingleLineFieldScrollsInsteadOfWrapping)
{
    Fixture f;
    f.field->setSingleLine(true);
    // Far too narrow for the twenty values, so the field has to either wrap or scroll.
    f.field->setFixedWidth(120);
    QStringList values;
    for (int i = 0; i < 20; ++i)
        values.append(QStringLiteral("value%1").arg(i));
    f.field->setValue(values.join(QStringLiteral(" or ")));
    QTextCursor end = f.field->textCursor();
    end.movePosition(QTextCursor::End);
    f.field->setTextCursor(end);
    // A typed key makes the field bring its caret into view; the events are then processed so that
    // scrolling and layout are finished before they are measured.
    f.type(QStringLiteral("x"));
    QApplication::processEvents();
    // The height must not grow and the layout must hold one line; together they rule out both
    // wrapping and a taller field.
    EXPECT_EQ(f.field->height(), FilterChipInsetField::minimumFieldHeight);
    EXPECT_EQ(f.field->document()->firstBlock().layout()->lineCount(), 1);
    EXPECT_GT(f.field->horizontalScrollBar()->value(), 0);
    const QRect caret = f.field->cursorRect();
    // A scroll value above zero does not prove enough, so the caret itself has to be inside the
    // visible part.
    EXPECT_TRUE(f.field->viewport()->rect().contains(caret.center()));
}

// Painting measures only the chips that can show in the exposed area: on one long scrolled line
// a few of them, but every one whose outset meets the area.
TEST(FilterChipField, ChipsAreMeasuredOnlyNearTheExposedArea)
{
    QStringList values;
    for (int i = 0; i < 200; ++i)
        values.append(QStringLiteral("v%1").arg(i));
    const QString longValue = values.join(QStringLiteral(" or "));
    // A right-to-left letter at the start mixes directions, so the place of a chip on the line no
    // longer simply follows its place in the text. A search that relied on that order would miss
    // chips here.
    const QString rightToLeft = QString::fromUtf16(u"\u05d0 or ") + longValue;
    for (bool single : {true, false}) {
        for (const QString &value : {longValue, rightToLeft}) {
            SCOPED_TRACE(single ? "single line" : "wrapped");
            Fixture f;
            f.field->setSingleLine(single);
            f.field->setFixedWidth(240);
            f.field->setValue(value);
            QTextCursor middle = f.field->textCursor();
            // The middle of the text, so chips are left out on both sides of the visible part and
            // not just after it.
            middle.setPosition(int(value.size() / 2));
            f.field->setTextCursor(middle);
            f.field->ensureCursorVisible();
            QApplication::processEvents();
            // Without an area every chip is measured, which gives the full set to compare with.
            const QList<QRectF> all = f.field->chipRects();
            ASSERT_EQ(all.size(), f.field->chipRanges().size());
            const QRectF viewport = f.field->viewport()->rect();
            // The whole viewport, a small spot at its centre, and a narrow strip at its left edge,
            // where a chip may reach in with no more than its outset.
            for (const QRectF &area : {viewport, QRectF(viewport.center(), QSizeF(9, 9)),
                     QRectF(viewport.left(), viewport.top(), 3, viewport.height())}) {
                const QList<QRectF> measured = f.field->chipRects(area);
                int meeting = 0;
                for (const QRectF &chip : all) {
                    // A chip is painted larger than its text by this outset, so it can show in an
                    // area its own rectangle does not touch.
                    const QRectF outset = chip.adjusted(-FilterChipInsetField::chipOutsetX,
                        -FilterChipInsetField::chipOutsetY, FilterChipInsetField::chipOutsetX,
                        FilterChipInsetField::chipOutsetY);
                    if (outset.intersects(area)) {
                        ++meeting;
                        // The part that must hold in all four combinations: a chip left out here
                        // would be missing from the painting.
                        EXPECT_TRUE(measured.contains(chip)) << chip.x() << "," << chip.y();
                    }
                }
                for (const QRectF &chip : measured)
                    EXPECT_TRUE(all.contains(chip));
                if (single && value == longValue) {
                    // The limit on additional work. It leaves room for four more chips than needed
                    // and is checked for the plain single line, where order and position agree;
                    // the other combinations are checked for completeness alone.
                    EXPECT_LE(measured.size(), meeting + 4);
                }
            }
        }
    }
}

TEST(FilterChipField, ARegularFieldWrapsAndGrows)
{
    Fixture f;
    f.field->setFixedWidth(120);
    // Taken while the field is empty, as the height to compare with after the text has wrapped.
    const int oneLine = f.field->sizeHint().height();
    EXPECT_GE(oneLine, FilterChipInsetField::minimumFieldHeight);
    f.field->setValue(QStringLiteral("alpha or beta or gamma or delta or epsilon"));
    EXPECT_GT(f.field->sizeHint().height(), oneLine);
    EXPECT_GT(f.field->document()->firstBlock().layout()->lineCount(), 1);
}

// The text and the two states that decide whether the hint is shown.
struct HintCase {
    const char *name;
    QString text;
    bool editing;
    bool hovering;
    bool visible;
};

std::ostream &operator<<(std::ostream &out, const HintCase &c)
{
    return out << c.name;
}

class Hint : public testing::TestWithParam<HintCase> { };

TEST_P(Hint, ShowsOnlyForABlankFieldBeingEditedOrHovered)
{
    const HintCase &c = GetParam();
    EXPECT_EQ(
        FilterChipEditing::hintVisible(QStringLiteral("Subsystem"), c.text, c.editing, c.hovering),
        c.visible);
    // Without a hint text there is nothing to show, so this has to be false for each row whatever
    // its states are.
    EXPECT_FALSE(FilterChipEditing::hintVisible(QString(), c.text, c.editing, c.hovering));
}

// Text made of spaces counts as blank, so those rows match the empty ones. " a " holds a letter
// and hides the hint in spite of its spaces.
INSTANTIATE_TEST_SUITE_P(FilterChipField, Hint,
    testing::Values(HintCase{"EmptyFocused", "", true, false, true},
        HintCase{"EmptyHovered", "", false, true, true},
        HintCase{"EmptyNeither", "", false, false, false},
        HintCase{"SpacesFocused", "   ", true, false, true},
        HintCase{"SpacesHovered", "  ", false, true, true},
        HintCase{"SpacesNeither", "  ", false, false, false},
        HintCase{"TextFocused", "a", true, false, false},
        HintCase{"TextHovered", " a ", false, true, false},
        HintCase{"TextNeither", "a", false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FilterChipField, HoverCountsOnlyInTheActiveWindow)
{
    Fixture f;
    f.field->setPlaceholder(QStringLiteral("Subsystem"));
    // The fixture gave the field focus, and a focused blank field shows its hint anyway. Focus has
    // to go before hovering can be tested by itself.
    f.field->clearFocus();
    QEvent leave(QEvent::Leave);
    // The real pointer may happen to be over the new window, so a leave event sets a known start.
    QApplication::sendEvent(f.field, &leave);
    EXPECT_FALSE(f.field->isHintVisible());
    QWidget other;
    other.resize(100, 100);
    other.show();
    // A second window takes the activation, so the enter event that follows reaches a field in an
    // inactive window.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(f.field, &enter);
    EXPECT_FALSE(f.field->isHovering());
    EXPECT_FALSE(f.field->isHintVisible());

    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    // Activating the window can give the focus back to the field, which would show the hint
    // without any hovering.
    f.field->clearFocus();
    QApplication::sendEvent(f.field, &enter);
    EXPECT_TRUE(f.field->isHintVisible());
    QApplication::sendEvent(f.field, &leave);
    EXPECT_FALSE(f.field->isHintVisible());
    // The pointer has left by now, so focus alone has to bring the hint back.
    f.field->setFocus();
    EXPECT_TRUE(f.field->isHintVisible());
}

// Return moves on first and submits on a later turn; Ctrl+Return (or Ctrl+keypad Enter) only
// commits; any other Return, Ctrl+Shift+Return included, is a plain Return.
struct KeyCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Whether commandEntered is expected, once.
    bool commits;
    // The two effects are one flag because they go together: focus on the next field, then
    // submitted.
    bool movesAndSubmits;
};

std::ostream &operator<<(std::ostream &out, const KeyCase &c)
{
    return out << c.name;
}

class Keys : public testing::TestWithParam<KeyCase> { };

TEST_P(Keys, ReturnVariants)
{
    const KeyCase &c = GetParam();
    Fixture f;
    f.field->setValue(QStringLiteral("a"));
    int commits = 0;
    int submits = 0;
    QWidget *focusAtSubmit = nullptr;
    QObject::connect(f.field, &FilterChipInsetField::commandEntered, [&] { ++commits; });
    QObject::connect(f.field, &FilterChipInsetField::submitted, [&] {
        ++submits;
        // Read while the signal runs. This proves that the focus had moved before submitting,
        // which a check afterwards could not tell.
        focusAtSubmit = QApplication::focusWidget();
    });
    QTest::keyClick(f.field, Qt::Key(c.key), c.modifiers);
    // The key has been handled by now, but the event loop has not run since, so a submit at this
    // point would have been sent directly.
    EXPECT_EQ(submits, 0) << "submit waits for a later turn";
    // The focus change is not delayed, and a press that does not move on has to leave the focus
    // where it was.
    EXPECT_EQ(QApplication::focusWidget(), c.movesAndSubmits ? f.next : f.field);
    // Lets the waiting submit arrive before the signals are counted.
    QApplication::processEvents();
    EXPECT_EQ(commits, c.commits ? 1 : 0);
    EXPECT_EQ(submits, c.movesAndSubmits ? 1 : 0);
    if (c.movesAndSubmits) {
        EXPECT_EQ(focusAtSubmit, f.next);
    }
    // Whatever the key did, it must not have typed anything or split the text into two blocks.
    EXPECT_EQ(f.field->value(), QStringLiteral("a"));
    EXPECT_EQ(f.field->document()->blockCount(), 1);
}

// The keypad's Enter brings a modifier of its own, which must not turn it into another key: it
// behaves like Return both alone and with Ctrl. Ctrl together with Shift goes to the plain side.
INSTANTIATE_TEST_SUITE_P(FilterChipField, Keys,
    testing::Values(KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, false, true},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, false, true},
        KeyCase{"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, false, true},
        KeyCase{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, true, false},
        KeyCase{"CtrlKeypadEnter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true,
            false},
        KeyCase{"CtrlShiftReturn", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false,
            true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FilterChipField, EscapeBlursAndKeepsTheText)
{
    Fixture f;
    f.type(QStringLiteral("abc"));
    // Started after the typing, so the last entry belongs to Escape and not to the field gaining
    // focus.
    QSignalSpy focus(f.field, &FilterChipInsetField::focusChanged);
    QTest::keyClick(f.field, Qt::Key_Escape);
    EXPECT_FALSE(f.field->hasFocus());
    EXPECT_EQ(f.field->value(), QStringLiteral("abc"));
    // Guards last(), which needs at least one entry.
    ASSERT_FALSE(focus.isEmpty());
    EXPECT_FALSE(focus.last().at(0).toBool());
}

TEST(FilterChipField, NoKeyInsertsATabOrALineBreak)
{
    Fixture f;
    // With Shift added for Return, this gives Ctrl+Tab, Ctrl+Shift+Return, Alt+Tab and
    // Alt+Shift+Return.
    for (auto modifiers :
        {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        // The keys of the round before may have moved the focus on, so it is set again.
        f.field->setFocus();
        QTest::keyClick(f.field, Qt::Key_Tab, modifiers);
        QTest::keyClick(f.field, Qt::Key_Return, modifiers | Qt::ShiftModifier);
    }
    EXPECT_EQ(f.field->value(), QString());
}

// Disabling has to take the focus away at once and also keep the field from being chosen when
// focus moves through the group.
TEST(FilterChipField, ADisabledFieldTakesNoEditsNorFocus)
{
    Fixture f;
    f.field->setValue(QStringLiteral("a"));
    f.field->setFieldDisabled(true);
    EXPECT_FALSE(f.field->hasFocus());
    EXPECT_FALSE(f.field->acceptsFilterFocus());
    // The keys are sent to the field directly, so it has to turn them down itself and cannot rely
    // on being without focus.
    f.type(QStringLiteral("b"));
    EXPECT_EQ(f.field->value(), QStringLiteral("a"));
    EXPECT_TRUE(f.edits.isEmpty());
}

// Two texts and the single replacement that turns one into the other: position, number of
// characters removed, and text inserted.
struct ReplacementCase {
    const char *name;
    QString from;
    QString to;
    FilterChipEditing::Replacement replacement;
};

std::ostream &operator<<(std::ostream &out, const ReplacementCase &c)
{
    return out << c.name;
}

class MinimalReplacement : public testing::TestWithParam<ReplacementCase> { };

TEST_P(MinimalReplacement, KeepsTheCommonEnds)
{
    const ReplacementCase &c = GetParam();
    const FilterChipEditing::Replacement r = FilterChipEditing::minimalReplacement(c.from, c.to);
    EXPECT_EQ(r, c.replacement);
    // Checks the result by its effect as well, so a wrong expectation in the table cannot pass
    // unnoticed.
    QString applied = c.from;
    applied.replace(r.position, r.removed, r.inserted);
    EXPECT_EQ(applied, c.to);
}

// "a||b" and "a or b" share the a and the b, so two characters at 1 give way to " or ". From "aa"
// to "aaa" the common start is taken first, which puts the new letter at 2. Equal texts give an
// empty replacement at the end, 3. The two emoji share their first UTF-16 unit, but cutting there
// would split a pair, so both units are replaced from 0.
INSTANTIATE_TEST_SUITE_P(FilterChipField, MinimalReplacement,
    testing::Values(ReplacementCase{"Bars", "a||b", "a or b", {1, 2, " or "}},
        ReplacementCase{"Case", "x OR y", "x or y", {2, 2, "or"}},
        ReplacementCase{"RepeatedLetters", "aa", "aaa", {2, 0, "a"}},
        ReplacementCase{"Same", "abc", "abc", {3, 0, ""}},
        ReplacementCase{"SurrogatePairKeptWhole", QString::fromUtf16(u"\U0001F600"),
            QString::fromUtf16(u"\U0001F601"), {0, 2, QString::fromUtf16(u"\U0001F601")}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
