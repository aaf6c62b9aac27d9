#pragma once

#include "views/style/ViewColors.h"

#include <QColor>
#include <QPixmap>
#include <QStringView>

class QPainter;
class QRectF;

// How the glyph of a message type is drawn: the icon `iconName` of the icon table, fitted into a
// square of `drawSize`, centred in the glyph's frame of `size` by `size`.
struct LogLevelGlyph {
    const char *iconName = nullptr;
    double drawSize = 0;

    bool operator==(const LogLevelGlyph &other) const;
};

// Message types are compared exactly (letter case and the whole string): entries carry them as
// the platform writes them, so "error" or "" are not the error level.
LogLevelGlyph logLevelIcon(QStringView messageType, double size);
// An error is drawn yellow and only a fault red; every other type in the tertiary label colour.
QColor logLevelColor(QStringView messageType, Appearance appearance = Appearance::dark);

// Draws the glyph of `messageType` at `size`, tinted with its colour, centred in `frame`.
void paintLogLevelIcon(
    QPainter &painter, const QRectF &frame, QStringView messageType, double size);
// The same as a pixmap of `size` by `size` logical pixels.
QPixmap logLevelIconPixmap(QStringView messageType, double size, qreal devicePixelRatio);
