#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

// Texts that come from log entries, window names, paths and messages are shown as they are:
// Qt reads "&" in button and menu labels as a mnemonic, "[*]" in a window title as the
// modified mark, and a label or tooltip that looks like HTML as rich text (which can load
// images and follow links). These helpers turn such a text into what shows it verbatim.
namespace PlainText {

// For QAbstractButton::setText, QAction::setText, QMenu::setTitle: "&" doubled.
QString mnemonicEscaped(const QString &text);

// For QWidget::setWindowTitle: every "[*]" doubled, so none becomes the modified mark.
QString windowTitleEscaped(const QString &text);

// For setToolTip: a text Qt would take for rich text is converted to HTML that shows it as is
// (white space kept); any other text is returned unchanged.
QString toolTipEscaped(const QString &text);

// A label that never reads its text as markup, opens no links and shows no images.
QLabel *makeLabel(const QString &text, QWidget *parent = nullptr);
// The same, set in `font` and drawn in `color`.
QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// The same settings on an existing label.
void makePlain(QLabel *label);

} // namespace PlainText
