#pragma once

#include "model/LogCellRow.h"
#include "model/LogCellTypography.h"
#include "model/TimestampFormat.h"
#include "storage/SettingsTypes.h"
#include "views/grid/LogCellTypographyAppearanceModifier.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// One log entry in a lane's list, drawn by plain functions over a shared style: a list holds
// thousands of rows and lays out only those it shows.
//
// Layout (logical pixels), inside a row `width` wide; the content is the row less 10 on both
// sides and 6 above and below, closed by a 1-pixel rule 10 short of both sides:
// - with a timestamp: the timestamp line (the timestamp, then the marks at the trailing edge,
//   on one baseline), then 3 lower the message over the full content width;
// - without one: the message and, 8 to its right, the marks, both from the content's top.
// The message wraps at word boundaries (anywhere inside a longer word) and keeps at most six
// lines, the sixth ending in "…" when text is cut; an empty message still takes one line.
// The marks: the entry's source label when the setting shows it, 4 before the level glyph,
// which sits centred in a frame 14 wide.
//
// Width rule of the marks: the glyph frame always takes its 14. The source label takes its
// natural width, but never more than 45 % of the content width (then it is shortened in the
// middle); an empty label takes nothing and no spacing. The timestamp takes what is left after
// the marks and a gap of 4, and is shortened at its end when that is too little; without a
// timestamp the message wraps in what is left after the marks and a gap of 8.
namespace LogRowMetrics {
inline constexpr double horizontalPadding = 10;
inline constexpr double verticalPadding = 6;
inline constexpr double lineSpacing = 3;
inline constexpr double messageGap = 8;
inline constexpr double timestampGap = 4;
inline constexpr double marksSpacing = 4;
inline constexpr double glyphFrameWidth = 14;
inline constexpr double glyphSize = 12;
inline constexpr double ruleHeight = 1;
inline constexpr int messageLineLimit = 6;
inline constexpr double sourceShare = 0.45;
} // namespace LogRowMetrics

// What a row's look is built from; a new style is made only when one of these changes.
struct LogRowStyleSettings {
    qint64 typographyRevision = 0;
    LogTextSize textSize = LogTextSize::medium;
    LogCellTypographyPreset preset = LogCellTypographyPreset::SystemMonospaced;
    bool showLogFilepath = true;

    bool operator==(const LogRowStyleSettings &) const = default;
};

// The fonts, metrics and colours of every row, made once per settings change and shared by all
// lists of the process; nothing in it is read from the settings at drawing time.
class LogRowStyle {
public:
    LogRowStyle(const LogRowStyleSettings &settings, quint64 generation);

    const LogRowStyleSettings settings;
    // Different for every style made, so that heights measured under another style are known
    // to be stale.
    const quint64 generation;

    const LogCellTypographyAppearanceModifier messageAppearance;
    const LogCellTypographyAppearanceModifier timestampAppearance;
    // The message and source label font, and the timestamp font, with their appearance.
    const QFont messageFont;
    const QFont timestampFont;
    const QFontMetricsF messageMetrics;
    const QFontMetricsF timestampMetrics;

    const QColor primary;
    const QColor secondary;
    const QColor tertiary;
    const QColor rule;

    // The advance of each character below U+0300 in the message and timestamp fonts: plain
    // Latin text is wrapped and measured from these without the text engine, which is many
    // times slower. Other text goes through the engine.
    static constexpr char16_t simpleLimit = 0x300;
    std::array<float, simpleLimit> messageAdvances{};
    std::array<float, simpleLimit> timestampAdvances{};

    // The level glyph of `messageType` as drawn at `devicePixelRatio`, and the side of the square
    // it is centred in. The few glyphs there are are kept here, so that a row does not look its
    // glyph up in the icon cache.
    struct LevelGlyph {
        const QPixmap &pixmap;
        double side;
    };
    LevelGlyph levelGlyph(QStringView messageType, qreal devicePixelRatio) const;

private:
    struct MadeGlyph {
        const char *iconName;
        QRgb color;
        QPixmap pixmap;
    };
    mutable std::vector<MadeGlyph> glyphs;
    mutable qreal glyphRatio = 0;
};

using LogRowStylePtr = std::shared_ptr<const LogRowStyle>;

// Where the pieces of one row go, relative to the row's top left.
struct LogRowGeometry {
    double height = 0;
    std::optional<QRectF> timestamp;
    // The timestamp as drawn: shortened at its end when it had too little room.
    QString timestampText;
    QRectF message;
    int messageLineCount = 0;
    bool messageTruncated = false;
    std::optional<QRectF> source;
    // The source label as drawn: shortened in the middle when it was too wide.
    QString sourceText;
    // The glyph's 14-wide frame; the glyph sits centred in it.
    QRectF glyphFrame;
    QRectF rule;
};

// The lines of a laid-out message as they are drawn, for checking the layout.
struct LogRowMessageLines {
    QStringList lines;
    bool truncated = false;
};

namespace LogRow {

LogRowGeometry measure(
    const LogCellRow &row, TimestampFormat format, double width, const LogRowStyle &style);

// Just the height, for lists that place rows without drawing them.
double height(
    const LogCellRow &row, TimestampFormat format, double width, const LogRowStyle &style);

// The message as wrapped into a width (line separators of any kind break lines).
LogRowMessageLines messageLines(const QString &message, double width, const LogRowStyle &style);

// Draws the row with its top left at `origin`; `geometry` is what measure gave for this row. The
// painter is left with the row's font and pen.
void paint(QPainter &painter, QPointF origin, const LogCellRow &row, const LogRowGeometry &geometry,
    const LogRowStyle &style);

} // namespace LogRow
