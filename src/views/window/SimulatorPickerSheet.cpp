/*
 * Shows a scrollable list of devices as painted, clickable rows, or a message when there are none.
 * The first list and later ones both come in through setDevices, which stores a changed list and
 * has rebuild replace the rows and choose the default button. A row's click passes its device to
 * onSelect and Refresh calls onRefresh, neither taking the sheet down here; Cancel leaves through
 * the base class's user dismissal.
 */
#include "views/window/SimulatorPickerSheet.h"

#include "views/style/PlainText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shared by sizeHint and paintEvent, so the measured row height fits the text drawn.
QFont nameFont()
{
    return TextStyles::font(TextStyle::body, FontWeight::semibold);
}

QFont runtimeFont()
{
    return TextStyles::font(TextStyle::caption);
}

} // namespace

SimulatorDeviceRow::SimulatorDeviceRow(const SimulatorDevice &device, QWidget *parent)
    : QAbstractButton(parent)
    , shown(device)
{
    // Painted text, never read as markup or mnemonics; the accessible name says the same.
    setAccessibleName(device.name + QStringLiteral(", ") + device.runtime);
    setToolTip(PlainText::toolTipEscaped(device.name));
    // Has Qt repaint the row as the pointer enters and leaves, which the highlight in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SimulatorDeviceRow::sizeHint() const
{
    const QFontMetricsF name(nameFont());
    const QFontMetricsF runtime(runtimeFont());
    const qreal height = 2 * verticalPadding + name.height() + lineSpacing + runtime.height();
    // 200 is only a preferred width, as the row expands; the height is rounded up so a fractional
    // font height is not cut off.
    return {200, int(std::ceil(height))};
}

void SimulatorDeviceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = isDown() || underMouse();
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(
        card, ViewColors::color(NamedColor::primary, lit ? 2 * fillOpacity : fillOpacity));
    if (hasFocus()) {
        painter.setPen(QPen(ViewColors::color(NamedColor::accent), 1.5));
        painter.drawPath(card);
    }
    const QRectF text = QRectF(rect()).adjusted(
        horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QFont titleFont = nameFont();
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(ViewColors::color(NamedColor::primary));
    // A name too long for the row ends in an ellipsis, and TextSingleLine keeps line breaks in it
    // from spilling onto the runtime below.
    painter.drawText(QRectF(text.left(), text.top(), text.width(), titleMetrics.height()),
        Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
        titleMetrics.elidedText(shown.name, Qt::ElideRight, text.width()));
    const QFont lineFont = runtimeFont();
    const QFontMetricsF lineMetrics(lineFont);
    painter.setFont(lineFont);
    painter.setPen(ViewColors::color(NamedColor::secondary));
    const qreal top = text.top() + titleMetrics.height() + lineSpacing;
    painter.drawText(QRectF(text.left(), top, text.width(), lineMetrics.height()),
        Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
        lineMetrics.elidedText(shown.runtime, Qt::ElideRight, text.width()));
}

SimulatorPickerSheet::SimulatorPickerSheet(
    const QList<SimulatorDevice> &devices, Actions givenActions, QWidget *parent)
    : SheetPanel(420, 16, titleText, parent)
    , actions(std::move(givenActions))
    , empty(makeText(emptyText, TextStyle::body, NamedColor::secondary))
    , scroller(new QScrollArea(this))
    , list(new QWidget)
    , refresh(makeButton(refreshText))
    , cancel(makeButton(cancelText))
{
    column()->addWidget(empty);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // The layout is in place before setWidget, as QScrollArea needs for a widget whose size comes
    // from its layout.
    auto *rowsLayout = new QVBoxLayout(list);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(rowSpacing);
    scroller->setWidget(list);
    column()->addWidget(scroller);
    auto *refreshRow = new QHBoxLayout;
    refreshRow->setContentsMargins(0, 0, 0, 0);
    refreshRow->addWidget(refresh);
    refreshRow->addStretch(1);
    column()->addLayout(refreshRow);
    addTrailingButtons({cancel});

    setCancelAction([this] { run(actions.onCancel); });
    connect(refresh, &QPushButton::clicked, this, [this] { run(actions.onRefresh); });
    connect(cancel, &QPushButton::clicked, this, &SimulatorPickerSheet::cancelByUser);
    setDevices(devices);
}

void SimulatorPickerSheet::setDevices(const QList<SimulatorDevice> &devices)
{
    // An equal list keeps the existing rows, and with them focus and scroll position. `built` lets
    // the first call through even for an empty list, which would otherwise equal `listed` and
    // leave the message and default button unset.
    if (built && devices == listed)
        return;
    built = true;
    listed = devices;
    rebuild();
}

QList<SimulatorDeviceRow *> SimulatorPickerSheet::rows() const
{
    QList<SimulatorDeviceRow *> result;
    for (SimulatorDeviceRow *row :
        list->findChildren<SimulatorDeviceRow *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Rows replaced by rebuild stay children of `list`, hidden, until their deferred deletion.
        if (!row->isHidden())
            result.append(row);
    }
    return result;
}

void SimulatorPickerSheet::rebuild()
{
    auto *rowsLayout = static_cast<QVBoxLayout *>(list->layout());
    while (QLayoutItem *item = rowsLayout->takeAt(0)) {
        // Later: a row's own click may be what brought the new list.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, not the widget; the closing stretch is an item
        // without one.
        delete item;
    }
    for (const SimulatorDevice &device : std::as_const(listed)) {
        auto *row = new SimulatorDeviceRow(device, list);
        // The device is captured by value, so the click still has it after `listed` changes.
        connect(row, &QAbstractButton::clicked, this, [this, device] {
            if (actions.onSelect)
                actions.onSelect(device);
        });
        rowsLayout->addWidget(row);
    }
    rowsLayout->addStretch(1);
    const bool none = listed.isEmpty();
    empty->setVisible(none);
    scroller->setVisible(!none);
    // Return refreshes when there is nothing to pick; with devices listed, no button is the
    // default.
    setDefaultButton(none ? refresh : nullptr);
    const int contentHeight = rowsLayout->sizeHint().height();
    scroller->setFixedHeight(std::min(contentHeight, listMaximumHeight));
    // Announces the changed size hint, which leads SheetHost to lay the card out again.
    updateGeometry();
}
