/*
 * Lays out the scrolling form that edits one lane and ties it to a controller that holds the
 * lane's state. Each widget edit is written to the controller at once, while refresh() carries
 * state the other way, from the controller into the widgets. The make functions create widgets and
 * store them in members, so they have to run before the constructor connects signals and calls
 * refresh(). Buttons, Return keys and an outside done request all end in the controller's cancel
 * or commit calls.
 */
#include "views/editing/LaneEditPanel.h"

#include "views/editing/FilterFocusGroup.h"
#include "views/editing/LaneEditChrome.h"
#include "views/editing/LaneEditHelp.h"
#include "views/editing/LaneEditPopover.h"
#include "views/editing/LaneFilterFieldsSection.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Cancel and Done: the session action look, the title in the caption style at semibold.
QAbstractButton *actionButton(const QString &title, const QColor &tint, QWidget *parent)
{
    // The title goes into a custom label, so it is also set as the accessible name for screen
    // readers. Without a focus policy, a click leaves the keyboard focus in the field being
    // edited.
    auto *button = new TopBarSessionActionButton(parent);
    TopBarButtonLabel label;
    label.text = title;
    label.font = TextStyles::font(TextStyle::caption, FontWeight::semibold);
    button->setLabel(label);
    button->setTint(tint);
    button->setAccessibleName(title);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel *styledLabel(const QString &text, const QFont &font, NamedColor color, QWidget *parent)
{
    QLabel *label = PlainText::makeLabel(text, parent);
    label->setFont(font);
    // Changes a copy of the label's own palette, so the other colour roles stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ViewColors::color(color));
    label->setPalette(palette);
    return label;
}

// A padded block of the form.
QWidget *padded(QWidget *content, QWidget *parent)
{
    // Adding the content to the layout makes the block its parent, so the parent it was created
    // with matters only until this call.
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(LaneEditPanel::blockHorizontalPadding,
        LaneEditPanel::blockVerticalPadding, LaneEditPanel::blockHorizontalPadding,
        LaneEditPanel::blockVerticalPadding);
    layout->addWidget(content);
    return block;
}

QWidget *band(QWidget *parent)
{
    // The outer stack has a spacing of 0, so these empty strips and the block padding make up the
    // vertical gaps.
    auto *gap = new QWidget(parent);
    gap->setFixedHeight(LaneEditPanel::bandHeight);
    return gap;
}

// The retention block's background: the primary colour at 0.04 in a rounded rectangle of 6.
class RoundedBlock final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewColors::color(NamedColor::primary, 0.04));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

} // namespace

// The controller is taken from the member host, not from the moved parameter. Members initialise
// in declaration order, so host has to be declared before control.
LaneEditPanel::LaneEditPanel(Host value, QWidget *parent)
    : QScrollArea(parent)
    , host(std::move(value))
    , control(host.controller)
{
    using namespace LaneEditChrome;
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);

    // Created without a parent, because setWidget below hands it to the scroll area, which then
    // owns and deletes it.
    auto *form = new QWidget;
    auto *stack = new QVBoxLayout(form);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *titleAndColor = new QWidget(form);
    auto *top = new QHBoxLayout(titleAndColor);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(16);
    title = new TitleField(titleAndColor);
    color = new ColorField(titleAndColor);
    // The stretch of 1 gives spare width to the title while the colour field keeps its own; both
    // rest on a common bottom line.
    top->addWidget(title, 1, Qt::AlignBottom);
    top->addWidget(color, 0, Qt::AlignBottom);
    stack->addWidget(padded(titleAndColor, form));
    stack->addWidget(band(form));

    LaneFilterFieldsSection::Options options;
    options.baseFieldConfig = host.controller.baseFieldConfig;
    options.authoringRole = control.authoringRole();
    options.onOpenBaseFilter = host.onOpenBaseFilter;
    options.horizontalInset = 10;
    options.showsSectionHeading = true;
    options.onFieldChange = [this] { fieldChanged(); };
    options.onCommandEnter = [this] { control.commitIfValid(); };
    // Switching can change both the fields and whether they are disabled, so the whole panel is
    // read again from the controller.
    options.onSwitchToFields = [this] {
        control.switchToFields();
        refresh();
    };
    // The section gets a getter and a setter instead of a config, so a read goes to the
    // controller's current lane and a write goes straight back to it.
    section = new LaneFilterFieldsSection(
        {[this] { return control.lane().fieldConfig; },
            [this](const FieldConfig &config) { control.writeFieldConfig(config); }},
        std::move(options), form);
    stack->addWidget(section);
    stack->addWidget(band(form));
    stack->addWidget(padded(makeDisplayBlock(form), form));
    stack->addWidget(band(form));
    stack->addWidget(padded(makeHistoryBlock(form), form));
    stack->addWidget(band(form));
    stack->addWidget(padded(makeButtons(form), form));
    stack->addStretch(1);
    setWidget(form);

    connect(title, &TitleField::textEdited, this,
        [this](const QString &text) { control.setTitle(text); });
    connect(color, &ColorField::colorHexEdited, this,
        [this](const QString &hex) { control.setColorHex(hex); });
    connect(timestamps, &TimestampFormatToggleRow::selectionEdited, this,
        [this](TimestampFormat format) { control.setTimestampFormat(format); });
    // valueChanged also fires for programmatic moves, unlike an edit signal. A write is skipped
    // only if both the index and the stored limit match this position: an equal index alone is not
    // enough, as the lane may hold a limit other than the one this position stands for.
    connect(slider, &QSlider::valueChanged, this, [this](int position) {
        if (position == int(control.retentionSliderIndex())
            && control.lane().retentionHistoryLimit
                == LaneEditPanelController::limitForSliderValue(position))
            return;
        control.setRetentionSliderIndex(position);
        ViewText::setIfChanged(retentionValue, control.retentionValueText());
    });
    connect(cancel, &QAbstractButton::clicked, this, [this] { control.cancel(); });
    connect(done, &QAbstractButton::clicked, this, [this] { control.commit(); });
    // Comes last, when the widgets exist and are connected; until then the value label is empty
    // and the slider has not been given its position.
    refresh();
}

LaneEditPanel::~LaneEditPanel() = default;

QWidget *LaneEditPanel::makeDisplayBlock(QWidget *parent)
{
    using namespace LaneEditChrome;
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new IconSectionTitle(
        QStringLiteral("eye-fill"), QStringLiteral("Display"), std::nullopt, block));
    auto *inner = new QVBoxLayout;
    inner->setSpacing(6);
    inner->addWidget(styledLabel(QStringLiteral("Timestamp"), TextStyles::font(TextStyle::caption2),
        NamedColor::tertiary, block));
    timestamps = new TimestampFormatToggleRow(block);
    inner->addWidget(timestamps);
    layout->addLayout(inner);
    return block;
}

QWidget *LaneEditPanel::makeHistoryBlock(QWidget *parent)
{
    using namespace LaneEditChrome;
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new IconSectionTitle(QStringLiteral("clock-counter-clockwise-fill"),
        QStringLiteral("History"), std::nullopt, block));

    auto *retention = new RoundedBlock(block);
    auto *inner = new QVBoxLayout(retention);
    inner->setContentsMargins(8, 6, 8, 6);
    inner->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    retentionLabel
        = new LaneEditHelpFieldLabel(QStringLiteral("Retention history"), retentionHelp, retention);
    retentionLabel->setCaptionFont(TextStyles::systemFont(11 - 1));
    retentionLabel->setTextColor(ViewColors::color(NamedColor::tertiary));
    row->addWidget(retentionLabel);
    row->addSpacing(8);
    row->addStretch(1);
    retentionValue = styledLabel(QString(),
        TextStyles::font(TextStyle::caption, FontWeight::medium), NamedColor::secondary, retention);
    row->addWidget(retentionValue);
    inner->addLayout(row);
    slider = new QSlider(Qt::Horizontal, retention);
    // Positions are indexes into the option list, so five options would give 0 to 4. The page step
    // of 1 replaces Qt's default of 10, which would jump over options.
    slider->setRange(0, int(LaneModel::historyLimitOptions.size()) - 1);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setAccessibleName(QStringLiteral("Retention history"));
    inner->addWidget(slider);
    layout->addWidget(retention);
    // The popover is a child of the retention block and goes away with it. The label only asks for
    // help; this connection is what opens it.
    retentionPopover = makeHelpPopover(retentionHelp, retention);
    connect(retentionLabel, &LaneEditHelpFieldLabel::helpRequested, retentionPopover,
        &LaneEditPopover::open);
    return block;
}

QWidget *LaneEditPanel::makeButtons(QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    cancel = actionButton(QStringLiteral("Cancel"), ViewColors::color(NamedColor::primary), block);
    done = actionButton(QStringLiteral("Done"), ViewColors::color(NamedColor::accent), block);
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(done);
    return block;
}

// The preview is read after the sync, so the section receives the predicate that belongs to the
// fields as they are now.
void LaneEditPanel::fieldChanged()
{
    control.syncPredicateFromFields();
    section->setPreviewPredicate(control.previewPredicate());
}

// Safe to repeat placeholder
void LaneEditPanel::refresh()
{
    const LaneModel lane = control.lane();
    title->setText(lane.title);
    color->setColorHex(lane.colorHex);
    timestamps->setSelection(lane.timestampFormat);
    const int position = int(control.retentionSliderIndex());
    if (slider->value() != position) {
        // Without the blocker this move would reach the valueChanged handler and could be written
        // to the controller as if the user had dragged the slider.
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    }
    ViewText::setIfChanged(retentionValue, control.retentionValueText());
    // The disabled state and the predicate are handed over before the section refreshes, so it
    // redraws with both in place.
    section->setPredicateFieldsDisabled(control.predicateFieldsDisabled());
    section->setPreviewPredicate(control.previewPredicate());
    section->refresh();
}

// Does nothing when the host offers no request or none is pending. The flag is cleared before the
// commit, so a commit that leads back here does not start a second one.
void LaneEditPanel::requestDoneChanged()
{
    if (!host.doneRequested || !host.doneRequested())
        return;
    if (host.setDoneRequested)
        host.setDoneRequested(false);
    control.commit();
}

// Keys arrive here when the focused child leaves them unhandled. The command variant commits
// through commitIfValid, whereas plain Return takes the same commit() call as the Done button.
void LaneEditPanel::keyPressEvent(QKeyEvent *event)
{
    if (isCommandReturnEvent(event)) {
        // Consumed whether or not the filter lets it commit.
        control.commitIfValid();
        event->accept();
        return;
    }
    // Enter on the number pad carries KeypadModifier, so that bit is masked out and the key counts
    // as plain. Shift+Return keeps its modifier and goes on to the scroll area.
    const bool plainReturn = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plainReturn) {
        control.commit();
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}
