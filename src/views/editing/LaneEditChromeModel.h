#pragma once

#include "model/LaneColor.h"
#include "model/LogLevel.h"
#include "model/TimestampFormat.h"

#include <QColor>
#include <QList>
#include <QString>

// The decisions of the lane editor's controls, apart from their widgets.
namespace LaneEditChrome {

// "Blue" for blue: the raw name with the first letter of each word capitalised.
QString presetDisplayName(LaneColorPreset preset);
// "None", "Time", "Date & Time".
QString timestampFormatDisplayName(TimestampFormat format);

// What the colour popover shows for one preset while the lane's colour is `colorHex`.
struct PresetSwatch {
    LaneColorPreset preset = LaneColorPreset::Blue;
    QString name;
    // What picking the swatch stores: the preset's lane colour (its override, or step 9).
    QString laneHex;
    // The preset nearest to the lane's colour; exactly one swatch is current.
    bool isCurrent = false;
};
// One swatch per preset, in the presets' declaration order.
QList<PresetSwatch> presetSwatches(const QString &colorHex);

// The lane colour swatch shows the stored colour exactly, while its name is the nearest preset's.
QColor colorSwatchFill(const QString &colorHex);
// "Lane color, Blue".
QString colorFieldAccessibleName(const QString &colorHex);

// The level list after a press on `level`: every occurrence removed when it holds the level,
// else the level appended, so the list keeps the order in which levels were switched on.
QList<LogLevel> toggledLogLevels(const QList<LogLevel> &levels, LogLevel level);

// The level grid's columns and spacing: compact, one row of six columns holding the five
// cells; regular, three columns (two rows).
struct LevelGridShape {
    int columns = 0;
    int spacing = 0;
    double iconSize = 0;
};
LevelGridShape levelGridShape(bool compact);

// The message type the level glyphs of the log rows use for a level ("Error" for error).
QString levelMessageType(LogLevel level);

// The one look of the selectable cells (timestamp formats, log levels).
struct SelectableCellLook {
    QColor fill;
    QColor stroke;
    double strokeWidth = 0;
};
SelectableCellLook selectableCellLook(bool selected);

// The outline of an inset field: brighter and thicker while the field is active.
struct InsetOutline {
    QColor stroke;
    double width = 0;
};
InsetOutline insetFieldOutline(bool active);

} // namespace LaneEditChrome
