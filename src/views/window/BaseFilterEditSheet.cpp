/*
 * Builds the sheet that edits a window's base filter and the small confirmation sheet stacked on
 * it, and wires both to a controller that makes the decisions. Clicks, keys and edits call the
 * controller in `logic`. It answers through hooks that close the sheet, show or close the
 * confirmation, or run refresh(), which copies the controller's state back into the widgets.
 * Sheets are created through present(), which also reports their dismissal to the controller. A
 * process-wide registry lists the sheets, so that quitting can end each one.
 */
#include "views/window/BaseFilterEditSheet.h"

#include "filter/PredicateCompiler.h"
#include "storage/AppSettings.h"
#include "views/editing/BaseFilterAdvancedEditor.h"
#include "views/editing/FilterDiagnosticRow.h"
#include "views/editing/FilterFocusGroup.h"
#include "views/editing/FilterOperatorsHelp.h"
#include "views/editing/LaneFilterFieldsSection.h"
#include "views/editing/PlainPredicateTextEditor.h"
#include "views/style/Icons.h"
#include "views/style/TextStyles.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/style/ViewColors.h"
#include "views/window/SheetHost.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Holds plain pointers and owns none of them. The constructor adds a sheet; closeSheet() or the
// destructor takes it out, so a destroyed sheet is never left in the list.
QList<BaseFilterEditSheet *> &registry()
{
    static QList<BaseFilterEditSheet *> sheets;
    return sheets;
}

QPushButton *makeSheetButton(const QString &title, NamedColor tint, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    // A single ampersand in a button's text marks a shortcut letter in Qt and is not drawn, so
    // each one is doubled: "Save & Close" is set as "Save && Close" and shows one ampersand.
    button->setText(QString(title).replace(u'&', QStringLiteral("&&")));
    button->setFont(TextStyles::font(TextStyle::caption, FontWeight::semibold));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, ViewColors::color(tint));
    button->setPalette(palette);
    button->setAutoDefault(false);
    return button;
}

QLabel *styledLabel(const QString &text, const QFont &font, NamedColor color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text is forced before the text is set, because QLabel otherwise detects rich text by
    // itself. A message that contains angle brackets, such as an error refused by the save action,
    // is then shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ViewColors::color(color));
    label->setPalette(palette);
    return label;
}

// The sheet's own buttons in the session action style, label in caption semibold.
QAbstractButton *makeActionButton(const QString &title, NamedColor tint, QWidget *parent)
{
    auto *button = new TopBarSessionActionButton(parent);
    TopBarButtonLabel label;
    label.text = title;
    label.font = TextStyles::font(TextStyle::caption, FontWeight::semibold);
    button->setLabel(label);
    button->setTint(ViewColors::color(tint));
    button->setAccessibleName(title);
    return button;
}

bool isPlainReturn(const QKeyEvent *event)
{
    // Enter on the numeric keypad carries KeypadModifier, so that bit is dropped before the
    // comparison. Shift, Control, Alt or Meta still make the key not plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && modifiers == Qt::NoModifier;
}

// Both help texts end in a space because the link text is appended directly after them.
const QString simpleHelpText
    = QStringLiteral("The base filter applies to all lanes in this window. ");
const QString advancedHelpText = QStringLiteral(
    "The base filter applies to all lanes in this window. Use NSPredicate syntax with log keys "
    "such as subsystem, process, composedMessage, and processIdentifier. See ");
// An in-app link for the help label. openLink() offers it to the controller before anything is
// opened outside.
const QString specialOperatorsLink = QStringLiteral("quillmere://special-operators");

} // namespace

AllLogsOnDeviceConfirmSheet::AllLogsOnDeviceConfirmSheet(const QString &title,
    const QString &confirmButtonTitle, const QString &message, QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(styledLabel(title, TextStyles::font(TextStyle::title2, FontWeight::semibold),
        NamedColor::primary, this));
    column->addWidget(
        styledLabel(message, TextStyles::font(TextStyle::body), NamedColor::secondary, this));
    dontShowAgain = new QCheckBox(QStringLiteral("Don't show this again"), this);
    connect(dontShowAgain, &QCheckBox::toggled, this,
        &AllLogsOnDeviceConfirmSheet::dontShowAgainChanged);
    column->addWidget(dontShowAgain);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel = makeSheetButton(QStringLiteral("Cancel"), NamedColor::primary, this);
    confirm = makeSheetButton(confirmButtonTitle, NamedColor::accent, this);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &AllLogsOnDeviceConfirmSheet::cancelled);
    connect(confirm, &QPushButton::clicked, this, &AllLogsOnDeviceConfirmSheet::confirmed);
    // Focus given to the sheet as a whole lands on the confirm button.
    setFocusProxy(confirm);
}

void AllLogsOnDeviceConfirmSheet::keyPressEvent(QKeyEvent *event)
{
    // Default buttons are a QDialog feature and this is a plain QWidget, so a Return that reaches
    // the sheet has to be turned into confirmed() here.
    if (isPlainReturn(event)) {
        event->accept();
        emit confirmed();
        return;
    }
    QWidget::keyPressEvent(event);
}

BaseFilterEditSheet *BaseFilterEditSheet::present(
    SheetHost &host, const FieldConfig &current, SaveAction onSave, AppSettings &settings)
{
    auto *sheet = new BaseFilterEditSheet(host, current, std::move(onSave), settings);
    // The sheet has no cancel shortcut: Escape in a field only leaves the field.
    host.present(sheet, SheetOptions{.onCancel = {}, .escapeCancels = false});
    QObject::connect(&host, &SheetHost::backdropPressed, sheet, &BaseFilterEditSheet::clickAway);
    // The host also presents the confirmation sheet, so the panel is compared to make sure that
    // only this sheet's own dismissal ends its controller. Using the sheet as the context object
    // drops the connection when the sheet is destroyed.
    QObject::connect(&host, &SheetHost::dismissed, sheet, [sheet](QWidget *panel, SheetDismissal) {
        if (panel == sheet)
            sheet->logic->disappeared();
    });
    return sheet;
}

void BaseFilterEditSheet::dismissAllForQuit()
{
    // Iterates over a copy because a sheet that closes through closeSheet() removes itself from
    // the registry, which would invalidate the iterators of a loop over the registry itself.
    const QList<BaseFilterEditSheet *> sheets = registry();
    for (BaseFilterEditSheet *sheet : sheets)
        sheet->logic->disappeared();
}

QList<BaseFilterEditSheet *> BaseFilterEditSheet::openSheets()
{
    QList<BaseFilterEditSheet *> open;
    for (BaseFilterEditSheet *sheet : registry()) {
        // A sheet can stay registered until its destructor runs, so one whose controller has
        // already closed is skipped.
        if (!sheet->logic->isClosed())
            open.append(sheet);
    }
    return open;
}

BaseFilterEditSheet::BaseFilterEditSheet(
    SheetHost &sheetHost, const FieldConfig &current, SaveAction onSave, AppSettings &appSettings)
    : host(&sheetHost)
    , settings(appSettings)
{
    registry().append(this);
    // The hooks capture `this` without a guard. That holds because the sheet owns the controller,
    // so the hooks do not outlive the sheet.
    BaseFilterSheetController::Hooks hooks;
    hooks.onSave = std::move(onSave);
    hooks.suppressConfirm = [this] { return settings.suppressAllLogsOnDeviceConfirm(); };
    hooks.storeSuppressConfirm = [this] { settings.setSuppressAllLogsOnDeviceConfirm(true); };
    hooks.closeSheet = [this] { closeSheet(); };
    hooks.presentConfirm = [this] { showConfirm(); };
    hooks.closeConfirm = [this] { closeConfirm(); };
    // refresh() uses widget pointers that are set further down in this constructor, so this hook
    // must not fire until they all exist.
    hooks.changed = [this] { refresh(); };
    logic = std::make_unique<BaseFilterSheetController>(current, std::move(hooks));

    setMinimumSize(minimumSheetWidth, minimumSheetHeight);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(10, 20, 10, 8);
    header->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setFixedSize(15, 15);
    icon->setPixmap(IconCache::shared().pixmap("funnel-fill", QSizeF(15, 15), devicePixelRatioF(),
        ViewColors::color(NamedColor::secondary)));
    titleRow->addWidget(icon);
    auto *titleLabel = styledLabel(title, TextStyles::font(TextStyle::title3, FontWeight::semibold),
        NamedColor::primary, this);
    titleLabel->setWordWrap(false);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    titleRow->addSpacing(8);
    pill = new BaseFilterModePill(this);
    titleRow->addWidget(pill);
    header->addLayout(titleRow);

    const QColor helpColor = ViewColors::color(NamedColor::secondary);
    simpleHelp = makeLinkedHelpLabel(simpleHelpText, logic->specialOperatorsLinkText(), QString(),
        specialOperatorsLink, helpColor, this);
    simpleHelp->setFont(TextStyles::font(TextStyle::caption));
    connect(simpleHelp, &QLabel::linkActivated, this, &BaseFilterEditSheet::openLink);
    header->addWidget(simpleHelp);
    operatorsClip = new QWidget(this);
    auto *clipLayout = new QVBoxLayout(operatorsClip);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    operators = new FilterSpecialOperatorsList(operatorsClip);
    operators->setFont(TextStyles::font(TextStyle::caption));
    QPalette operatorsPalette = operators->palette();
    operatorsPalette.setColor(QPalette::WindowText, helpColor);
    operators->setPalette(operatorsPalette);
    clipLayout->addWidget(operators, 0, Qt::AlignTop);
    // A maximum height of 0 is the collapsed state. animateOperators() opens the list by raising
    // this limit, and until then mouse events pass through the clip.
    operatorsClip->setMaximumHeight(0);
    operatorsClip->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(operatorsClip);
    const QString docs = filterDocsUrl(QStringLiteral("base-filter")).value_or(QUrl()).toString();
    advancedHelp = makeLinkedHelpLabel(
        advancedHelpText, QStringLiteral("docs"), QStringLiteral("."), docs, helpColor, this);
    advancedHelp->setFont(TextStyles::font(TextStyle::caption));
    // This link goes straight to the desktop and does not pass through openLink(), so the
    // controller is not asked about it.
    connect(advancedHelp, &QLabel::linkActivated, this,
        [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    header->addWidget(advancedHelp);
    root->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bodyHost = new QWidget;
    // The order in which the pages are added fixes their indexes: 0 is the fields page and 1 the
    // advanced page. refresh() selects them by these numbers.
    bodies = new QStackedLayout(bodyHost);
    LaneFilterFieldsSection::Options fieldOptions;
    fieldOptions.baseFieldConfig = FieldConfig::empty();
    fieldOptions.authoringRole = FilterAuthoringRole::base();
    fieldOptions.horizontalInset = 10;
    // Refreshing the fields may itself report a change. The flag keeps such an echo from reaching
    // the controller as if the user had typed.
    fieldOptions.onFieldChange = [this] {
        if (!refreshing)
            logic->fieldChanged();
    };
    fieldOptions.onSubmitField = [this] { logic->autosaveIfNeeded(); };
    fieldOptions.onCommandEnter = [this] { logic->saveIfValid(); };
    fields = new LaneFilterFieldsSection(
        LaneFilterFieldsSection::Binding{
            .get = [this] { return logic->draft(); },
            .set = [this](const FieldConfig &edited) { logic->fieldsDraft() = edited; },
        },
        std::move(fieldOptions));
    bodies->addWidget(fields);
    auto *advancedPage = new QWidget;
    auto *advancedLayout = new QVBoxLayout(advancedPage);
    advancedLayout->setContentsMargins(10, 12, 10, 12);
    advanced = new BaseFilterAdvancedEditor(advancedGroup, advancedPage);
    advancedLayout->addWidget(advanced);
    advancedLayout->addStretch(1);
    // The initial text is set before textEdited is connected, so filling the editor cannot come
    // back to the controller as an edit.
    advanced->setText(logic->draft().rawPredicate);
    advanced->setOnCommandEnter([this] { logic->saveIfValid(); });
    connect(advanced, &BaseFilterAdvancedEditor::textEdited, this,
        [this](const QString &text) { logic->setRawPredicate(text); });
    bodies->addWidget(advancedPage);
    scroll->setWidget(bodyHost);
    root->addWidget(scroll, 1);

    error = styledLabel(QString(), TextStyles::font(TextStyle::caption), NamedColor::red, this);
    error->setContentsMargins(10, 0, 10, 0);
    error->hide();
    root->addWidget(error);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 12, 10, 12);
    buttons->setSpacing(6);
    cancel = makeActionButton(QStringLiteral("Cancel"), NamedColor::primary, this);
    save = makeActionButton(QStringLiteral("Save"), NamedColor::accent, this);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(save);
    root->addLayout(buttons);

    connect(pill, &BaseFilterModePill::simpleSelected, this, [this] { logic->switchToSimple(); });
    connect(
        pill, &BaseFilterModePill::advancedSelected, this, [this] { logic->switchToAdvanced(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { logic->cancel(); });
    connect(save, &QAbstractButton::clicked, this, [this] { logic->save(); });
    // Runs last, when all widgets exist, and brings them to the controller's starting state.
    refresh();
}

BaseFilterEditSheet::~BaseFilterEditSheet()
{
    // closeSheet() may have removed the sheet already; removeAll() then finds nothing and does no
    // harm.
    registry().removeAll(this);
}

QLabel *BaseFilterEditSheet::helpLabel() const
{
    return logic->isAdvanced() ? advancedHelp : simpleHelp;
}

bool BaseFilterEditSheet::isOperatorsListShown() const
{
    return logic->showingSpecialOperators();
}

void BaseFilterEditSheet::openLink(const QString &link)
{
    const QUrl url(link);
    if (!logic->handleOpenUrl(url))
        QDesktopServices::openUrl(url);
}

void BaseFilterEditSheet::clickAway()
{
    logic->clickAway();
}

void BaseFilterEditSheet::keyPressEvent(QKeyEvent *event)
{
    // The controller is offered the key first. Only when it declines is the key tested as a plain
    // Return, and everything else goes on to QWidget.
    if (logic->handleCommandReturn(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // Return that no field took is the sheet's default action.
    if (isPlainReturn(event)) {
        // The key is accepted even when Save is disabled, so a Return on an invalid draft ends
        // here and does not travel on to a parent widget.
        event->accept();
        if (save->isEnabled())
            logic->save();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BaseFilterEditSheet::refresh()
{
    // Setting widgets below can lead back here through the `changed` hook. Such a nested call is
    // dropped and not replayed afterwards.
    if (refreshing)
        return;
    refreshing = true;
    const bool isAdvanced = logic->isAdvanced();
    pill->setAdvanced(isAdvanced);
    simpleHelp->setVisible(!isAdvanced);
    advancedHelp->setVisible(isAdvanced);
    // The link text comes from the controller and can differ between refreshes, so the whole help
    // text is set again each time.
    setLinkedHelpText(simpleHelp, simpleHelpText, logic->specialOperatorsLinkText(), QString(),
        specialOperatorsLink, ViewColors::color(NamedColor::secondary));
    // The list is collapsed in advanced mode even if the controller still says it is showing, so
    // both conditions must hold.
    animateOperators(!isAdvanced && logic->showingSpecialOperators());
    bodies->setCurrentIndex(isAdvanced ? 1 : 0);
    // Only the page of the current mode is updated. The other keeps its old content until a
    // refresh runs in its own mode.
    if (!isAdvanced) {
        fields->refresh();
        fields->setPreviewPredicate(compiledPredicate(logic->draft()));
    } else {
        advanced->setText(logic->draft().rawPredicate);
        advanced->setBanner(logic->banner());
    }
    const auto &message = logic->errorMessage();
    // Without a message the old text stays in the label and the line is just hidden. An unchanged
    // message is not set again.
    if (message && error->text() != *message)
        error->setText(*message);
    error->setVisible(message.has_value());
    save->setEnabled(!logic->hasBlockingError());
    refreshing = false;
}

// Moves the clip's height limit towards the list's preferred height or towards 0. refresh() calls
// this every time, so it must do nothing when the target has not changed.
void BaseFilterEditSheet::animateOperators(bool shown)
{
    const int target = shown ? operators->sizeHint().height() : 0;
    // Set before the early returns, so mouse handling matches the requested state at once and does
    // not wait for the animation.
    operatorsClip->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    const int now = operatorsClip->maximumHeight();
    // Once an animation exists, its end value tells where the list is heading or already rests.
    // Restarting it for the same target would stretch out the movement on each refresh.
    if (operatorsAnimation && operatorsAnimation->endValue().toInt() == target)
        return;
    // Covers the first calls: a collapsed list that should stay collapsed has 0 on both sides, and
    // no animation is created.
    if (!operatorsAnimation && now == target)
        return;
    if (!operatorsAnimation) {
        operatorsAnimation = new QVariantAnimation(this);
        operatorsAnimation->setDuration(operatorsAnimationMs);
        operatorsAnimation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(operatorsAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { operatorsClip->setMaximumHeight(value.toInt()); });
    }
    operatorsAnimation->stop();
    // Starting from the present height avoids a jump when the direction turns midway. If a list of
    // height 90 has opened to 40 and is then hidden, the new run goes from 40 to 0.
    operatorsAnimation->setStartValue(now);
    operatorsAnimation->setEndValue(target);
    operatorsAnimation->start();
}

void BaseFilterEditSheet::showConfirm()
{
    // `host` becomes null when the host is destroyed, and a non-null `confirm` means the question
    // is already up, so a second one is never stacked.
    if (!host || confirm)
        return;
    confirm = new AllLogsOnDeviceConfirmSheet(BaseFilterSheetController::confirmTitle,
        BaseFilterSheetController::confirmButtonTitle, BaseFilterSheetController::confirmMessage);
    connect(confirm, &AllLogsOnDeviceConfirmSheet::dontShowAgainChanged, this,
        [this](bool on) { logic->setDontShowConfirmAgain(on); });
    connect(confirm, &AllLogsOnDeviceConfirmSheet::confirmed, this,
        [this] { logic->confirmUnfiltered(); });
    connect(
        confirm, &AllLogsOnDeviceConfirmSheet::cancelled, this, [this] { logic->cancelConfirm(); });
    // Escape leads to the same cancelConfirm() as the Cancel button, so the controller sees one
    // kind of refusal.
    host->present(confirm,
        SheetOptions{.onCancel = [this] { logic->cancelConfirm(); }, .escapeCancels = true});
}

void BaseFilterEditSheet::closeConfirm()
{
    if (host && confirm)
        host->dismiss(confirm, SheetDismissal::presenterChanged);
    // Cleared by hand because the QPointer becomes null only when the widget is destroyed, which
    // may be later than its dismissal. A leftover value would make showConfirm() return early.
    confirm = nullptr;
}

void BaseFilterEditSheet::closeSheet()
{
    // The confirmation lies on top of this sheet and goes first. The sheet leaves the registry
    // before the host dismisses it, and no member is used after that call.
    closeConfirm();
    registry().removeAll(this);
    if (host)
        host->dismiss(this, SheetDismissal::presenterChanged);
}
