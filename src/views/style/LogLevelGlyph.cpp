/*
 * Maps a log entry's message type to an icon, a size and a colour, and draws the result. The
 * painting function combines the two lookups, and the pixmap function runs that same painting on a
 * transparent pixmap, so both outputs match. A type that no lookup recognises still gets an icon
 * and a colour.
 */
#include "views/style/LogLevelGlyph.h"

#include "views/style/Icons.h"

#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstring>

bool LogLevelGlyph::operator==(const LogLevelGlyph &other) const
{
    // strcmp() must not be given a null pointer, so a null name is compared by pointer and equals
    // only another null. Other names are compared by their characters, since equal literals may
    // have different addresses.
    const bool sameName = (iconName == nullptr || other.iconName == nullptr)
        ? iconName == other.iconName
        : std::strcmp(iconName, other.iconName) == 0;
    return sameName && drawSize == other.drawSize;
}

LogLevelGlyph logLevelIcon(QStringView messageType, double size)
{
    if (messageType == u"Error" || messageType == u"Warning")
        return {"warning-fill", size};
    if (messageType == u"Fault")
        return {"fire-simple-fill", size};
    if (messageType == u"Debug")
        return {"wrench-fill", size};
    // The two symbols are set like text two points under the glyph size, never under 8.
    const double symbolSize = std::max(size - 2, 8.0);
    // Size 14 gives a symbol of 12; size 9 gives 8 rather than 7.
    if (messageType == u"Info")
        return {"info.circle.fill", symbolSize};
    return {"text.alignleft", symbolSize};
}

QColor logLevelColor(QStringView messageType, Appearance appearance)
{
    if (messageType == u"Error" || messageType == u"Warning")
        return ViewColors::color(NamedColor::yellow, appearance);
    if (messageType == u"Fault")
        return ViewColors::color(NamedColor::red, appearance);
    return ViewColors::color(NamedColor::tertiary, appearance);
}

void paintLogLevelIcon(QPainter &painter, const QRectF &frame, QStringView messageType, double size)
{
    const LogLevelGlyph glyph = logLevelIcon(messageType, size);
    QRectF square(0, 0, glyph.drawSize, glyph.drawSize);
    square.moveCenter(frame.center());
    IconCache::shared().paint(
        painter, square, QLatin1StringView(glyph.iconName), logLevelColor(messageType));
}

QPixmap logLevelIconPixmap(QStringView messageType, double size, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // A fraction of a pixel rounds up, so 10 at a ratio of 1.25 takes 13 pixels. The small
    // subtraction stops floating-point noise from adding one: 15.0000000001 gives 15, not 16.
    const int pixels = int(std::ceil(size * ratio - 1e-6));
    QPixmap pixmap(pixels, pixels);
    // With the ratio set before the painter opens, the painter works in logical units and the
    // frame below is `size` wide at every density.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintLogLevelIcon(painter, QRectF(0, 0, size, size), messageType, size);
    return pixmap;
}
