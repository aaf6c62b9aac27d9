/*
 * Keeps Qt from interpreting a text, by doubling the marks it looks for, converting the text to
 * HTML, or switching a label to plain text.
 */
#include "views/style/PlainText.h"

#include <QLabel>
#include <QTextDocument>

QString PlainText::mnemonicEscaped(const QString &text)
{
    QString result = text;
    // replace() edits in place, hence the copy. "A & B" becomes "A && B".
    return result.replace(u'&', QLatin1String("&&"));
}

QString PlainText::windowTitleEscaped(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

QString PlainText::toolTipEscaped(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void PlainText::makePlain(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    // Only the two link flags are cleared, so a label whose text can be selected stays selectable.
    label->setTextInteractionFlags(label->textInteractionFlags() & ~Qt::LinksAccessibleByMouse
        & ~Qt::LinksAccessibleByKeyboard);
}

QLabel *PlainText::makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The format is set before the text, so the label never examines the text for markup.
    makePlain(label);
    label->setText(text);
    return label;
}

QLabel *PlainText::makeLabel(
    const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *label = makeLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}
