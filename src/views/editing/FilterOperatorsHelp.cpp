/*
 * Draws the short legend of the filter operators, with words that the fields show as chips drawn
 * as chips here too. The list widget builds its lines once, in its constructor, from a fixed
 * table; a flag in each table row chooses between a chip and a plain label for the token.
 */
#include "views/editing/FilterOperatorsHelp.h"

#include "views/style/ViewColors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

FilterOperatorChip::FilterOperatorChip(const QString &label, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(label);
    // The margins keep the chip's padding inside the label's size hint, so the filled shape can
    // simply cover the whole widget.
    setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    setAlignment(Qt::AlignCenter);
}

void FilterOperatorChip::paintEvent(QPaintEvent *event)
{
    {
        // The fill comes first so that the text lands on top, and the inner scope ends this
        // painter before QLabel opens its own on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath chip;
        chip.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(chip, ViewColors::color(NamedColor::accent, fillOpacity));
    }
    QLabel::paintEvent(event);
}

const QList<FilterSpecialOperatorsList::Row> &FilterSpecialOperatorsList::rows()
{
    static const QList<Row> list{
        {QStringLiteral("or"), true, QStringLiteral("or operation")},
        {QStringLiteral("and"), true, QStringLiteral("and operation")},
        {QStringLiteral("\" \""), false, QStringLiteral("quote literal strings")},
        {QStringLiteral("\\"), true, QStringLiteral("escape \" and \\ within quotes")},
    };
    return list;
}

FilterSpecialOperatorsList::FilterSpecialOperatorsList(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const Row &row : rows()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *bullet = new QLabel(QStringLiteral("•"), this);
        bullet->setFixedWidth(10);
        line->addWidget(bullet);
        QLabel *token
            = row.asChip ? new FilterOperatorChip(row.token, this) : new QLabel(row.token, this);
        // Without this, QLabel would guess whether the text is rich text.
        token->setTextFormat(Qt::PlainText);
        line->addWidget(token);
        auto *description = new QLabel(row.description, this);
        description->setTextFormat(Qt::PlainText);
        line->addWidget(description);
        line->addStretch(1);
        column->addLayout(line);
    }
}
