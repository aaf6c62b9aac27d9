/*
 * Keeps a plain-text editing surface free of typographic quotes and reports each user change to
 * the owner. Typing, input methods and inserted text go through runUserEdit, which applies the
 * change, straightens the document and then lets contentsEdited emit textEdited. Undo, redo and
 * other document changes reach contentsEdited directly through contentsChanged. The settingText
 * and userEditDepth guards silence intermediate states, and handledText holds the last text set or
 * reported, so the same text is not reported twice in a row.
 */
#include "views/editing/PlainPredicateTextEditor.h"

#include "filter/PredicateText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr double systemFontSize = 13;

} // namespace

PlainPredicateTextEditor::PlainPredicateTextEditor(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumHeight(minimumEditorHeight);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(int(systemFontSize));
    mono.setWeight(QFont::Normal);
    setFont(mono);
    document()->setDocumentMargin(0);
    // The inset belongs to the viewport, not the document, so it stays in place while the text
    // scrolls.
    setViewportMargins(0, verticalInset, 0, verticalInset);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, ViewColors::color(NamedColor::text));
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(document(), &QTextDocument::contentsChanged, this,
        &PlainPredicateTextEditor::contentsEdited);
}

void PlainPredicateTextEditor::setText(const QString &text)
{
    const QString straightened = straightenPredicateQuotes(text);
    if (straightened == toPlainText())
        return;
    // A selection collapses to its start: a start of 12 with a new text of 5 characters puts the
    // caret at 5. setPlainText also clears the undo history, which the equality test above spares
    // when nothing differs.
    const int start = textCursor().selectionStart();
    settingText = true;
    setPlainText(straightened);
    QTextCursor caret = textCursor();
    caret.setPosition(std::min(start, int(straightened.size())));
    setTextCursor(caret);
    handledText = straightened;
    settingText = false;
}

void PlainPredicateTextEditor::setHint(const QString &hint)
{
    hintText = hint;
    viewport()->update();
}

bool PlainPredicateTextEditor::isHintVisible() const
{
    return !hintText.isEmpty() && toPlainText().trimmed().isEmpty();
}

void PlainPredicateTextEditor::commandEnter()
{
    if (onCommandEnter)
        onCommandEnter();
}

bool PlainPredicateTextEditor::event(QEvent *event)
{
    // Return, Ctrl+Return and Tab belong to the editor before any window shortcut; Escape
    // stays the window's.
    if (claimFilterKeyOverride(event, false))
        return true;
    return QPlainTextEdit::event(event);
}

void PlainPredicateTextEditor::keyPressEvent(QKeyEvent *event)
{
    if (isCommandReturnEvent(event)) {
        event->accept();
        commandEnter();
        return;
    }
    if (moveFocusOnTab(this, event))
        return;
    // Undo and redo stay outside runUserEdit: straightening after them could add a new edit, and a
    // new edit discards the redo steps. Their result is reported through contentsChanged.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    runUserEdit([&] { QPlainTextEdit::keyPressEvent(event); });
}

bool PlainPredicateTextEditor::focusNextPrevChild(bool next)
{
    moveFocusInFilterGroup(this, !next);
    // True tells Qt the request was dealt with, whatever the group did with it.
    return true;
}

void PlainPredicateTextEditor::inputMethodEvent(QInputMethodEvent *event)
{
    runUserEdit([&] { QPlainTextEdit::inputMethodEvent(event); });
}

bool PlainPredicateTextEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void PlainPredicateTextEditor::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    const QString text = source->text();
    runUserEdit([&] { textCursor().insertText(text); });
}

// Calls may nest: a paste key press enters from keyPressEvent and again from insertFromMimeData,
// so the depth runs 1, 2, 1, 0 and only the outermost call reports. The edit block belongs to the
// document, so it also groups changes made through other cursors.
void PlainPredicateTextEditor::runUserEdit(const std::function<void()> &edit)
{
    const int revision = document()->revision();
    QTextCursor block(document());
    ++userEditDepth;
    block.beginEditBlock();
    edit();
    // Mere caret moves leave the revision unchanged and skip the scan of the text.
    if (document()->revision() != revision)
        straightenDocument();
    // Closing the outermost block emits contentsChanged, so the depth drops only afterwards; the
    // explicit call then reports the finished text once.
    block.endEditBlock();
    --userEditDepth;
    contentsEdited();
}

void PlainPredicateTextEditor::straightenDocument()
{
    const QString shown = toPlainText();
    const QString target = straightenPredicateQuotes(shown);
    if (target == shown)
        return;
    // Each quote is replaced where it stands: one character for one, so the caret and the rest
    // of the text stay where they are.
    const int caret = textCursor().position();
    // A cursor of its own leaves the editor's cursor out of the selections made here. Indices
    // taken from the old text stay valid because the length does not change: a quote at 3 is
    // selected as 3 to 4 and replaced there.
    QTextCursor cursor(document());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == target.at(i))
            continue;
        cursor.setPosition(int(i));
        cursor.setPosition(int(i + 1), QTextCursor::KeepAnchor);
        cursor.insertText(QString(target.at(i)));
    }
    QTextCursor restored = textCursor();
    restored.setPosition(std::min(caret, int(target.size())));
    setTextCursor(restored);
}

void PlainPredicateTextEditor::contentsEdited()
{
    if (settingText || userEditDepth > 0)
        return;
    QString shown = toPlainText();
    viewport()->update();
    // contentsChanged also fires for changes that leave the characters alone, such as formatting;
    // those stop here.
    if (shown == handledText)
        return;
    handledText = shown;
    emit textEdited(handledText);
}

void PlainPredicateTextEditor::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (!isHintVisible())
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(ViewColors::color(NamedColor::placeholderText));
    const QRectF first
        = blockBoundingGeometry(document()->firstBlock()).translated(contentOffset());
    const qreal padding = document()->documentMargin();
    const QRectF area(first.left() + padding, first.top(),
        std::max<qreal>(0, viewport()->width() - first.left() - 2 * padding), viewport()->height());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hintText);
}
