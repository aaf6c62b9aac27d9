/*
 * Provides the small building blocks of the lane editor: captioned fields, a colour picker,
 * section headers and selectable cells. They share one pattern: a setter stores the value and
 * updates the display, while a press by the user stores the value first and then emits a signal,
 * so listeners already see the new state. The section header is the exception, as it only asks its
 * owner to toggle. Shapes and colours are painted by hand, with outlines kept inside the widget's
 * edge, and popovers open from a label or swatch.
 */
#include "views/editing/LaneEditChrome.h"

#include "views/editing/LaneEditHelp.h"
#include "views/editing/LaneEditPopover.h"
#include "views/editing/UnderlinedPlainTextField.h"
#include "views/style/Icons.h"
#include "views/style/LogLevelGlyph.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace LaneEditChrome {

namespace {

QLabel *makeCaption(const QString &text, QWidget *parent)
{
    return PlainText::makeLabel(text, TextStyles::font(TextStyle::caption2),
        ViewColors::color(NamedColor::tertiary), parent);
}

// A stroke drawn inside the shape's edge: the path inset by half the pen width.
void strokeInside(
    QPainter &painter, const QRectF &rect, double radius, const QColor &color, double width)
{
    // A pen is centred on its path, so an outline on the edge itself would lose its outer half.
    // With width 2 and radius 6 the path moves in by 1 and its radius becomes 5, and the stroke
    // covers the outermost 2 pixels.
    const double inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(
        rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
}

// An icon-only flat button: the chevron of a section header.
class IconButton final : public QAbstractButton {
public:
    IconButton(double size, QWidget *parent)
        : QAbstractButton(parent)
        , edge(size)
    {
        setCursor(Qt::ArrowCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setIconName(const QString &name)
    {
        iconName = name;
        update();
    }
    QString icon() const { return iconName; }
    // Rounds up and leaves a pixel on each side: an edge of 10.5 gives 13.
    QSize sizeHint() const override { return {int(std::ceil(edge)) + 2, int(std::ceil(edge)) + 2}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QRectF square(0, 0, edge, edge);
        // Centring keeps the icon in place when the button is larger than its hint.
        square.moveCenter(QRectF(rect()).center());
        IconCache::shared().paint(
            painter, square, iconName, ViewColors::color(NamedColor::secondary));
    }

private:
    double edge;
    QString iconName;
};

} // namespace

TitleField::TitleField(QWidget *parent)
    : QWidget(parent)
    , edit(new UnderlinedPlainTextField(TextStyles::font(TextStyle::body),
          ViewColors::color(NamedColor::primary), {false, true, false}, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(makeCaption(QStringLiteral("Title"), this));
    layout->addWidget(edit);
    // QLineEdit sends textEdited for changes made by the user, not for those made through its
    // setText.
    connect(edit, &QLineEdit::textEdited, this, &TitleField::textEdited);
}

void TitleField::setText(const QString &text)
{
    edit->setValue(text);
}

ColorSwatch::ColorSwatch(int diameter, QWidget *parent)
    : QAbstractButton(parent)
    , diameter(diameter)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached with Tab, but a click does not take the focus from the field being edited.
    setFocusPolicy(Qt::TabFocus);
}

void ColorSwatch::setFill(const QColor &fill)
{
    color = fill;
    update();
}

// Painting reads the stored flag rather than the button's checked state, so the toggle Qt performs
// on a click does not alter the look by itself. Checkability is switched on first because
// setChecked is ignored on a button that is not checkable; a swatch for which this is not called
// stays a plain button.
void ColorSwatch::setCurrent(bool value)
{
    current = value;
    // The current preset reads as selected.
    setCheckable(true);
    setChecked(value);
    update();
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(circle);
    if (current) {
        // A bold white check with a faint black shadow, readable on light and dark presets.
        const double check = TextStyles::spec(TextStyle::caption).size;
        QRectF mark(0, 0, check, check);
        mark.moveCenter(circle.center());
        // The shadow is the same mark half a pixel lower, painted first so that the white one
        // covers it.
        IconCache::shared().paint(
            painter, mark.translated(0, 0.5), u"checkmark", QColor::fromRgbF(0, 0, 0, 0.33f));
        IconCache::shared().paint(painter, mark, u"checkmark", Qt::white);
    }
    // The ring is drawn last, over the edge of the fill. For the current swatch it is 2 wide and
    // inset by 1, otherwise 1 wide and inset by 0.5, so the outer diameter stays the same.
    const double width = current ? 2 : 1;
    const QColor ring = current ? ViewColors::color(NamedColor::primary, 0.35)
                                : ViewColors::color(NamedColor::separator, 0.55);
    const double inset = width / 2;
    painter.setPen(QPen(ring, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
}

ColorField::ColorField(QWidget *parent)
    : QWidget(parent)
    , swatchButton(new ColorSwatch(swatchSize, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(makeCaption(QStringLiteral("Color"), this));
    layout->addWidget(swatchButton, 0, Qt::AlignLeft);
    connect(swatchButton, &QAbstractButton::clicked, this, &ColorField::openPresetPopover);
    // Starts on the blue preset, so the swatch has a fill and an accessible name before the owner
    // sets a value. No preset buttons exist yet, and refreshing them does nothing.
    setColorHex(laneColorHex(LaneColorPreset::Blue));
}

// Emits nothing, so an owner can pass its model's value in without getting it back as an edit;
// selectPreset is what reports a choice.
void ColorField::setColorHex(const QString &value)
{
    hex = value;
    swatchButton->setFill(colorSwatchFill(value));
    swatchButton->setAccessibleName(colorFieldAccessibleName(value));
    refreshPresets();
}

bool ColorField::showsPresetPopover() const
{
    return popover && popover->isVisible();
}

void ColorField::openPresetPopover()
{
    // The grid is built on the first opening and kept, as choosing a preset only hides the
    // popover. Later openings show the right mark because setColorHex refreshes the buttons even
    // while they are hidden.
    if (!popover) {
        auto *grid = new QWidget;
        auto *layout = new QGridLayout(grid);
        layout->setContentsMargins(presetPadding, presetPadding, presetPadding, presetPadding);
        layout->setHorizontalSpacing(presetSpacing);
        layout->setVerticalSpacing(presetSpacing);
        const QList<PresetSwatch> swatches = presetSwatches(hex);
        for (qsizetype i = 0; i < swatches.size(); ++i) {
            auto *button = new ColorSwatch(presetSize, grid);
            // Copied out of the list because the handler outlives this local list.
            const LaneColorPreset preset = swatches[i].preset;
            connect(
                button, &QAbstractButton::clicked, this, [this, preset] { selectPreset(preset); });
            // Fills row by row: in a grid of 4 columns, index 5 would land in row 1, column 1.
            layout->addWidget(button, int(i / presetColumns), int(i % presetColumns));
            presets.append(button);
        }
        popover = new LaneEditPopover(grid, swatchButton, LaneEditPopover::Edge::bottom);
        // The buttons have been given no colour, name or mark so far; this sets them.
        refreshPresets();
    }
    popover->open();
}

// Buttons and swatches are paired by index, so presetSwatches must return the presets in the same
// order for every colour. The second bound guards against a list shorter than the buttons.
void ColorField::refreshPresets()
{
    const QList<PresetSwatch> swatches = presetSwatches(hex);
    for (qsizetype i = 0; i < presets.size() && i < swatches.size(); ++i) {
        ColorSwatch *button = presets[i];
        button->setFill(colorFromHex(swatches[i].laneHex));
        button->setCurrent(swatches[i].isCurrent);
        button->setAccessibleName(swatches[i].name);
    }
}

void ColorField::selectPreset(LaneColorPreset preset)
{
    setColorHex(laneColorHex(preset));
    // Sent after the swatch and presets are updated, and also when the current preset is chosen
    // again.
    emit colorHexEdited(hex);
    if (popover)
        popover->hide();
}

IconSectionTitle::IconSectionTitle(
    const QString &icon, const QString &title, const std::optional<QString> &help, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *image = new QLabel(this);
    const qreal ratio = devicePixelRatioF();
    // Rendered once, at the pixel ratio and colour in force now; nothing here renders it again if
    // either changes later.
    image->setPixmap(IconCache::shared().pixmap(
        icon, QSizeF(iconSize, iconSize), ratio, ViewColors::color(NamedColor::secondary)));
    image->setFixedSize(iconSize, iconSize);
    layout->addWidget(image, 0, Qt::AlignVCenter);
    // Tests only whether help was given: an empty string still makes the clickable label and its
    // popover. Either that label or the plain title is created, not both.
    if (help) {
        label = new LaneEditHelpFieldLabel(title, *help, this);
        label->setCaptionFont(TextStyles::systemFont(13));
        label->setTextColor(ViewColors::color(NamedColor::primary));
        layout->addWidget(label, 0, Qt::AlignVCenter);
        popover = makeHelpPopover(*help, this);
        connect(label, &LaneEditHelpFieldLabel::helpRequested, popover, &LaneEditPopover::open);
    } else {
        plainTitle = PlainText::makeLabel(
            title, TextStyles::font(TextStyle::body), ViewColors::color(NamedColor::primary), this);
        layout->addWidget(plainTitle, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    // The icon carries no text of its own, so the title names the whole widget.
    setAccessibleName(title);
}

bool IconSectionTitle::showsHelpPopover() const
{
    // Without help there is no popover, and the answer is false.
    return popover && popover->isVisible();
}

CollapsibleFieldSectionHeader::CollapsibleFieldSectionHeader(
    const QString &title, const QString &expandLabel, const QString &collapseLabel, QWidget *parent)
    : QWidget(parent)
    , expandLabel(expandLabel)
    , collapseLabel(collapseLabel)
    , chevronButton(new IconButton(TextStyles::spec(TextStyle::caption2).size, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(makeCaption(title, this));
    layout->addWidget(chevronButton);
    layout->addStretch(1);
    // A press only passes the request on. The chevron does not turn until the owner calls
    // setExpanded, so it cannot disagree with what the section shows.
    connect(chevronButton, &QAbstractButton::clicked, this,
        &CollapsibleFieldSectionHeader::toggleRequested);
    refresh();
}

void CollapsibleFieldSectionHeader::setExpanded(bool value)
{
    expanded = value;
    refresh();
}

void CollapsibleFieldSectionHeader::refresh()
{
    // The cast relies on the constructor having put an IconButton here. The class has no Q_OBJECT,
    // so qobject_cast is not available for it.
    auto *button = static_cast<IconButton *>(chevronButton);
    button->setIconName(
        expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    // Names what a press will do, not the present state: an expanded section offers to collapse.
    button->setAccessibleName(expanded ? collapseLabel : expandLabel);
}

// Puts a label and the given content widget in one outlined box. The content becomes this frame's
// child and is deleted with it, so the caller must not delete it separately or place it elsewhere
// afterwards.
InsetField::InsetField(const QString &label, const std::optional<QString> &labelHelp,
    QWidget *content, QWidget *parent)
    : QFrame(parent)
    , body(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(3);
    if (labelHelp) {
        help = new LaneEditHelpFieldLabel(label, *labelHelp, this);
        help->setCaptionFont(TextStyles::systemFont(11 - 1));
        help->setTextColor(ViewColors::color(NamedColor::tertiary));
        auto *header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(0);
        header->addWidget(help);
        header->addStretch(1);
        layout->addLayout(header);
        popover = makeHelpPopover(*labelHelp, this);
        // The popover belongs to the frame, so the connection and both its ends go away together.
        connect(help, &LaneEditHelpFieldLabel::helpRequested, popover, &LaneEditPopover::open);
    } else {
        caption = makeCaption(label, this);
        layout->addWidget(caption);
    }
    content->setParent(this);
    layout->addWidget(content);
    // Drawn above the caption, as a field's own popups and chips may reach over it.
    content->raise();
}

void InsetField::setActive(bool value)
{
    if (active == value)
        return;
    active = value;
    // A repaint is enough: the outline may change its width, but it is drawn inside the edge and
    // the layout margins are fixed, so the content does not move.
    update();
}

bool InsetField::showsLabelHelpPopover() const
{
    return popover && popover->isVisible();
}

void InsetField::paintEvent(QPaintEvent *)
{
    // QFrame's own painting is not called, so a frame shape or line width set on this widget has
    // no visible effect.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const InsetOutline outline = insetFieldOutline(active);
    strokeInside(painter, QRectF(rect()), 6, outline.stroke, outline.width);
}

ToggleCell::ToggleCell(Content content, QWidget *parent)
    : QAbstractButton(parent)
    , content(std::move(content))
{
    setCheckable(false);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The size hint and the painting both measure with this font, so they agree on the height of
    // the title.
    setFont(TextStyles::font(TextStyle::caption2));
}

void ToggleCell::setSelected(bool value)
{
    selected = value;
    // The selected trait: a checkable button that is checked. Presses never toggle it
    // themselves; the owner decides what a press selects.
    setCheckable(true);
    setChecked(value);
    update();
}

QSize ToggleCell::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    int height = 0;
    if (!content.messageType.isEmpty()) {
        width = int(std::ceil(content.iconSize));
        height = int(std::ceil(content.iconSize));
    }
    if (content.showsTitle) {
        width = std::max(width, metrics.horizontalAdvance(content.title));
        // Spacing counts only between an icon and a title. An icon of 16, spacing 4, text 12 high
        // and padding 8 above and below give 48; a title alone with padding 5 gives 22.
        height += (height > 0 ? content.spacing : 0) + metrics.height();
    }
    return {width + content.padding.left() + content.padding.right(),
        height + content.padding.top() + content.padding.bottom()};
}

QSize ToggleCell::minimumSizeHint() const
{
    // Lets the layout squeeze a cell far below the width of its title, which paintEvent then
    // shrinks or cuts, while the height stays whole.
    return {10, sizeHint().height()};
}

void ToggleCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SelectableCellLook look = selectableCellLook(selected);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    strokeInside(painter, QRectF(rect()), 6, look.stroke, look.strokeWidth);

    const QRectF inner = QRectF(rect()).marginsRemoved(content.padding.toMarginsF());
    double y = inner.top();
    if (!content.messageType.isEmpty()) {
        const QRectF frame(
            inner.center().x() - content.iconSize / 2, y, content.iconSize, content.iconSize);
        paintLogLevelIcon(painter, frame, content.messageType, content.iconSize);
        // Moves the title's area below the icon; without an icon the title is centred in the full
        // inner height.
        y += content.iconSize + content.spacing;
    }
    if (!content.showsTitle)
        return;
    // Shrinks down to 0.8 of its size before the text is cut at its end.
    QFont textFont = font();
    const double full = textFont.pointSizeF();
    QFontMetricsF metrics(textFont);
    const double advance = metrics.horizontalAdvance(content.title);
    // With 90 available, a title 100 wide is drawn at 0.9 of its size. With 50 available the
    // factor stops at 0.8, and the title, still about 80 wide, is cut below. The second test keeps
    // the division away from zero.
    if (advance > inner.width() && advance > 0) {
        textFont.setPointSizeF(full * std::max(0.8, inner.width() / advance));
        // Measured again because the cut must be worked out in the font that is drawn.
        metrics = QFontMetricsF(textFont);
    }
    painter.setFont(textFont);
    painter.setPen(ViewColors::color(NamedColor::primary));
    const QString shown = metrics.elidedText(content.title, Qt::ElideRight, inner.width());
    painter.drawText(QRectF(inner.left(), y, inner.width(), inner.bottom() - y),
        Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

TimestampFormatToggleRow::TimestampFormatToggleRow(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(4);
    int column = 0;
    for (const TimestampFormat format : allTimestampFormats) {
        const QString title = timestampFormatDisplayName(format);
        auto *cell = new ToggleCell({title, {}, 0, true, QMargins(4, 5, 4, 5), 0}, this);
        cell->setAccessibleName(title + QStringLiteral(" timestamp"));
        connect(cell, &QAbstractButton::clicked, this, [this, format] {
            // Runs after Qt has toggled the pressed button and sets every cell from the chosen
            // format, so pressing the selected cell leaves it selected.
            setSelection(format);
            emit selectionEdited(format);
        });
        layout->addWidget(cell, 0, column);
        // Equal stretch shares the width evenly, whatever the length of the titles.
        layout->setColumnStretch(column, 1);
        ++column;
        cellButtons.append(cell);
    }
    setSelection(TimestampFormat::None);
}

void TimestampFormatToggleRow::setSelection(TimestampFormat format)
{
    current = format;
    // Cell i stands for entry i of allTimestampFormats, an order the constructor sets by appending
    // the cells as it walks that list.
    for (qsizetype i = 0; i < cellButtons.size(); ++i)
        cellButtons[i]->setSelected(allTimestampFormats[std::size_t(i)] == format);
}

LogLevelsToggleGrid::LogLevelsToggleGrid(bool compact, QWidget *parent)
    : QWidget(parent)
    , compact(compact)
    , layout(new QGridLayout(this))
{
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void LogLevelsToggleGrid::setCompact(bool value)
{
    if (compact == value)
        return;
    compact = value;
    // The selected levels and the disabled state live in the grid, not in the cells, so they
    // survive the rebuild.
    rebuild();
}

void LogLevelsToggleGrid::rebuild()
{
    // Deleting a widget also takes it out of its layout, so the grid is empty after this.
    qDeleteAll(cellButtons);
    cellButtons.clear();
    // A grid layout keeps the stretch of a column that has become empty. Left as it was, a column
    // the new shape does not use would still claim its share of the width.
    for (int c = 0; c < layout->columnCount(); ++c)
        layout->setColumnStretch(c, 0);
    const LevelGridShape shape = levelGridShape(compact);
    layout->setHorizontalSpacing(shape.spacing);
    layout->setVerticalSpacing(shape.spacing);
    for (int c = 0; c < shape.columns; ++c) {
        layout->setColumnStretch(c, 1);
        layout->setColumnMinimumWidth(c, 10);
    }
    int index = 0;
    for (const LogLevel level : allLogLevels) {
        const QString name = logLevelDisplayName(level);
        const QMargins padding = compact ? QMargins(0, 5, 0, 5) : QMargins(4, 8, 4, 8);
        // The compact form drops the title and shows the icon alone; the accessible name below
        // still tells the levels apart.
        auto *cell = new ToggleCell(
            {name, levelMessageType(level), shape.iconSize, !compact, padding, 4}, this);
        cell->setAccessibleName(name + QStringLiteral(" log level"));
        connect(cell, &QAbstractButton::clicked, this, [this, level] { toggle(level); });
        // Fills row by row: with 3 columns, index 4 would go to row 1, column 1.
        layout->addWidget(cell, index / shape.columns, index % shape.columns);
        cellButtons.append(cell);
        ++index;
    }
    // New cells start unselected and enabled, so the stored state is applied to them here.
    refresh();
}

// Like the other setters it emits nothing; only toggle reports a change.
void LogLevelsToggleGrid::setSelectedTypes(const QList<LogLevel> &value)
{
    levels = value;
    refresh();
}

void LogLevelsToggleGrid::setDisabledGrid(bool value)
{
    disabled = value;
    refresh();
}

void LogLevelsToggleGrid::refresh()
{
    for (qsizetype i = 0; i < cellButtons.size(); ++i) {
        // Relies on the cells having been appended in the order of allLogLevels.
        cellButtons[i]->setSelected(levels.contains(allLogLevels[std::size_t(i)]));
        cellButtons[i]->setEnabled(!disabled);
    }
}

void LogLevelsToggleGrid::toggle(LogLevel level)
{
    // Disabled cells receive no clicks, but the check also holds for a call that does not come
    // from one.
    if (disabled)
        return;
    setSelectedTypes(toggledLogLevels(levels, level));
    // Both signals follow the update of the cells: the first carries the new list, the second only
    // tells that something changed.
    emit selectedTypesEdited(levels);
    emit changed();
}

} // namespace LaneEditChrome
