#include "views/grid/LogRow.h"

#include "views/style/Icons.h"
#include "views/style/LogLevelGlyph.h"
#include "views/style/ViewColors.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

using namespace LogRowMetrics;

constexpr QChar lineSeparator(0x2028);
constexpr QChar ellipsis(0x2026);
// Six lines never hold more: longer messages are laid out from their start only, so that a
// megabyte message costs what a short one does.
constexpr qsizetype layoutCharacterLimit = 4096;

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85)
        || c == QChar(0x2029) || c == lineSeparator;
}

// The message as the text layout reads it: every kind of line break (a CR LF pair as one) turned
// into the one separator it breaks at, and cut at the layout limit. Returns whether it was cut.
bool prepare(const QString &message, QString &text)
{
    const bool tooLong = message.size() > layoutCharacterLimit;
    const auto breaks = std::any_of(message.cbegin(),
        message.cbegin() + std::min(message.size(), layoutCharacterLimit), isLineBreak);
    if (!breaks && !tooLong) {
        text = message;
        return false;
    }
    text.clear();
    text.reserve(std::min(message.size(), layoutCharacterLimit));
    qsizetype i = 0;
    for (; i < message.size() && text.size() < layoutCharacterLimit; ++i) {
        const QChar c = message.at(i);
        if (c == u'\r' && i + 1 < message.size() && message.at(i + 1) == u'\n')
            ++i;
        text.append(isLineBreak(c) ? lineSeparator : c);
    }
    return i < message.size();
}

QTextOption wrapOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

bool isSimple(QChar c)
{
    return (c.unicode() >= 0x20 && c.unicode() < LogRowStyle::simpleLimit) || c == lineSeparator;
}

using Advances = std::array<float, LogRowStyle::simpleLimit>;

// The message broken into lines: where each kept line starts in the prepared text and how long
// it is (without its break and the spaces hanging at its end).
struct MessageLayout {
    int lineCount = 1;
    bool truncated = false;
    std::array<std::pair<qsizetype, qsizetype>, messageLineLimit> lines{};
};

qsizetype withoutHangingSpaces(QStringView text, qsizetype start, qsizetype end)
{
    while (end > start && text[end - 1] == u' ')
        --end;
    return end - start;
}

// Greedy wrapping over the advance table, as the text engine wraps at word boundaries: a line
// breaks after its last space that fits, or anywhere inside a word longer than the line; spaces
// may hang past the end.
MessageLayout wrapSimple(QStringView text, double width, const Advances &advances)
{
    MessageLayout layout;
    layout.lineCount = 0;
    const qsizetype length = text.size();
    qsizetype start = 0;
    while (layout.lineCount < messageLineLimit) {
        qsizetype next = start;
        qsizetype end = -1;
        qsizetype afterSpace = -1;
        bool hardBreak = false;
        double used = 0;
        while (next < length) {
            const QChar c = text[next];
            if (c == lineSeparator) {
                end = next++;
                hardBreak = true;
                break;
            }
            const double advance = advances[c.unicode()];
            if (c != u' ' && next > start && used + advance > width) {
                next = afterSpace > start ? afterSpace : next;
                end = next;
                break;
            }
            used += advance;
            ++next;
            if (c == u' ')
                afterSpace = next;
        }
        if (end < 0)
            end = next;
        layout.lines[std::size_t(layout.lineCount++)]
            = {start, withoutHangingSpaces(text, start, end)};
        start = next;
        if (start >= length && !hardBreak)
            break;
    }
    layout.truncated = start < length;
    return layout;
}

// The same through the text engine, for text the tables do not cover (other scripts, marks,
// tabs, control characters).
MessageLayout wrapComplex(const QString &text, double width, const QFont &font)
{
    static const QTextOption option = wrapOption();
    QTextLayout engine(text, font);
    engine.setTextOption(option);
    MessageLayout layout;
    layout.lineCount = 0;
    engine.beginLayout();
    qsizetype consumed = 0;
    while (layout.lineCount < messageLineLimit) {
        QTextLine line = engine.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(width, 1.0));
        qsizetype shown = line.textLength();
        if (shown > 0 && text.at(line.textStart() + shown - 1) == lineSeparator)
            --shown;
        layout.lines[std::size_t(layout.lineCount++)] = {line.textStart(),
            withoutHangingSpaces(text, line.textStart(), line.textStart() + shown)};
        consumed = line.textStart() + line.textLength();
    }
    engine.endLayout();
    layout.truncated = consumed < text.size();
    layout.lineCount = std::max(layout.lineCount, 1);
    return layout;
}

// Lays out `message` in `width`; `text` receives the prepared text the line ranges point into.
MessageLayout layOutMessage(
    const QString &message, double width, const LogRowStyle &style, QString &text)
{
    const bool cut = prepare(message, text);
    const bool simple = std::all_of(text.cbegin(), text.cend(), isSimple);
    MessageLayout layout = simple ? wrapSimple(text, width, style.messageAdvances)
                                  : wrapComplex(text, width, style.messageFont);
    layout.truncated = layout.truncated || cut;
    return layout;
}

double advanceOf(QStringView text, const Advances &advances, const QFontMetricsF &metrics)
{
    double sum = 0;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= LogRowStyle::simpleLimit)
            return metrics.horizontalAdvance(text.toString());
        sum += advances[c.unicode()];
    }
    return sum;
}

// The last kept line of a cut message, as drawn: its text with "…" in place of what follows.
QString truncatedLine(QStringView kept, const QFontMetricsF &metrics, double width)
{
    return metrics.elidedText(kept.toString() + ellipsis, Qt::ElideRight, width);
}

struct Marks {
    bool showSource = false;
    double sourceWidth = 0;
    double sourceIdeal = 0;
    double width = glyphFrameWidth;
};

Marks measureMarks(const LogCellRow &row, double contentWidth, const LogRowStyle &style)
{
    Marks marks;
    if (!style.settings.showLogFilepath || row.sourceLineText.isEmpty())
        return marks;
    marks.showSource = true;
    marks.sourceIdeal = advanceOf(row.sourceLineText, style.messageAdvances, style.messageMetrics);
    marks.sourceWidth = std::min(marks.sourceIdeal, sourceShare * contentWidth);
    marks.width = marks.sourceWidth + marksSpacing + glyphFrameWidth;
    return marks;
}

void placeMarks(LogRowGeometry &geometry, const Marks &marks, double x, double top, double height,
    const LogRowStyle &style)
{
    if (marks.showSource) {
        const double textHeight = style.messageMetrics.height();
        geometry.source = QRectF(x, top + (height - textHeight) / 2, marks.sourceWidth, textHeight);
        x += marks.sourceWidth + marksSpacing;
    }
    geometry.glyphFrame = QRectF(x, top, glyphFrameWidth, height);
}

double messageWidthFor(TimestampFormat format, double contentWidth, const Marks &marks)
{
    if (format != TimestampFormat::None)
        return contentWidth;
    return std::max(contentWidth - marks.width - messageGap, 0.0);
}

// The row's geometry; with `texts` also the shortened timestamp and source label, which only
// drawing needs.
LogRowGeometry layOutRow(const LogCellRow &row, TimestampFormat format, double width,
    const LogRowStyle &style, bool texts)
{
    LogRowGeometry geometry;
    const double contentWidth = std::max(width - 2 * horizontalPadding, 0.0);
    const double x = horizontalPadding;
    const Marks marks = measureMarks(row, contentWidth, style);
    const double messageWidth = messageWidthFor(format, contentWidth, marks);
    QString prepared;
    const MessageLayout message = layOutMessage(row.eventMessage, messageWidth, style, prepared);

    const double marksX = x + contentWidth - marks.width;
    const double sourceHeight = style.messageMetrics.height();
    const double clusterHeight = marks.showSource ? std::max(sourceHeight, glyphSize) : glyphSize;
    const double messageHeight = message.lineCount * style.messageMetrics.lineSpacing();
    geometry.messageLineCount = message.lineCount;
    geometry.messageTruncated = message.truncated;
    if (texts && marks.showSource) {
        geometry.sourceText = marks.sourceIdeal > marks.sourceWidth
            ? style.messageMetrics.elidedText(
                  row.sourceLineText, Qt::ElideMiddle, marks.sourceWidth)
            : row.sourceLineText;
    }

    double contentBottom = 0;
    if (format != TimestampFormat::None) {
        // One baseline (at 0 here) for the timestamp and the source label; without a label the
        // glyph stands on it.
        const QFontMetricsF &stamp = style.timestampMetrics;
        const double stampTop = -stamp.ascent();
        const double clusterTop = marks.showSource
            ? -style.messageMetrics.ascent() - (clusterHeight - sourceHeight) / 2
            : -glyphSize;
        const double lineTop = std::min(stampTop, clusterTop);
        const double lineBottom = std::max(stampTop + stamp.height(), clusterTop + clusterHeight);
        const double shift = verticalPadding - lineTop;

        const double room = std::max(contentWidth - marks.width - timestampGap, 0.0);
        const double ideal = advanceOf(row.timestampText, style.timestampAdvances, stamp);
        if (texts) {
            geometry.timestampText = ideal > room
                ? stamp.elidedText(row.timestampText, Qt::ElideRight, room)
                : row.timestampText;
        }
        geometry.timestamp = QRectF(x, stampTop + shift, std::min(ideal, room), stamp.height());
        placeMarks(geometry, marks, marksX, clusterTop + shift, clusterHeight, style);

        const double messageTop = lineBottom + shift + lineSpacing;
        geometry.message = QRectF(x, messageTop, contentWidth, messageHeight);
        contentBottom = messageTop + messageHeight;
    } else {
        geometry.message = QRectF(x, verticalPadding, messageWidth, messageHeight);
        placeMarks(geometry, marks, marksX, verticalPadding, clusterHeight, style);
        contentBottom = verticalPadding + std::max(messageHeight, clusterHeight);
    }
    geometry.rule
        = QRectF(horizontalPadding, contentBottom + verticalPadding, contentWidth, ruleHeight);
    geometry.height = contentBottom + verticalPadding + ruleHeight;
    return geometry;
}

// Rows are drawn without OpenType shaping where the script does not need it (Latin, Greek,
// Cyrillic and the like): the text engine then maps characters to glyphs directly, several
// times faster, and the drawn advances are the ones the wrapping tables hold. Scripts that need
// shaping are still shaped.
QFont unshapedWherePossible(QFont font)
{
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

void fillAdvances(Advances &advances, const QFontMetricsF &metrics)
{
    for (char16_t c = 0x20; c < LogRowStyle::simpleLimit; ++c)
        advances[c] = float(metrics.horizontalAdvance(QChar(c)));
}

} // namespace

LogRowStyle::LogRowStyle(const LogRowStyleSettings &settings, quint64 generation)
    : settings(settings)
    , generation(generation)
    , messageAppearance(LogCellTypographyAppearanceModifier::forStyle(
          settings.preset, LogTextStyle::Caption2, logTextSizeScale(settings.textSize)))
    , timestampAppearance(LogCellTypographyAppearanceModifier::forStyle(
          settings.preset, LogTextStyle::Caption, logTextSizeScale(settings.textSize)))
    , messageFont(unshapedWherePossible(messageAppearance.applied(
          LogCellTypography::metaFont(settings.preset, logTextSizeScale(settings.textSize)))))
    , timestampFont(unshapedWherePossible(timestampAppearance.applied(
          LogCellTypography::bodyFont(settings.preset, logTextSizeScale(settings.textSize)))))
    , messageMetrics(messageFont)
    , timestampMetrics(timestampFont)
    , primary(ViewColors::color(NamedColor::primary))
    , secondary(ViewColors::color(NamedColor::secondary))
    , tertiary(ViewColors::color(NamedColor::tertiary))
    , rule(ViewColors::color(NamedColor::separator, 0.55))
{
    fillAdvances(messageAdvances, messageMetrics);
    fillAdvances(timestampAdvances, timestampMetrics);
}

LogRowStyle::LevelGlyph LogRowStyle::levelGlyph(
    QStringView messageType, qreal devicePixelRatio) const
{
    if (glyphRatio != devicePixelRatio) {
        glyphs.clear();
        glyphRatio = devicePixelRatio;
    }
    const LogLevelGlyph icon = logLevelIcon(messageType, glyphSize);
    const QColor color = logLevelColor(messageType);
    // Icon names are the table's own strings, so the same glyph has the same pointer.
    for (const MadeGlyph &made : glyphs) {
        if (made.iconName == icon.iconName && made.color == color.rgba())
            return {made.pixmap, icon.drawSize};
    }
    glyphs.push_back({icon.iconName, color.rgba(),
        IconCache::shared().pixmap(QLatin1StringView(icon.iconName),
            QSizeF(icon.drawSize, icon.drawSize), devicePixelRatio, color)});
    return {glyphs.back().pixmap, icon.drawSize};
}

LogRowGeometry LogRow::measure(
    const LogCellRow &row, TimestampFormat format, double width, const LogRowStyle &style)
{
    return layOutRow(row, format, width, style, true);
}

double LogRow::height(
    const LogCellRow &row, TimestampFormat format, double width, const LogRowStyle &style)
{
    return layOutRow(row, format, width, style, false).height;
}

namespace {

// The lines as drawn: each kept line's text, the last one ending in "…" when text was cut.
QStringList drawnLines(
    const QString &text, const MessageLayout &layout, double width, const LogRowStyle &style)
{
    QStringList lines;
    for (int i = 0; i < layout.lineCount; ++i) {
        const auto [start, length] = layout.lines[std::size_t(i)];
        lines << text.mid(start, length);
    }
    if (layout.truncated && !lines.isEmpty())
        lines.back() = truncatedLine(lines.back(), style.messageMetrics, width);
    return lines;
}

} // namespace

LogRowMessageLines LogRow::messageLines(
    const QString &message, double width, const LogRowStyle &style)
{
    QString text;
    const MessageLayout layout = layOutMessage(message, width, style, text);
    return {drawnLines(text, layout, width, style), layout.truncated};
}

void LogRow::paint(QPainter &painter, QPointF origin, const LogCellRow &row,
    const LogRowGeometry &geometry, const LogRowStyle &style)
{
    // Rows are drawn by the hundred per frame: the painter is moved and moved back rather than
    // saved and restored, and the font and pen a row sets stay set.
    painter.translate(origin);

    if (geometry.timestamp) {
        painter.setFont(style.timestampFont);
        painter.setPen(style.secondary);
        painter.drawText(QPointF(geometry.timestamp->left(),
                             geometry.timestamp->top() + style.timestampMetrics.ascent()),
            geometry.timestampText);
    }

    if (!row.eventMessage.isEmpty()) {
        painter.setFont(style.messageFont);
        painter.setPen(style.primary);
        QString text;
        const double width = geometry.message.width();
        const MessageLayout layout = layOutMessage(row.eventMessage, width, style, text);
        const QStringList lines = drawnLines(text, layout, width, style);
        const double lineHeight = style.messageMetrics.lineSpacing();
        // Never more lines than the row was measured for, so a row stays inside its height.
        const qsizetype shown = std::min<qsizetype>(lines.size(), geometry.messageLineCount);
        for (qsizetype i = 0; i < shown; ++i) {
            if (lines.at(i).isEmpty())
                continue;
            painter.drawText(
                QPointF(geometry.message.left(),
                    geometry.message.top() + i * lineHeight + style.messageMetrics.ascent()),
                lines.at(i));
        }
    }

    if (geometry.source) {
        if (row.eventMessage.isEmpty())
            painter.setFont(style.messageFont);
        painter.setPen(style.tertiary);
        painter.drawText(QPointF(geometry.source->left(),
                             geometry.source->top() + style.messageMetrics.ascent()),
            geometry.sourceText);
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const LogRowStyle::LevelGlyph glyph = style.levelGlyph(row.messageType, ratio);
    if (!glyph.pixmap.isNull()) {
        QRectF square(0, 0, glyph.side, glyph.side);
        square.moveCenter(geometry.glyphFrame.center());
        painter.drawPixmap(square.topLeft(), glyph.pixmap);
    }
    painter.fillRect(geometry.rule, style.rule);
    painter.translate(-origin);
}
