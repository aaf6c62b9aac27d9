/*
 * Keeps an optional lane and draws from it alone: setLane stores a changed lane and asks for a
 * repaint, and the paint pass fills the whole widget, then lays the header band, the dot and the
 * shortened title over it in that order. Without a lane it stops after the fill.
 */
#include "views/grid/LaneColumnPlaceholder.h"

#include "model/LaneColorTokens.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Header: 10 leading, then 8 of padding, a dot of 8, 8 of spacing and the title.
constexpr double headerLeading = 10 + 8;
constexpr double dotSize = 8;
constexpr double dotSpacing = 8;
constexpr double headerTrailing = 8;

} // namespace

LaneColumnPlaceholder::LaneColumnPlaceholder(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LaneColumnPlaceholder::setLane(const std::optional<Lane> &lane)
{
    if (shown == lane)
        return;
    shown = lane;
    update();
}

void LaneColumnPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    // The fill comes before the early return because WA_OpaquePaintEvent leaves the whole area to
    // this method, lane or no lane.
    painter.fillRect(bounds, ViewColors::color(NamedColor::textBackground));
    if (!shown)
        return;
    const LaneColorTokens &tokens
        = LaneColorTokens::forLaneColor(shown->colorHex, LaneColorScheme::Dark);
    const QRectF header(0, 0, bounds.width(), headerHeight);
    painter.fillRect(header, tokens.background);

    painter.setRenderHint(QPainter::Antialiasing);
    const double centreY = header.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens.accent);
    painter.drawEllipse(QRectF(headerLeading, centreY - dotSize / 2, dotSize, dotSize));

    const QFont font = TextStyles::font(TextStyle::caption, FontWeight::semibold);
    painter.setFont(font);
    painter.setPen(tokens.foreground);
    // The title starts at 18 + 8 + 8 = 34. A 300-wide column leaves it 300 - 34 - 8 = 258; below
    // 42 the lower bound of zero keeps the width from going negative.
    const double titleX = headerLeading + dotSize + dotSpacing;
    const double titleWidth = std::max(0.0, bounds.width() - titleX - headerTrailing);
    const QFontMetricsF metrics(font);
    const QString title = metrics.elidedText(shown->title.toUpper(), Qt::ElideRight, titleWidth);
    painter.drawText(QRectF(titleX, header.top(), titleWidth, header.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}
