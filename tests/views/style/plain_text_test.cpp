/*
 * Checks that text holding markup, ampersands or the [*] placeholder is shown letter for letter in
 * buttons, window titles, tool tips and labels. One list of awkward strings feeds most tests. The
 * escaping tests then read the result as Qt would, by collapsing ampersand pairs, asking the
 * native window for its title or parsing the HTML, and compare it with the input.
 */
#include "views/style/PlainText.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Doubled placeholders are included because Qt reads [*][*] as one literal [*]; the null string
// covers empty input.
const QString verbatimCases[] = {
    QStringLiteral("<b>bold</b> name"),
    QStringLiteral("Tom & Jerry"),
    QStringLiteral("&Quit"),
    QStringLiteral("Draft [*]"),
    QStringLiteral("a [*][*] b [*]"),
    QStringLiteral("<img src=\"/etc/passwd\"> & [*]"),
    QStringLiteral("plain"),
    QString(),
};

TEST(PlainText, MenuAndButtonLabelsShowEveryAmpersand)
{
    for (const QString &text : verbatimCases) {
        const QString escaped = PlainText::mnemonicEscaped(text);
        EXPECT_TRUE(QKeySequence::mnemonic(escaped).isEmpty()) << text.toStdString();
        // What the button shows: Qt drops one "&" of each pair.
        QString shown = escaped;
        // The replacement does not look again at what it wrote, so each pair gives back exactly
        // one ampersand.
        shown.replace(QLatin1String("&&"), QLatin1String("&"));
        EXPECT_EQ(shown, text);
    }
    QAction action;
    action.setText(PlainText::mnemonicEscaped(QStringLiteral("Tom &Jerry")));
    // QAction derives iconText() from the text by stripping mnemonic marks; unescaped, this would
    // come back as "Tom Jerry".
    EXPECT_EQ(action.iconText(), QStringLiteral("Tom &Jerry"));
}

TEST(PlainText, WindowTitlesShowThePlaceholderLiterally)
{
    for (const bool modified : {false, true}) {
        for (const QString &text : verbatimCases) {
            // A modified mark matters only where the text holds a placeholder.
            if (text.isEmpty() || (modified && !text.contains(QLatin1String("[*]"))))
                continue;
            QWidget window;
            window.setWindowTitle(PlainText::windowTitleEscaped(text));
            window.setWindowModified(modified);
            window.show();
            // The native window exists only after show(), and its title is the one with
            // placeholders already resolved.
            ASSERT_TRUE(window.windowHandle());
            EXPECT_EQ(window.windowHandle()->title(), text)
                << text.toStdString() << (modified ? " modified" : "");
        }
    }
}

TEST(PlainText, AnEscapedTitleStillTakesTheModifiedMark)
{
    QWidget window;
    // The appended [*] is left unescaped and is the real placeholder: it turns into the mark when
    // modified and vanishes otherwise, while the escaped one stays as text.
    window.setWindowTitle(
        PlainText::windowTitleEscaped(QStringLiteral("Draft [*]")) + QStringLiteral("[*]"));
    window.setWindowModified(true);
    window.show();
    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Draft [*]*"));
    window.setWindowModified(false);
    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Draft [*]"));
}

TEST(PlainText, ToolTipsShowMarkupAsText)
{
    for (const QString &text : verbatimCases) {
        const QString escaped = PlainText::toolTipEscaped(text);
        // Text that Qt would not take for rich text must pass unchanged, since its entities would
        // be shown as typed.
        if (!Qt::mightBeRichText(text)) {
            EXPECT_EQ(escaped, text);
            continue;
        }
        QTextDocument document;
        document.setHtml(escaped);
        EXPECT_EQ(document.toPlainText(), text);
        EXPECT_FALSE(escaped.contains(QLatin1String("<img")));
        EXPECT_FALSE(escaped.contains(QLatin1String("<b>")));
    }
    // Several lines and runs of spaces survive.
    QTextDocument document;
    // Plain HTML would fold the two spaces into one and turn the line break into a space.
    document.setHtml(PlainText::toolTipEscaped(QStringLiteral("<i>a</i>  b\nc")));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("<i>a</i>  b\nc"));
}

TEST(PlainText, LabelsNeverReadMarkup)
{
    for (const QString &text : verbatimCases) {
        QLabel *label = PlainText::makeLabel(text);
        // The label is made without a parent, so the test has to delete it.
        std::unique_ptr<QLabel> owner(label);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
        EXPECT_EQ(label->text(), text);
        if (!text.isEmpty()) {
            // The markup takes room as text: the label is as wide as the literal characters.
            const int literal = QFontMetrics(label->font()).horizontalAdvance(text);
            // Had the label read the markup, its tags would take no room and the hint would fall
            // short of this width.
            EXPECT_GE(label->sizeHint().width(), literal) << text.toStdString();
        }
    }
    QLabel existing(QStringLiteral("<a href=\"x\">link</a>"));
    existing.setTextInteractionFlags(Qt::TextBrowserInteraction);
    PlainText::makePlain(&existing);
    EXPECT_EQ(existing.textFormat(), Qt::PlainText);
    // TextBrowserInteraction covers both links and selection; only the link part may go, so that
    // the text can still be selected and copied.
    EXPECT_FALSE(existing.textInteractionFlags() & Qt::LinksAccessibleByMouse);
    EXPECT_TRUE(existing.textInteractionFlags() & Qt::TextSelectableByMouse);
}

} // namespace
