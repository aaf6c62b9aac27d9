/*
 * Turns a read-only QTextEdit into a block of text without scroll bars that takes its height from
 * its wrapped lines. The layout asks heightForWidth() for that height, and changes of text, font
 * or width that may alter it are announced through updateGeometry().
 */
#include "views/style/SelectableWrapText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QTextDocument>

#include <cmath>

SelectableWrapText::SelectableWrapText(const QString &text, int maximumLines, QWidget *parent)
    : QTextEdit(parent)
    , maximumLines(maximumLines)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFocusPolicy(Qt::ClickFocus);
    // Without this margin the document's height is that of its lines alone, which the line cap in
    // heightForWidth() relies on.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette shades = palette();
    shades.setColor(QPalette::Base, Qt::transparent);
    setPalette(shades);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void SelectableWrapText::setText(const QString &text)
{
    // An empty document doesn't count as up to date, so the constructor's call goes through even
    // for an empty text.
    if (text == shownText && !document()->isEmpty())
        return;
    shownText = text;
    setPlainText(text);
    updateGeometry();
}

void SelectableWrapText::setTextColor(const QColor &color)
{
    QPalette shades = palette();
    shades.setColor(QPalette::Text, color);
    setPalette(shades);
}

int SelectableWrapText::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    QTextDocument *doc = document();
    const qreal previous = doc->textWidth();
    // The live document is laid out at a trial width, and its own width is put back afterwards.
    // The floor of 1 matters because a negative text width would turn wrapping off.
    doc->setTextWidth(std::max(1, width - margins.left() - margins.right()));
    qreal height = doc->documentLayout()->documentSize().height();
    doc->setTextWidth(previous);
    // With a line spacing of 16.5 and a cap of 3, the height stops at 49.5 and is returned as 50
    // plus the margins.
    if (maximumLines > 0)
        height = std::min(height, QFontMetricsF(font()).lineSpacing() * maximumLines);
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

QSize SelectableWrapText::sizeHint() const
{
    // The floor of 120 keeps a very narrow widget from asking for a tall column of broken words.
    const int width = std::max(this->width(), 120);
    return {width, heightForWidth(width)};
}

QSize SelectableWrapText::minimumSizeHint() const
{
    return {0, int(std::ceil(QFontMetricsF(font()).lineSpacing()))};
}

void SelectableWrapText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    const int height = heightForWidth(width());
    // Announcing only a changed height keeps a resize from setting off another layout pass each
    // time. The initial -1 makes the first resize count as a change.
    if (height != lastHeight) {
        lastHeight = height;
        updateGeometry();
    }
}

void SelectableWrapText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
