/*
 * Checks the filter token field: where it shows a diagnostic, which docs address its row opens,
 * how a disabled field behaves, and how value, edits and keys pass between it and the chip field
 * inside. The constructor's flag picks the form: false puts the first diagnostic in a row below,
 * true puts it in the tool tip. Diagnostics come from one small builder, and the test that moves
 * the focus first waits for an active window.
 */
#include "support/CapturedLinks.h"
#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterDiagnosticRow.h"
#include "views/editing/FilterTokenField.h"
#include "views/style/ViewColors.h"

#include "AppInfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The defaults give an error with a valid docs anchor, so a test spells out only the parts it
// checks.
FilterDiagnostic diagnostic(const QString &message,
    FilterDiagnosticSeverity severity = FilterDiagnosticSeverity::Error,
    const QString &anchor = QStringLiteral("or"))
{
    FilterDiagnostic d;
    d.severity = severity;
    d.message = message;
    d.docsAnchor = anchor;
    return d;
}

// Two different messages, so a test can tell that the first one is shown and not the last.
const QList<FilterDiagnostic> two{
    diagnostic(QStringLiteral("Use either or or and")), diagnostic(QStringLiteral("Not a number"))};

TEST(FilterTokenField, RegularShowsTheFirstDiagnosticInARowBelow)
{
    FilterTokenField field(FilterFieldKind::Subsystem, false);
    EXPECT_EQ(field.diagnosticRow(), nullptr);
    field.setDiagnostics(two);
    ASSERT_NE(field.diagnosticRow(), nullptr);
    EXPECT_EQ(field.diagnosticRow()->messageLabel()->text(), two[0].message);
    EXPECT_TRUE(field.toolTip().isEmpty());
    EXPECT_FALSE(field.chipField()->isSingleLine());
    // An empty list removes the row altogether, so a pointer from diagnosticRow() must not be kept
    // across setDiagnostics().
    field.setDiagnostics({});
    EXPECT_EQ(field.diagnosticRow(), nullptr);
}

TEST(FilterTokenField, CompactShowsTheFirstDiagnosticAsTheToolTip)
{
    FilterTokenField field(FilterFieldKind::Message, true);
    field.setDiagnostics(two);
    EXPECT_EQ(field.diagnosticRow(), nullptr);
    EXPECT_EQ(field.toolTip(), two[0].message);
    EXPECT_TRUE(field.chipField()->isSingleLine());
    // Capping the height at the minimum keeps the single line from growing with its content.
    EXPECT_EQ(field.chipField()->maximumHeight(), FilterChipInsetField::minimumFieldHeight);
    field.setDiagnostics({});
    EXPECT_TRUE(field.toolTip().isEmpty());
}

TEST(FilterTokenField, AMessageThatLooksLikeMarkupIsShownAsItIs)
{
    // Read as rich text, this message would appear as a bold x with its tags gone.
    const QList<FilterDiagnostic> markup{diagnostic(QStringLiteral("<b>x</b>"))};
    FilterTokenField regular(FilterFieldKind::Process, false);
    regular.setDiagnostics(markup);
    QLabel *label = regular.diagnosticRow()->messageLabel();
    EXPECT_EQ(label->text(), QStringLiteral("<b>x</b>"));
    // QLabel's default is AutoText, which would take this string for rich text.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    FilterTokenField compact(FilterFieldKind::Process, true);
    compact.setDiagnostics(markup);
    // A tool tip has no text format to set, and Qt guesses from the content. Rendering it as HTML
    // shows what a user would see: unescaped markup would leave just "x".
    QTextDocument shown;
    shown.setHtml(compact.toolTip());
    EXPECT_EQ(shown.toPlainText().trimmed(), QStringLiteral("<b>x</b>"));
}

TEST(FilterTokenField, SeverityPicksTheMessageColour)
{
    FilterDiagnosticRow row(diagnostic(QStringLiteral("m")));
    EXPECT_EQ(row.messageLabel()->palette().color(QPalette::WindowText),
        ViewColors::color(NamedColor::red));
    // The same row gets a new severity, so the colour must be refreshed on each change and not
    // only at construction.
    row.setDiagnostic(diagnostic(QStringLiteral("m"), FilterDiagnosticSeverity::Info));
    EXPECT_EQ(row.messageLabel()->palette().color(QPalette::WindowText),
        ViewColors::color(NamedColor::secondary));
    EXPECT_EQ(row.docsButton()->text(), QStringLiteral("Docs"));
}

class DocsLink : public testing::TestWithParam<const char *> { };

TEST_P(DocsLink, OpensTheSectionUnderTheBuildsOrigin)
{
    const QString anchor = QString::fromLatin1(GetParam());
    // Has to exist before the click, because it collects the addresses that the button opens.
    CapturedLinks links;
    FilterDiagnosticRow row(
        diagnostic(QStringLiteral("m"), FilterDiagnosticSeverity::Info, anchor));
    row.show();
    QTest::mouseClick(row.docsButton(), Qt::LeftButton);
    const QString origin = QString::fromUtf8(AppInfo::websiteOrigin).trimmed();
    // Stops the test here if nothing was opened, since the next lines read element 0.
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened[0], QUrl(origin + QStringLiteral("/docs/filters/#") + anchor));
    // The anchor must arrive as the fragment, unchanged by URL parsing, dashes included.
    EXPECT_EQ(links.opened[0].fragment(), anchor);
}

INSTANTIATE_TEST_SUITE_P(FilterTokenField, DocsLink,
    testing::Values("or", "and-not-allowed", "pid", "lane-narrowing", "advanced"),
    [](const auto &info) {
        std::string name = info.param;
        // gtest names may not contain dashes, so "and-not-allowed" becomes "andnotallowed".
        std::erase(name, '-');
        return name;
    });

TEST(FilterTokenField, AnAddressThatIsNoWebLinkIsNotOpened)
{
    // The result tests as false for a file scheme and for text with no scheme, so the caller has
    // nothing to open; an https origin gives a usable address.
    EXPECT_FALSE(filterDocsUrl(QStringLiteral("file:///etc"), QStringLiteral("or")));
    EXPECT_FALSE(filterDocsUrl(QStringLiteral("not a url"), QStringLiteral("or")));
    EXPECT_TRUE(filterDocsUrl(QStringLiteral("https://example.org"), QStringLiteral("or")));
}

TEST(FilterTokenField, ADisabledFieldIsDimmedAndSkippedByTab)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    const QUuid group = QUuid::createUuid();
    auto *first = new FilterTokenField(FilterFieldKind::Subsystem, false);
    auto *off = new FilterTokenField(FilterFieldKind::Process, false);
    auto *last = new FilterTokenField(FilterFieldKind::Category, false);
    for (FilterTokenField *f : {first, off, last}) {
        // Tab moves within a group, so the three fields must share one, with the disabled field in
        // the middle where Tab has to step over it.
        f->setFocusGroupID(group);
        layout->addWidget(f);
    }
    off->setFieldDisabled(true);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_FALSE(off->chipField()->isEnabled());
    first->chipField()->setFocus();
    QTest::keyClick(first->chipField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last->chipField());
    // A click reaches the viewport, not the frame around it. It must leave the focus where Tab put
    // it.
    QTest::mouseClick(off->chipField()->viewport(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), last->chipField());
}

TEST(FilterTokenField, ANewKindGetsAFreshFieldWithTheSameValue)
{
    FilterTokenField field(FilterFieldKind::Subsystem, false);
    field.setValue(QStringLiteral("a||b"));
    // QPointer turns null when its object is deleted, which tells a replaced field from a reused
    // one.
    QPointer<FilterChipInsetField> before = field.chipField();
    // Setting the kind it already has must keep the field, and with it the cursor and undo
    // history.
    field.setKind(FilterFieldKind::Subsystem);
    EXPECT_EQ(field.chipField(), before);
    field.setKind(FilterFieldKind::Category);
    // Null without running the event loop, so the old field is deleted at once and no pointer to
    // it may outlive setKind().
    EXPECT_TRUE(before.isNull());
    // The value reads back in its written-out form: "a||b" becomes "a or b".
    EXPECT_EQ(field.value(), QStringLiteral("a or b"));
    // Filling the new field with the value must not count as an edit that the user could undo.
    EXPECT_FALSE(field.chipField()->document()->isUndoAvailable());
}

TEST(FilterTokenField, EditsAndKeysPassThrough)
{
    FilterTokenField field(FilterFieldKind::Message, true);
    QList<QString> edits;
    int commits = 0;
    QObject::connect(
        &field, &FilterTokenField::textEdited, [&](const QString &t) { edits.append(t); });
    QObject::connect(&field, &FilterTokenField::commandEntered, [&] { ++commits; });
    QTest::keyClicks(field.chipField(), QStringLiteral("a"));
    QTest::keyClick(field.chipField(), Qt::Key_Return, Qt::ControlModifier);
    // Only the typed letter is an edit; Ctrl+Return is reported as a command and adds no text.
    EXPECT_EQ(edits, QList<QString>{QStringLiteral("a")});
    EXPECT_EQ(commits, 1);
}

} // namespace
