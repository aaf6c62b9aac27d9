/*
 * Draws a frameless line edit whose look follows its own record of the focus rather than Qt's.
 * Focus events feed setFocused, which updates the padding, repaints the underline and tells the
 * owner. The record differs from Qt's focus while a popup holds it, so opening the context menu
 * neither removes the underline nor reports an end of editing.
 */
#include "views/editing/UnderlinedPlainTextField.h"

#include "views/style/ViewColors.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

UnderlinedPlainTextField::UnderlinedPlainTextField(
    const QFont &font, const QColor &foreground, Options options, QWidget *parent)
    : QLineEdit(parent)
    , opts(options)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(font);
    QPalette palette = ViewColors::darkPalette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    // Has to follow setPalette: setForeground changes only the text colour of the palette already
    // in place, and a later whole palette would overwrite it.
    setForeground(foreground);
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    setSizePolicy(QSizePolicy::Expanding,
        opts.navPillBottomAligned ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    if (opts.navPillBottomAligned)
        setFixedHeight(pillHeight);
    applyPadding();
}

void UnderlinedPlainTextField::setValue(const QString &value)
{
    if (text() != value)
        setText(value);
}

void UnderlinedPlainTextField::setForeground(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

int UnderlinedPlainTextField::bottomPadding(bool navPillBottomAligned, bool focused)
{
    if (!navPillBottomAligned)
        return 4;
    return focused ? 5 : 0;
}

QColor UnderlinedPlainTextField::underlineColor(bool focused)
{
    return focused ? ViewColors::color(NamedColor::separator, 0.55) : QColor(Qt::transparent);
}

void UnderlinedPlainTextField::applyPadding()
{
    setTextMargins(0, 0, 0, bottomPadding(opts.navPillBottomAligned, focused));
}

QSize UnderlinedPlainTextField::sizeHint() const
{
    // The text's line plus the padding; QLineEdit's own hint adds room for a frame.
    const QMargins margins = textMargins();
    // Outside the pill layout, a font 16 high gives 16 + 2 + 0 + 4 = 22. The pill's height ignores
    // the margins, so its padding can change with the focus without moving the layout around it.
    const int height = opts.navPillBottomAligned
        ? pillHeight
        : fontMetrics().height() + 2 + margins.top() + margins.bottom();
    return {QLineEdit::sizeHint().width(), height};
}

// A minimum width of 0 lets a layout squeeze the field below the width of its text.
QSize UnderlinedPlainTextField::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void UnderlinedPlainTextField::setFocused(bool value)
{
    // When the focus returns from a popup the record is still true, so the owner hears nothing of
    // the detour.
    if (focused == value)
        return;
    // Set before applyPadding, which reads it. The callback comes last and finds the field already
    // in its new state.
    focused = value;
    applyPadding();
    update();
    if (onFocusChange)
        onFocusChange(value);
}

void UnderlinedPlainTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    setFocused(true);
}

void UnderlinedPlainTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus for a moment; the field is still edited.
    if (event->reason() != Qt::PopupFocusReason)
        setFocused(false);
}

void UnderlinedPlainTextField::keyPressEvent(QKeyEvent *event)
{
    const bool ends = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter;
    if (ends && opts.blursOnEnterAndEscape) {
        // QLineEdit does not see the key on this path, so the signal is emitted here for Return
        // and Enter but not for Escape. It precedes clearFocus, so a receiver is told of the
        // submission before the focus callback reports the loss.
        if (event->key() != Qt::Key_Escape)
            emit returnPressed();
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void UnderlinedPlainTextField::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    // A spontaneous show comes from the window system, such as a restored window, and must not
    // pull the focus here. The timer is dropped if the field is destroyed first, and a field
    // hidden again in the meantime is left alone.
    if (opts.focusOnAppear && !event->spontaneous()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                setFocus(Qt::OtherFocusReason);
        });
    }
}

void UnderlinedPlainTextField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!focused)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), underlineColor(true));
}
