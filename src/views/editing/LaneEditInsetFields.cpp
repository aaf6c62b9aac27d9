/*
 * Builds the lane editor's one-line inputs in two layers: a line edit that works out its own
 * placeholder, and a host that feeds it mouse enter and leave, centres it and keeps room at its
 * trailing edge. Three hosts extend this with separator highlighting, a whole-word toggle and
 * integer parsing. User edits travel up from QLineEdit::textEdited to the hosts' signals; the
 * setters work downwards and raise no edit signal, so model values can be pushed in without an
 * echo. State is stored first and the look derived from it afterwards, an order that new code has
 * to keep.
 */
#include "views/editing/LaneEditInsetFields.h"

#include "views/style/Icons.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <limits>

namespace {

QFont systemFontOfSystemSize()
{
    return TextStyles::systemFont(13);
}

// Strips what a line edit draws around its text, so that whatever lies behind shows through: no
// frame, no macOS focus ring, and a transparent base over the dark palette.
void giveInsetLook(QLineEdit *field, const QFont &font)
{
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = ViewColors::darkPalette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setFont(font);
}

bool windowActive(const QWidget *widget)
{
    return widget->window() && widget->window()->isActiveWindow();
}

} // namespace

// Trimming makes a text of blanks count as empty, while " a" counts as text.
bool hoverHintShown(bool showsHintOnHover, bool hovering, bool enabled, QStringView text)
{
    return showsHintOnHover && hovering && enabled && text.trimmed().isEmpty();
}

HoverPlaceholderTextField::HoverPlaceholderTextField(QWidget *parent)
    : QLineEdit(parent)
{
    // textChanged fires for typed and programmatic text alike, so setText needs no separate
    // refresh of the hint.
    connect(this, &QLineEdit::textChanged, this, &HoverPlaceholderTextField::updateHintPlaceholder);
}

// Stores the hint without showing it. Callers set the hint and its hover flag first, then call
// updateHintPlaceholder once for both.
void HoverPlaceholderTextField::setHintPlaceholder(const std::optional<QString> &value)
{
    hint = value;
}

void HoverPlaceholderTextField::setHovering(bool value)
{
    if (hovering == value)
        return;
    hovering = value;
    updateHintPlaceholder();
}

void HoverPlaceholderTextField::updateHintPlaceholder()
{
    const QString shown
        = hoverHintShown(showsHint, hovering, isEnabled(), text()) && hint ? *hint : QString();
    if (placeholderText() != shown)
        setPlaceholderText(shown);
}

// The base class runs first, so the callback finds the line edit's own focus handling done. There
// is one callback slot: setting another replaces the first.
void HoverPlaceholderTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (onEditingFocusChange)
        onEditingFocusChange(true);
}

void HoverPlaceholderTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (onEditingFocusChange)
        onEditingFocusChange(false);
}

// Enabling or disabling changes neither text nor hover, so without this a hint would stay visible
// in a field disabled under the mouse.
void HoverPlaceholderTextField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        updateHintPlaceholder();
}

HoverPlaceholderFieldHost::HoverPlaceholderFieldHost(QWidget *parent)
    : QWidget(parent)
    , field(new HoverPlaceholderTextField(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(field);
}

void HoverPlaceholderFieldHost::setTrailingPadding(double padding)
{
    // Rounded before the comparison, so going from 8 to 7.6 changes nothing and costs no layout.
    const int value = padding < 0 ? 0 : int(std::lround(padding));
    if (trailing == value)
        return;
    trailing = value;
    layoutField();
}

QSize HoverPlaceholderFieldHost::sizeHint() const
{
    return {field->sizeHint().width() + trailingReserve(), field->sizeHint().height()};
}

// Leaves out the field's width, so a narrow row can squeeze the text to nothing while the trailing
// room stays.
QSize HoverPlaceholderFieldHost::minimumSizeHint() const
{
    return {trailingReserve(), field->sizeHint().height()};
}

// The host has no layout object, so this has to run after a change to its size, the field's font
// or the reserve. A field 20 high in a host of 30 lands at y = 5; a host narrower than the reserve
// gives width 0 instead of a negative one.
void HoverPlaceholderFieldHost::layoutField()
{
    // Leading and trailing edges pinned, the field's own height, centred.
    const int height = field->sizeHint().height();
    field->setGeometry(
        0, (this->height() - height) / 2, std::max(0, width() - trailingReserve()), height);
}

void HoverPlaceholderFieldHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutField();
}

void HoverPlaceholderFieldHost::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The mouse counts only in the active window, as hover does everywhere in the editors.
    if (windowActive(this))
        field->setHovering(true);
}

// No window check here: a hover that began in an active window has to end even if the window is
// inactive by now.
void HoverPlaceholderFieldHost::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    field->setHovering(false);
}

QList<QTextLayout::FormatRange> operatorHighlightFormats(QStringView text, const QFont &font)
{
    QFont semibold = font;
    semibold.setWeight(QFont::DemiBold);
    QTextCharFormat format;
    format.setFont(semibold);
    format.setBackground(ViewColors::color(NamedColor::accent, 0.18));
    QList<QTextLayout::FormatRange> ranges;
    for (const FilterTextRange &range : FilterParse::atomicTokenRanges(text)) {
        // Drops empty ranges and those reaching outside the text, so no format points past what is
        // laid out. In a text of 5, a range whose end is 6 is left out.
        if (range.location < 0 || range.end() > text.size() || range.length <= 0)
            continue;
        ranges.append({int(range.location), int(range.length), format});
    }
    return ranges;
}

LaneEditInsetTextField::LaneEditInsetTextField(QWidget *parent)
    : HoverPlaceholderFieldHost(parent)
    , fieldFont(textField()->font())
{
    giveInsetLook(textField(), fieldFont);
    textField()->installEventFilter(this);
    // textEdited reports user input and not setText. The highlight and hint are brought up to date
    // before the signals go out, so listeners find the field consistent.
    connect(textField(), &QLineEdit::textEdited, this, [this](const QString &text) {
        applyHighlight();
        textField()->updateHintPlaceholder();
        emit textEdited(text);
        emit editingChanged();
    });
}

void LaneEditInsetTextField::setText(const QString &text)
{
    // Equal text is left alone because QLineEdit::setText moves the caret to the end and clears
    // the undo history, which would disturb typing that comes back from the model.
    if (textField()->text() == text)
        return;
    textField()->setText(text);
    applyHighlight();
}

QString LaneEditInsetTextField::text() const
{
    return textField()->text();
}

void LaneEditInsetTextField::setDisabled(bool disabled)
{
    textField()->setEnabled(!disabled);
}

void LaneEditInsetTextField::setPlaceholder(const std::optional<QString> &placeholder)
{
    textField()->setHintPlaceholder(placeholder);
    textField()->setShowsHintOnHover(placeholder.has_value());
    textField()->updateHintPlaceholder();
}

// The highlight formats hold a semibold copy of this font, so they are rebuilt with it. The layout
// follows because the field's height depends on the font.
void LaneEditInsetTextField::setFieldFont(const QFont &font)
{
    fieldFont = font;
    textField()->setFont(font);
    applyHighlight();
    layoutField();
}

void LaneEditInsetTextField::setHighlightOperators(bool highlight)
{
    highlightOperators = highlight;
    applyHighlight();
}

// The delay keeps the callback out of the focus event itself, where it could change widgets still
// handling it. The focus value is fixed at the event, but the callback is looked up on delivery,
// so one cleared in between is not called.
void LaneEditInsetTextField::setOnFocusChange(std::function<void(bool)> callback)
{
    onFocusChange = std::move(callback);
    if (!onFocusChange) {
        textField()->setOnEditingFocusChange({});
        return;
    }
    textField()->setOnEditingFocusChange([this](bool focused) {
        // Delivered on a later turn; dropped when the field is gone by then.
        QTimer::singleShot(0, this, [this, focused] {
            if (onFocusChange)
                onFocusChange(focused);
        });
    });
}

void LaneEditInsetTextField::applyHighlight()
{
    formats = highlightOperators ? operatorHighlightFormats(textField()->text(), fieldFont)
                                 : QList<QTextLayout::FormatRange>();
    // A line edit takes display formats only as input-method attributes, placed relative to
    // the caret; they change how the text is drawn, never the text.
    QList<QInputMethodEvent::Attribute> attributes;
    // With the caret at 3, a range that starts at 1 is sent as -2.
    const int caret = textField()->cursorPosition();
    for (const QTextLayout::FormatRange &range : formats)
        attributes.append(
            {QInputMethodEvent::TextFormat, range.start - caret, range.length, range.format});
    // Sent even when the list is empty, since that is what removes the formats of an earlier call.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(textField(), &event);
}

// Sees the key before the line edit does; returning true keeps Escape from the field and from
// parents that would react to it. When clearFocus takes the focus away it also queues the deferred
// report, so the callback hears false now and again on a later turn.
bool LaneEditInsetTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textField() && event->type() == QEvent::KeyPress && blursOnEscape
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        textField()->clearFocus();
        if (onFocusChange)
            onFocusChange(false);
        return true;
    }
    return HoverPlaceholderFieldHost::eventFilter(watched, event);
}

bool wholeWordToggleVisible(bool disabled, QStringView text, bool fieldFocused, bool toggleHovered)
{
    return !disabled && !text.trimmed().isEmpty() && (fieldFocused || toggleHovered);
}

namespace {

// The whole-word toggle: never takes the keyboard focus, so a click leaves it in the field.
class WholeWordToggleButton final : public QAbstractButton {
public:
    std::function<void(bool)> onHoverChange;
    QColor tint;

    explicit WholeWordToggleButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(LaneEditCategoryField::toggleSize, LaneEditCategoryField::toggleSize);
        // An explicitly hidden child stays hidden when its parent is shown, so the button waits
        // for updateToggleVisibility.
        hide();
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        if (onHoverChange && windowActive(this))
            onHoverChange(true);
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        if (onHoverChange)
            onHoverChange(false);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        IconCache::shared().paint(painter, QRectF(rect()), u"match-whole-word-16", tint);
    }
};

} // namespace

LaneEditCategoryField::LaneEditCategoryField(QWidget *parent)
    : HoverPlaceholderFieldHost(parent)
    , toggleButton(new WholeWordToggleButton(this))
{
    giveInsetLook(textField(), systemFontOfSystemSize());
    auto *toggle = static_cast<WholeWordToggleButton *>(toggleButton);
    // A callback arriving while the host is being destroyed finds this pointer null and touches
    // none of its state.
    const QPointer<LaneEditCategoryField> self(this);
    toggle->onHoverChange = [self](bool hovered) {
        if (!self)
            return;
        self->toggleHovered = hovered;
        self->updateToggleVisibility();
    };
    // Takes the field's single focus callback. Setting another one on textField() would cut the
    // toggle off from focus changes.
    textField()->setOnEditingFocusChange([self](bool focused) {
        if (!self)
            return;
        self->fieldFocused = focused;
        // Losing the focus hides the toggle even under the mouse, until it is entered again.
        if (!focused)
            self->toggleHovered = false;
        self->updateToggleVisibility();
    });
    // The state flips and the button is refreshed before the signals, so a slot that calls
    // wholeWordMatch() reads the new value.
    connect(toggleButton, &QAbstractButton::clicked, this, [this] {
        wholeWord = !wholeWord;
        refreshToggle();
        emit wholeWordMatchEdited(wholeWord);
        emit editingChanged();
    });
    connect(textField(), &QLineEdit::textEdited, this, [this](const QString &text) {
        textField()->updateHintPlaceholder();
        updateToggleVisibility();
        emit textEdited(text);
        emit editingChanged();
    });
    refreshToggle();
}

QString LaneEditCategoryField::toggleToolTip(bool wholeWord)
{
    return wholeWord ? QStringLiteral("Whole word e.g. \"App\" will not match \"AppEvents\"")
                     : QStringLiteral("Contains word e.g. \"App\" will match \"AppEvents\"");
}

void LaneEditCategoryField::setText(const QString &text)
{
    if (textField()->text() != text)
        textField()->setText(text);
    // setText raises no textEdited, so the toggle is checked here too; clearing the text hides it.
    updateToggleVisibility();
}

void LaneEditCategoryField::setWholeWordMatch(bool value)
{
    wholeWord = value;
    refreshToggle();
}

void LaneEditCategoryField::setDisabled(bool value)
{
    disabled = value;
    textField()->setEnabled(!value);
    updateToggleVisibility();
}

void LaneEditCategoryField::setPlaceholder(const std::optional<QString> &placeholder)
{
    textField()->setHintPlaceholder(placeholder);
    textField()->setShowsHintOnHover(placeholder.has_value());
    textField()->updateHintPlaceholder();
}

// The tint is a plain member, so the button repaints with it only after an explicit update.
void LaneEditCategoryField::refreshToggle()
{
    auto *toggle = static_cast<WholeWordToggleButton *>(toggleButton);
    toggle->tint = ViewColors::color(wholeWord ? NamedColor::secondary : NamedColor::tertiary);
    toggle->setToolTip(PlainText::toolTipEscaped(toggleToolTip(wholeWord)));
    toggle->update();
}

void LaneEditCategoryField::updateToggleVisibility()
{
    const bool visible
        = wholeWordToggleVisible(disabled, textField()->text(), fieldFocused, toggleHovered);
    // Both tests are needed: in a host not yet shown, isVisible() is false even for a button
    // already set to appear, and isVisibleTo() tells whether it still has to be hidden.
    if (toggleButton->isVisible() == visible && toggleButton->isVisibleTo(this) == visible)
        return;
    toggleButton->setVisible(visible);
    // The text never runs under the toggle.
    layoutField();
}

int LaneEditCategoryField::trailingReserve() const
{
    // Asks relative to the host, so the room is right before the window is shown: 4 + 16 + 4 = 24
    // with the toggle, 0 without.
    return toggleButton->isVisibleTo(this) ? toggleInset + toggleSize + toggleGap : 0;
}

void LaneEditCategoryField::resizeEvent(QResizeEvent *event)
{
    HoverPlaceholderFieldHost::resizeEvent(event);
    // In a host 200 wide and 22 high the toggle sits at x = 180, y = 3. The field ends at 176,
    // which leaves the gap of 4.
    toggleButton->move(width() - toggleInset - toggleSize, (height() - toggleSize) / 2);
}

// Callers have to check the kind first, as number stays 0 for empty and unreadable text. A lone
// sign is unreadable, not empty, so a "-" typed on the way to "-5" does not clear the stored
// value.
LaneEditNumberParse parseLaneEditNumber(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    qsizetype i = 0;
    bool negative = false;
    if (trimmed[0] == u'+' || trimmed[0] == u'-') {
        negative = trimmed[0] == u'-';
        ++i;
    }
    if (i == trimmed.size())
        return {LaneEditNumberParse::Kind::unreadable};
    // Accumulated as a negative number, which reaches the minimum without overflowing.
    qint64 value = 0;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    for (; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c < u'0' || c > u'9')
            return {LaneEditNumberParse::Kind::unreadable};
        const int digit = c - u'0';
        // Tests before multiplying, so the next line cannot overflow. At -922337203685477580 a
        // digit 8 passes and gives the exact minimum; a digit 9 raises the bound to
        // -922337203685477579 and is refused.
        if (value < (minimum + digit) / 10)
            return {LaneEditNumberParse::Kind::unreadable};
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 is refused
        // without a minus sign and read with one.
        if (value == minimum)
            return {LaneEditNumberParse::Kind::unreadable};
        value = -value;
    }
    return {LaneEditNumberParse::Kind::number, value};
}

QString laneEditNumberText(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QString();
}

LaneEditInsetNumberField::LaneEditInsetNumberField(QWidget *parent)
    : HoverPlaceholderFieldHost(parent)
{
    giveInsetLook(textField(), systemFontOfSystemSize());
    connect(textField(), &QLineEdit::textEdited, this, &LaneEditInsetNumberField::parseAndPublish);
    connect(
        textField(), &QLineEdit::editingFinished, this, &LaneEditInsetNumberField::showStoredValue);
}

void LaneEditInsetNumberField::setValue(std::optional<qint64> value)
{
    stored = value;
    const QString text = laneEditNumberText(value);
    if (textField()->text() != text)
        textField()->setText(text);
}

void LaneEditInsetNumberField::setDisabled(bool disabled)
{
    textField()->setEnabled(!disabled);
}

void LaneEditInsetNumberField::setPlaceholder(const std::optional<QString> &placeholder)
{
    textField()->setHintPlaceholder(placeholder);
    textField()->setShowsHintOnHover(placeholder.has_value());
    textField()->updateHintPlaceholder();
}

// After "12", typing "12a" keeps 12 stored and sends no valueEdited, yet editingChanged still goes
// out. A blank text is published as no value.
void LaneEditInsetNumberField::parseAndPublish()
{
    const LaneEditNumberParse parse = parseLaneEditNumber(textField()->text());
    if (parse.kind != LaneEditNumberParse::Kind::unreadable) {
        stored = parse.kind == LaneEditNumberParse::Kind::number
            ? std::optional<qint64>(parse.number)
            : std::nullopt;
        emit valueEdited(stored);
    }
    textField()->updateHintPlaceholder();
    emit editingChanged();
}

// Also normalises text that did read: "007" stores 7 and turns into "7" when editing ends. setText
// raises no textEdited, so nothing is published again.
void LaneEditInsetNumberField::showStoredValue()
{
    // Text that does not read was never stored: the field goes back to what it holds.
    const QString text = laneEditNumberText(stored);
    if (textField()->text() != text)
        textField()->setText(text);
}
