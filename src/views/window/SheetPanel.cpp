/*
 * Builds the column of title, texts and buttons that a sheet shows, and decides what Return and
 * Escape do in it. A cancel from a button or Escape goes through cancelByUser to the SheetHost,
 * which takes the panel off its stack and then calls back into `cancelAction`; without a host the
 * action runs directly.
 */
#include "views/window/SheetPanel.h"

#include "views/style/PlainText.h"
#include "views/window/SheetHost.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SheetPanel::SheetPanel(int width, int spacing, const QString &titleText, QWidget *parent)
    : QWidget(parent)
    , body(new QVBoxLayout(this))
    , title(makeText(titleText, TextStyle::title2, NamedColor::primary, FontWeight::semibold))
{
    setFixedWidth(width);
    body->setContentsMargins(padding, padding, padding, padding);
    body->setSpacing(spacing);
    body->setAlignment(Qt::AlignTop);
    body->addWidget(title);
}

QLabel *SheetPanel::makeText(const QString &text, TextStyle style, NamedColor color,
    std::optional<FontWeight> weight, QWidget *parent)
{
    QLabel *label = PlainText::makeLabel(text, parent);
    label->setFont(TextStyles::font(style, weight));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setTextColor(label, color);
    return label;
}

void SheetPanel::setTextColor(QWidget *widget, NamedColor color)
{
    // Both roles are set because labels draw with WindowText and text-entry widgets with Text.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ViewColors::color(color));
    palette.setColor(QPalette::Text, ViewColors::color(color));
    widget->setPalette(palette);
}

QSize SheetPanel::sizeHint() const
{
    // The fixed width makes minimumWidth the real width; wrapped labels are measured inside the
    // padding, so a 440-wide panel wraps its text at 400.
    return {minimumWidth(), body->totalHeightForWidth(minimumWidth())};
}

void SheetPanel::run(const std::function<void()> &action)
{
    if (action)
        action();
}

QPushButton *SheetPanel::makeButton(const QString &label)
{
    auto *button = new QPushButton(label, this);
    // Outside a dialog this is already off; said here because Return belongs to the default.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout *SheetPanel::addTrailingButtons(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    for (QPushButton *button : buttons)
        row->addWidget(button);
    body->addLayout(row);
    return row;
}

void SheetPanel::setDefaultButton(QPushButton *button)
{
    if (defaultChoice == button)
        return;
    if (defaultChoice)
        defaultChoice->setDefault(false);
    defaultChoice = button;
    if (button)
        button->setDefault(true);
}

// `cancelAction` is looked up when the cancel runs, but presentIn hands the host a copy of the
// Escape choice, so set that before presenting.
void SheetPanel::setCancelAction(std::function<void()> action, bool escape)
{
    cancelAction = std::move(action);
    escapeCancels = escape;
}

SheetHost *SheetPanel::host() const
{
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        // A dismissed panel remains a child of its card until the deferred deletion, so having a
        // host above is not enough; the panel must still be in that host's stack.
        if (auto *found = qobject_cast<SheetHost *>(above))
            return found->isPresenting(this) ? found : nullptr;
    }
    return nullptr;
}

void SheetPanel::presentIn(SheetHost &host)
{
    // The host's callback is stored apart from the panel and may outlive it, hence the guarded
    // pointer.
    const QPointer<SheetPanel> self(this);
    host.present(this,
        {[self] {
             if (self && self->cancelAction)
                 self->cancelAction();
         },
            escapeCancels});
}

void SheetPanel::cancelByUser()
{
    if (SheetHost *presenter = host()) {
        // The host runs the cancel once the panel is out of its stack.
        presenter->dismiss(this, SheetDismissal::byUser);
        return;
    }
    run(cancelAction);
}

void SheetPanel::dismissQuietly()
{
    // Does nothing once the panel is out of its host, so it may be called twice.
    if (SheetHost *presenter = host())
        presenter->dismiss(this, SheetDismissal::presenterChanged);
}

void SheetPanel::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, which must not make it count as a modified Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (isReturn && modifiers == Qt::NoModifier) {
        if (defaultChoice && defaultChoice->isEnabled() && defaultChoice->isVisibleTo(this))
            defaultChoice->click();
        // Return never reaches the window beneath, even with no default to click.
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        // Decided here rather than by the presenter: a sheet that cannot be dismissed may still
        // take Escape as one of its buttons.
        if (escapeCancels)
            cancelByUser();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
