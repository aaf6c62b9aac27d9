/*
 * Builds the source picker card and forwards its clicks. The constructor creates the labels, the
 * two panels and the Cancel row, and connects the buttons only after that, because liveStreamCard
 * sets two of them on the way. A click runs the matching callback from the stored actions, or
 * nothing when that callback is unset. A later setSwitchFlow rewrites just the two header labels
 * and leaves buttons and callbacks as they are.
 */
#include "views/window/WindowSessionPicker.h"

#include "views/style/CoalescedRefresh.h"
#include "views/style/Icons.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/style/ViewColors.h"
#include "views/window/PickerOptionCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int linePadding = 16;
constexpr int linkBottomPadding = 14;

// A panel: a header row on a faint band, then its cards, inside a faintly filled and stroked
// rounded rectangle.
class PickerPanel final : public QWidget {
public:
    PickerPanel(QWidget *header, QWidget *parent)
        : QWidget(parent)
        , header(header)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a unit inward on each side puts the 1 wide stroke fully inside the widget: in a
        // panel 372 wide, the outline runs from 0.5 to 371.5 and the stroke covers 0 to 372.
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(outline, radius, radius);
        painter.fillPath(shape, ViewColors::color(NamedColor::primary, 0.03));
        painter.save();
        // The header's rectangle would otherwise paint over the rounded top corners. The clip is
        // dropped again before the stroke, whose outer half lies outside the shape and would be
        // cut off.
        painter.setClipPath(shape);
        painter.fillRect(header->geometry(), ViewColors::color(NamedColor::primary, 0.06));
        painter.restore();
        painter.setPen(QPen(ViewColors::color(NamedColor::primary, 0.1), 1));
        painter.drawPath(shape);
    }

private:
    static constexpr double radius = 10;
    // Laid out directly inside this panel, so its geometry is already in the panel's coordinates
    // when painting.
    QWidget *header;
};

} // namespace

PickerSampleLink::PickerSampleLink(QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::font(TextStyle::caption));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size policy is Fixed, so a layout gives the link exactly this size. Rounding up keeps a
// fractional text width from being clipped: 118.2 becomes 119.
QSize PickerSampleLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text))), int(std::ceil(metrics.height()))};
}

void PickerSampleLink::setHovered(bool value)
{
    // The value may already hold, as when the link is hidden without the pointer on it; the font
    // and the repaint are then left alone.
    if (hovered == value)
        return;
    hovered = value;
    QFont f = font();
    f.setUnderline(hovered);
    setFont(f);
    update();
}

void PickerSampleLink::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void PickerSampleLink::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void PickerSampleLink::hideEvent(QHideEvent *event)
{
    // A card shown again starts without hover, wherever the pointer was when it went.
    QAbstractButton::hideEvent(event);
    setHovered(false);
}

void PickerSampleLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(ViewColors::color(hovered ? NamedColor::primary : NamedColor::secondary));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
}

WindowSessionPickerSheet::Header WindowSessionPickerSheet::headerTexts(bool isSwitchFlow)
{
    if (isSwitchFlow)
        return {QStringLiteral("Choose log source"), QStringLiteral("Choose where logs come from")};
    return {QStringLiteral("New window"), QStringLiteral("Choose a log source.")};
}

WindowSessionPickerSheet::WindowSessionPickerSheet(
    bool isSwitchFlow, WindowSessionPickerActions actions, QWidget *parent)
    : QWidget(parent)
    , actions(std::move(actions))
{
    setFixedWidth(cardWidth);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(24, 24, 24, 24);
    content->setSpacing(20);

    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    title
        = PlainText::makeLabel(QString(), TextStyles::font(TextStyle::title2, FontWeight::semibold),
            ViewColors::color(NamedColor::primary), this);
    subtitle = PlainText::makeLabel(QString(), TextStyles::font(TextStyle::subheadline),
        ViewColors::color(NamedColor::secondary), this);
    // Both labels exist by now; they were created empty and get their texts here, by the same path
    // as a later change of flow.
    setSwitchFlow(isSwitchFlow);
    header->addWidget(title);
    header->addWidget(subtitle);
    content->addLayout(header);

    auto *panels = new QVBoxLayout;
    panels->setSpacing(16);
    file = new PickerOptionCard(
        QStringLiteral("File"), QStringLiteral("Open a .logarchive file"), this);
    simulator = new PickerOptionCard(QStringLiteral("Simulator stream"),
        QStringLiteral("Stream logs from a booted simulator"), this);
    // liveStreamCard runs while the arguments are built, so live and sample are set before the
    // connections below.
    panels->addWidget(
        panel("desktopcomputer", QStringLiteral("This computer"), {liveStreamCard(), file}));
    panels->addWidget(panel("iphone", QStringLiteral("Simulator"), {simulator}));
    content->addLayout(panels);

    auto *cancelRow = new QHBoxLayout;
    cancelRow->addStretch();
    auto *cancelButton = new TopBarSessionActionButton(this);
    TopBarButtonLabel cancelLabel;
    cancelLabel.text = QStringLiteral("Cancel");
    cancelLabel.font = TextStyles::font(TextStyle::caption, FontWeight::semibold);
    cancelButton->setLabel(cancelLabel);
    cancelButton->setTint(ViewColors::color(NamedColor::primary));
    cancelButton->setAccessibleName(cancelLabel.text);
    cancel = cancelButton;
    cancelRow->addWidget(cancel);
    content->addLayout(cancelRow);

    // The returned lambda keeps a reference to the std::function itself, so run must be given a
    // member, which lives as long as the card. The constructor parameter of the same name hides
    // the member, has been moved from and ends with the constructor, hence this->actions.
    const auto run = [](const std::function<void()> &action) {
        return [&action] {
            if (action)
                action();
        };
    };
    connect(live, &QAbstractButton::clicked, this, run(this->actions.onSelectHostNewBlank));
    connect(sample, &QAbstractButton::clicked, this,
        run(this->actions.onSelectHostNewWithSampleContent));
    connect(file, &QAbstractButton::clicked, this, run(this->actions.onSelectLogArchive));
    connect(simulator, &QAbstractButton::clicked, this, run(this->actions.onSelectSimulator));
    connect(cancel, &QAbstractButton::clicked, this, run(this->actions.onCancel));
}

void WindowSessionPickerSheet::setSwitchFlow(bool isSwitchFlow)
{
    const Header texts = headerTexts(isSwitchFlow);
    ViewText::setIfChanged(title, texts.title);
    ViewText::setIfChanged(subtitle, texts.subtitle);
}

QWidget *WindowSessionPickerSheet::liveStreamCard()
{
    // Created without a parent; the panel's layout takes it over, and the link comes along as its
    // child.
    live = new PickerOptionCard(
        QStringLiteral("Live stream"), QStringLiteral("Stream the unified logs from this machine"));
    live->setReservedCaptionLine(true);
    live->setAccessibleName(QStringLiteral("Live stream"));
    live->setAccessibleDescription(QStringLiteral("Opens a blank live stream window."));
    // The link is a child of the card, over the line the card keeps free for it.
    sample = new PickerSampleLink(live);
    // The stretch pushes the link to the bottom, 14 above the card's edge. Aligned left, it keeps
    // its own size instead of filling the width, so the rest of the line still belongs to the
    // card.
    auto *overlay = new QVBoxLayout(live);
    overlay->setContentsMargins(linePadding, 0, linePadding, linkBottomPadding);
    overlay->addStretch();
    overlay->addWidget(sample, 0, Qt::AlignLeft | Qt::AlignBottom);
    return live;
}

QWidget *WindowSessionPickerSheet::panel(
    const char *icon, const QString &panelTitle, QList<QWidget *> cards)
{
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 9, 12, 9);
    headerRow->setSpacing(8);
    auto *symbol = new QLabel(header);
    const QColor secondary = ViewColors::color(NamedColor::secondary);
    symbol->setPixmap(
        IconCache::shared().pixmap(icon, QSizeF(14, 14), devicePixelRatioF(), secondary));
    symbol->setFixedSize(14, 14);
    headerRow->addWidget(symbol);
    headerRow->addWidget(PlainText::makeLabel(panelTitle,
        TextStyles::font(TextStyle::subheadline, FontWeight::semibold),
        ViewColors::color(NamedColor::primary), header));
    headerRow->addStretch();

    auto *box = new PickerPanel(header, this);
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(10);
    for (QWidget *card : cards)
        body->addWidget(card);
    // Adding body to the installed layout makes box the parent of the cards, which moves file and
    // simulator over from the sheet they were created in.
    stack->addLayout(body);
    return box;
}
