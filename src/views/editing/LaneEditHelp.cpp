#include "views/editing/LaneEditHelp.h"

#include "views/editing/LaneEditPopover.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

LaneEditHelpFieldLabel::LaneEditHelpFieldLabel(
    const QString &title, const QString &help, QWidget *parent)
    : QAbstractButton(parent)
    , color(ViewColors::color(NamedColor::tertiary))
{
    // The caption explains its field; it takes no keyboard focus of its own.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(TextStyles::systemFont(10));
    setTitle(title);
    setHelp(help);
}

void LaneEditHelpFieldLabel::setTitle(const QString &title)
{
    if (title == text())
        return;
    // The title is shown as given: setText would read "&" as a mnemonic, but this button
    // paints its own text.
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void LaneEditHelpFieldLabel::setHelp(const QString &help)
{
    helpText = help;
    setAccessibleDescription(help);
}

void LaneEditHelpFieldLabel::setCaptionFont(const QFont &captionFont)
{
    setFont(captionFont);
    updateGeometry();
    update();
}

void LaneEditHelpFieldLabel::setTextColor(const QColor &textColor)
{
    color = textColor;
    update();
}

QSize LaneEditHelpFieldLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

void LaneEditHelpFieldLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(color);
    painter.setFont(font());
    // Cut at the end only when a layout gives less than the whole title.
    const QFontMetricsF metrics(font());
    const QString shown = metrics.horizontalAdvance(text()) <= width()
        ? text()
        : metrics.elidedText(text(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void LaneEditHelpFieldLabel::mousePressEvent(QMouseEvent *event)
{
    // The press itself asks for the help, and goes no further.
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit helpRequested();
}

void LaneEditHelpFieldLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

LaneEditHelpPopoverBody::LaneEditHelpPopoverBody(const QString &help, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    doc.setDocumentMargin(0);
    doc.setDefaultFont(TextStyles::font(TextStyle::caption));
    doc.setTextWidth(textWidth);
    setHelp(help);
}

void LaneEditHelpPopoverBody::setHelp(const QString &help)
{
    helpText = help;
    doc.clear();
    QTextCursor cursor(&doc);
    QTextBlockFormat block;
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(ViewColors::color(NamedColor::primary));
    // insertText takes the text as it is: "<b>" stays three characters. Line breaks start new
    // blocks, which take the block format of the one before.
    cursor.insertText(help, chars);
    setAccessibleName(help);
    updateGeometry();
    update();
}

QSize LaneEditHelpPopoverBody::sizeHint() const
{
    return {textWidth + 2 * padding, int(std::ceil(doc.size().height())) + 2 * padding};
}

void LaneEditHelpPopoverBody::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.translate(padding, padding);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, ViewColors::color(NamedColor::primary));
    doc.documentLayout()->draw(&painter, context);
}

LaneEditPopover *makeHelpPopover(const QString &help, QWidget *anchor)
{
    return new LaneEditPopover(
        new LaneEditHelpPopoverBody(help), anchor, LaneEditPopover::Edge::top);
}
