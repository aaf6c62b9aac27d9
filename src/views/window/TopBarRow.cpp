/*
 * Keeps a window's top row in step with its model and turns clicks into calls on the model or on
 * the callbacks in Calls. Signals from the model are gathered by the refresher into refresh, which
 * updates texts and button states and ends in relayout. That step measures the items, asks
 * TopBarRowLayout for their places and sets geometry and visibility by hand; it also runs alone
 * when the row is resized or the name is typed. The model is held weakly, so handlers check it
 * before use. The source pull-down knows nothing of the model: the row gives it a provider of
 * entries and a callback.
 */
#include "views/window/TopBarRow.h"

#include "session/WindowViewModel.h"
#include "shell/AppCoordinator.h"
#include "views/editing/UnderlinedPlainTextField.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/style/TopBarSectionedPill.h"
#include "views/style/ViewColors.h"

#include <QAction>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace {

using namespace TopBarRowControls;

constexpr int actionSpacing = 6;

// The button starts with an icon and no text, so the help doubles as its accessible name. Only
// Clear all is given a text later, in relayout.
TopBarSessionActionButton *actionButton(
    const QString &icon, QSizeF iconSize, const QString &help, QWidget *parent, bool square = false)
{
    auto *button = new TopBarSessionActionButton(parent);
    TopBarButtonLabel label;
    label.iconName = icon;
    label.iconSize = iconSize;
    button->setLabel(label);
    button->setTint(ViewColors::color(NamedColor::primary));
    button->setSquare(square);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

TopBarSourcePullDown::TopBarSourcePullDown(QWidget *parent)
    : QWidget(parent)
    , runMenu([](QMenu &menu, const QPoint &at) { return menu.exec(at); })
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(int(TopBarRowLayout::rowHeight));
}

void TopBarSourcePullDown::setSourceLabel(const QString &value)
{
    // Refreshes set the label often, so an unchanged one costs no new layout or repaint.
    if (label == value)
        return;
    label = value;
    // The label comes from a fixed set, but the help and the accessible text are built from it
    // like any shown text.
    setToolTip(PlainText::toolTipEscaped(QStringLiteral("Source: ") + label));
    setAccessibleName(QStringLiteral("Source, ") + label);
    updateGeometry();
    update();
}

void TopBarSourcePullDown::setItems(std::function<QList<SourceMenuItem>()> provider)
{
    items = std::move(provider);
}

void TopBarSourcePullDown::setOnPick(std::function<void(qsizetype)> callback)
{
    onPick = std::move(callback);
}

void TopBarSourcePullDown::setMenuRunner(MenuRunner runner)
{
    // Replaces the default, which runs the menu until it closes. With an empty runner a press
    // opens no menu and picks nothing.
    runMenu = std::move(runner);
}

QSize TopBarSourcePullDown::sizeHint() const
{
    // Only the source pill's width is used, so the name and the archive flag passed here are
    // placeholders. relayout takes its widths from the same measure function.
    return {int(std::ceil(TopBarRowLayout::measure(label, QString(), false).sourcePill)),
        int(TopBarRowLayout::rowHeight)};
}

void TopBarSourcePullDown::paintEvent(QPaintEvent *)
{
    TopBarSectionedUtilityPillContent content;
    content.title = QStringLiteral("Source");
    content.detail = BaseFilterNavDetail::value(label);
    content.systemImage = QStringLiteral("square.stack");
    content.isHovered = hovered;
    content.isPressed = pressed;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    content.paint(painter, QRectF(rect()));
}

void TopBarSourcePullDown::mousePressEvent(QMouseEvent *event)
{
    // The whole pill takes the press, whatever part of the label is under it.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // By default showMenu returns only once the menu has closed, so the pill is drawn pressed for
    // as long as the menu is open.
    pressed = true;
    update();
    showMenu(event->globalPosition().toPoint());
    pressed = false;
    update();
}

void TopBarSourcePullDown::showMenu(const QPoint &globalPosition)
{
    if (!items)
        return;
    QMenu menu(this);
    // The provider is asked once per press, and the loop works on that copy, so the stored indexes
    // match the titles shown.
    const QList<SourceMenuItem> entries = items();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction *action = menu.addAction(PlainText::mnemonicEscaped(entries[i].title));
        action->setCheckable(true);
        action->setChecked(entries[i].isOn);
        // The action carries its index, because the title may have been altered by escaping and is
        // no key to the entry.
        action->setData(i);
    }
    QPointer<TopBarSourcePullDown> alive(this);
    QAction *chosen = runMenu ? runMenu(menu, globalPosition) : nullptr;
    if (!alive || !chosen || !onPick)
        return;
    bool ok = false;
    // A failed conversion gives 0, which is also the first entry's index; `ok` tells the two
    // apart.
    const qsizetype index = chosen->data().toLongLong(&ok);
    if (ok)
        onPick(index);
}

void TopBarSourcePullDown::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hovered = true;
    update();
}

void TopBarSourcePullDown::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hovered = false;
    update();
}

TopBarRow::Calls TopBarRow::coordinatorCalls(
    AppCoordinator &coordinator, const QUuid &windowID, ArchiveChooser chooseArchive)
{
    // These callbacks may outlive the coordinator. Once it is gone, rename reports a refusal,
    // isAwaitingSetup answers false and openWindowSetup does nothing.
    const QPointer<AppCoordinator> target(&coordinator);
    Calls calls;
    calls.rename = [target, windowID](const QString &proposed) {
        return target && target->renameWindow(windowID, proposed);
    };
    calls.isAwaitingSetup
        = [target, windowID] { return target && target->open().isAwaitingSetup(windowID); };
    calls.openWindowSetup = [target, windowID] {
        if (!target)
            return;
        target->setWindowPickerSessionID(windowID);
        target->setWindowPickerIsSwitchFlow(true);
    };
    calls.sourceSwitch = TopBarRowControls::coordinatorCalls(coordinator, windowID);
    calls.chooseArchive = std::move(chooseArchive);
    return calls;
}

// Members are initialised in the order the header declares them, so `actions` must stay declared
// before the four buttons that take it as their parent. The constructor fills the row with a
// direct refresh at its end, without waiting for a signal.
TopBarRow::TopBarRow(WindowViewModel &windowModel, Calls rowCalls, QWidget *parent)
    : QWidget(parent)
    , model(&windowModel)
    , calls(std::move(rowCalls))
    , refresher(new CoalescedRefresh(this, [this] { refresh(); }))
    , setup(new TopBarUtilityPillButton(this))
    , name(new UnderlinedPlainTextField(TextStyles::systemFont(16, FontWeight::semibold),
          ViewColors::color(NamedColor::primary, 0.94), {true, false, true}, this))
    , source(new TopBarSourcePullDown(this))
    , baseFilter(new TopBarSectionedUtilityPillButton(this))
    , actions(new QWidget(this))
    , pauseAll(actionButton(
          QStringLiteral("pause.fill"), {11, 11}, QStringLiteral("Pause all lanes"), actions))
    , playAll(actionButton(
          QStringLiteral("play.fill"), {11, 11}, QStringLiteral("Play all lanes"), actions))
    , follow(actionButton(QStringLiteral("arrow.down.left"), {11, 11},
          QStringLiteral("Follow mode"), actions, true))
    , clearAll(actionButton(
          QStringLiteral("broom3-filled"), {12, 12}, QStringLiteral("Clear all"), actions))
    , playShortcut(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), this))
{
    setFixedHeight(int(TopBarRowLayout::rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    TopBarButtonLabel swap;
    swap.iconName = QStringLiteral("swap");
    swap.iconSize = {14, 14};
    setup->setLabel(swap);
    setup->setToolTip(QStringLiteral("Switch window setup"));
    setup->setAccessibleName(QStringLiteral("Switch window setup"));
    // The callbacks in Calls are optional, so each one is tested before it is called.
    connect(setup, &QAbstractButton::clicked, this, [this] {
        if (calls.openWindowSetup)
            calls.openWindowSetup();
    });

    name->setAccessibleName(QStringLiteral("Session name"));
    // Losing the focus is what commits a name; typing only changes the draft and the field's
    // width.
    name->setOnFocusChange([this](bool focused) { nameFocusChanged(focused); });
    // The field is as wide as its draft.
    connect(name, &QLineEdit::textChanged, this, [this] { relayout(); });

    // Runs at each press and reads the document then, so the check mark follows the current
    // source. Host stands in once the model is gone.
    source->setItems([this] {
        return sourceMenuItems(model ? model->document().logSource : SessionLogSource::host);
    });
    source->setOnPick([this](qsizetype index) {
        // The entries are built again rather than kept from the press, since the document may have
        // changed while the menu was open. An index that no longer names an entry gives no item,
        // and nothing is switched.
        const auto item = pickedItem(
            sourceMenuItems(model ? model->document().logSource : SessionLogSource::host), index);
        if (item)
            switchSource(item->source);
    });

    baseFilter->setTitle(QStringLiteral("Base Filter"));
    baseFilter->setTruncatesDetail(true);
    connect(baseFilter, &QAbstractButton::clicked, this, [this] {
        if (model)
            model->onOpenBaseFilterSheet();
    });

    // Inside `actions` an ordinary layout places the buttons, so relayout has only one span to set
    // for the whole group, and hidden buttons leave no gap.
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(actionSpacing);
    for (QWidget *button : {static_cast<QWidget *>(pauseAll), static_cast<QWidget *>(playAll),
             static_cast<QWidget *>(follow), static_cast<QWidget *>(clearAll)})
        row->addWidget(button);
    clearAll->setAccessibleName(QStringLiteral("Clear all"));
    connect(pauseAll, &QAbstractButton::clicked, this, [this] { pauseAllLanes(); });
    connect(playAll, &QAbstractButton::clicked, this, [this] { playAllLanes(); });
    connect(follow, &QAbstractButton::clicked, this, [this] {
        if (model)
            model->goLive();
    });
    connect(clearAll, &QAbstractButton::clicked, this, [this] {
        if (model)
            model->clearBuffers();
    });
    playShortcut->setContext(Qt::WindowShortcut);
    connect(playShortcut, &QShortcut::activated, this, [this] {
        // Enabled in step with the button; checked again since the shortcut may be delivered
        // after the state changed.
        if (playAll->isVisible() && playAll->isEnabled())
            playAllLanes();
    });

    // A burst of these signals need not cause as many refreshes: the refresher holds one pending,
    // which flushRefresh or showing the row can run at once.
    refresher->watch(&windowModel, &WindowViewModel::documentChanged);
    refresher->watch(&windowModel, &WindowViewModel::hasAnyEventsChanged);
    refresher->watch(&windowModel, &WindowViewModel::simulatorDisconnectedChanged);
    refresh();
}

TopBarRow::~TopBarRow()
{
    // Taking the window down moves the focus away; that is no rename.
    name->setOnFocusChange({});
}

void TopBarRow::flushRefresh()
{
    refresher->flush();
}

void TopBarRow::refresh()
{
    if (!model)
        return;
    const WindowState &document = model->document();
    // The draft follows the document's name, except while the user edits it.
    if (document.name != shownDocumentName) {
        // The comparison is with the last name taken from the document, not with the field's text.
        // If the document says "A" and the user has typed "AB", a refresh caused by some other
        // change still sees "A" and leaves the draft alone.
        shownDocumentName = document.name;
        name->setValue(document.name);
    }
    source->setSourceLabel(sourceLabel(document.logSource, model->simulatorDisconnected()));

    // One answer drives the prompt, the opacity and the tool tip, so the three cannot disagree.
    const bool needsSetup = needsBaseFilterSetup(document);
    baseFilter->setDetail(model->baseFilterSummary());
    baseFilter->setShowsSetupPrompt(needsSetup);
    baseFilter->setContentOpacity(needsSetup ? baseFilterSetupOpacity : 1.0);
    ViewText::setToolTipIfChanged(
        baseFilter, needsSetup ? baseFilterSetupHelp : baseFilterEditHelp);

    const ActionStates states = actionStates(document, model->hasAnyEvents());
    // Pause and Play share their place with Follow: exactly one of the two sets is shown.
    pauseAll->setVisible(states.showsPauseAndPlay);
    playAll->setVisible(states.showsPauseAndPlay);
    follow->setVisible(!states.showsPauseAndPlay);
    pauseAll->setEnabled(states.pauseAndPlayEnabled);
    playAll->setEnabled(states.pauseAndPlayEnabled);
    follow->setEnabled(states.followEnabled);
    clearAll->setEnabled(states.clearAllEnabled);
    // Takes the same flag as the Play button, so the keys do nothing while that button is
    // disabled.
    playShortcut->setEnabled(states.pauseAndPlayEnabled);
    // Must come last: it measures the source label and reads the log source, both of which may
    // just have changed.
    relayout();
}

void TopBarRow::relayout()
{
    if (!model)
        return;
    const WindowState &document = model->document();
    const bool archive = document.logSource == SessionLogSource::logArchive;
    // The field's current text is measured rather than the document's name, so the name's place
    // grows while the user types.
    const TopBarRowLayout::ItemWidths widths
        = TopBarRowLayout::measure(source->sourceLabel(), name->text(), archive);
    placed = TopBarRowLayout::layout(widths, width());

    TopBarButtonLabel clear = clearAll->label();
    const QString clearText = placed.flags.fullActions ? QStringLiteral("Clear all") : QString();
    // Resizing runs this code repeatedly, so the label is set again only when the text appears or
    // disappears, or when no icon is set.
    if (clear.text != clearText || clear.iconName.isEmpty()) {
        clear.iconName = QStringLiteral("broom3-filled");
        clear.iconSize = {12, 12};
        clear.text = clearText;
        clear.font = TextStyles::font(TextStyle::caption, FontWeight::semibold);
        clearAll->setLabel(clear);
    }

    const int h = int(TopBarRowLayout::rowHeight);
    // No span means that the item has no room and is hidden. The position is cut to whole pixels
    // and the width rounded up: x 10.6 with width 50.2 becomes 10 and 51.
    const auto put = [h](QWidget *widget, const std::optional<TopBarRowLayout::Span> &span) {
        widget->setVisible(span.has_value());
        if (span)
            widget->setGeometry(int(span->x), 0, int(std::ceil(span->width)), h);
    };
    put(setup, placed.setupButton);
    put(name, placed.name);
    put(source, placed.sourcePill);
    put(baseFilter, placed.baseFilterPill);
    put(actions, placed.actions);
}

void TopBarRow::nameFocusChanged(bool focused)
{
    // Gaining the focus needs no action; only leaving the field proposes its text as the name.
    if (focused || !model)
        return;
    // Without a rename callback the result is false, so the draft is dropped like a refused name.
    // The model is tested again below because the callback runs code outside this row, which may
    // have destroyed it.
    const bool renamed = calls.rename && calls.rename(name->text());
    // A refused name goes back to the document's; an accepted one arrives with the document.
    if (!renamed && model)
        name->setValue(model->document().name);
}

void TopBarRow::switchSource(SessionLogSource choice)
{
    if (!model)
        return;
    // The source and the setup state are read before anything is switched, so the decision rests
    // on the state at the time of the pick. A missing isAwaitingSetup counts as false.
    const SourceSwitchContext context{
        model->document().logSource, calls.isAwaitingSetup && calls.isAwaitingSetup()};
    TopBarRowControls::switchSource(choice, context, calls.sourceSwitch, calls.chooseArchive);
}

void TopBarRow::pauseAllLanes()
{
    if (model)
        model->pauseAll(true);
}

void TopBarRow::playAllLanes()
{
    if (!model)
        return;
    // Playing does more than undo Pause all: after the lanes resume it also goes live, the same
    // call that the Follow button makes.
    model->resumeAll(true);
    model->goLive();
}

QSize TopBarRow::sizeHint() const
{
    // The width is only a preference, as the row expands to what it is given.
    return {600, int(TopBarRowLayout::rowHeight)};
}

QSize TopBarRow::minimumSizeHint() const
{
    // A minimum of 0 lets the window become narrower than the items together; relayout then hides
    // or shortens them instead of the row holding the window open.
    return {0, int(TopBarRowLayout::rowHeight)};
}

void TopBarRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes no text or state, so the items are placed again without a full refresh.
    relayout();
}

void TopBarRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs a refresh still pending from before the row was shown, so that it does not first appear
    // with old contents.
    refresher->flush();
}
