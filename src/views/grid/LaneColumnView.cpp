/*
 * Ties one lane's widgets to the window session. User actions are passed to the session or the
 * coordinator, and the session's signals schedule a coalesced refresh that reads the lane again
 * and updates the header, the search bar and the choice between editor and list. The edit flow
 * holds the draft that the editor panel reads and writes through callbacks, and its colour
 * overrides the stored one while it exists. Editing starts and ends on screen when a refresh sees
 * the session's editing set change, so code that needs the result at once flushes the refresher
 * after calling the session.
 */
#include "views/grid/LaneColumnView.h"

#include "filter/PredicateCompiler.h"
#include "session/WindowViewModel.h"
#include "shell/AppCoordinator.h"
#include "storage/AppSettings.h"
#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterTokenField.h"
#include "views/editing/LaneEditPanel.h"
#include "views/grid/LaneColumnHeader.h"
#include "views/grid/LaneLogListView.h"
#include "views/grid/LogRowStyleSource.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Icons.h"
#include "views/style/LaneChrome.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

// --- colour tokens ---

namespace {

LaneColorScheme schemeOf(Appearance appearance)
{
    return appearance == Appearance::dark ? LaneColorScheme::Dark : LaneColorScheme::Light;
}

} // namespace

LaneColorTokens LaneColorTokenCache::derive(const QString &hex, Appearance appearance)
{
    // The given colour just selects a preset. If that preset has no step "9", the given text
    // itself goes to laneHex in its place.
    const LaneColorPreset preset = nearestLaneColorPreset(hex);
    const QString step = laneColorScaleStep(preset, QStringLiteral("9")).value_or(hex);
    return LaneColorTokens(preset, laneHex(preset, step), schemeOf(appearance));
}

bool LaneColorTokenCache::holds(const QString &hex, Appearance appearance) const
{
    return cached && cachedHex == hex && cachedAppearance == appearance;
}

LaneColorTokens LaneColorTokenCache::tokens(const QString &hex, Appearance appearance) const
{
    // A miss is derived again on each call and counted, since this const method leaves the stored
    // entry alone. Call refresh first when the same colour will be asked for repeatedly.
    if (holds(hex, appearance))
        return *cached;
    ++derived;
    return derive(hex, appearance);
}

void LaneColorTokenCache::refresh(const QString &hex, Appearance appearance)
{
    // The key and the tokens are replaced together, so holds() cannot match a new colour against
    // old tokens. This derives even when the entry already matches; callers check holds() first.
    cachedHex = hex;
    cachedAppearance = appearance;
    ++derived;
    cached = derive(hex, appearance);
}

// --- the editing flow ---

LaneColumnEditFlow::LaneColumnEditFlow(WindowViewModel &session, QUuid laneID)
    : session(session)
    , laneID(laneID)
{
}

const LaneModel *LaneColumnEditFlow::lane() const
{
    // The result points into the session's lane list, so use it before anything changes that list.
    // It is null once the lane is gone.
    for (const LaneModel &candidate : session.document().lanes)
        if (candidate.id == laneID)
            return &candidate;
    return nullptr;
}

bool LaneColumnEditFlow::syncWithSession()
{
    // The session's set is the authority and the local flag just remembers the last answer, which
    // makes each change reported once. A second call with no change in between returns false and
    // leaves the draft alone.
    const bool now = session.editingLaneIDs().contains(laneID);
    if (now == editing)
        return false;
    editing = now;
    if (editing) {
        // If the lane is already missing, no draft is taken here and draftLane() falls through to
        // a default lane.
        if (const LaneModel *current = lane())
            editDraft = *current;
    } else {
        editDraft.reset();
        // A request still raised when editing ends is dropped here, so the next editor does not
        // open with a commit waiting.
        doneRequested = false;
    }
    return true;
}

void LaneColumnEditFlow::toggleEditing()
{
    // Neither branch changes the editing flag. Beginning asks the session, and the flag follows in
    // syncWithSession(); while editing, the request goes to the editor, which commits through its
    // own callback.
    if (!editing) {
        session.beginEditing(laneID);
        return;
    }
    setDoneRequested(true);
}

void LaneColumnEditFlow::setDoneRequested(bool requested)
{
    // The callback fires on the change from false to true. Raising a request that is still up does
    // nothing, so the editor has to lower it before another one can be announced.
    if (doneRequested == requested)
        return;
    doneRequested = requested;
    if (requested && onDoneRequested)
        onDoneRequested();
}

LaneModel LaneColumnEditFlow::defaultLane()
{
    LaneModel lane;
    // Each call makes a new ID, so two default lanes differ from each other and from the lane this
    // flow was built for.
    lane.id = QUuid::createUuid();
    lane.predicate = QStringLiteral("FALSEPREDICATE");
    // Black is used to pick a preset, and the lane gets that preset's lane colour rather than
    // black itself.
    const LaneColorPreset preset = nearestLaneColorPreset(QStringLiteral("#000000"));
    lane.colorHex = laneHex(preset, laneColorScaleStep(preset, QStringLiteral("9")).value_or(""));
    lane.width = LaneModel::standardWidth;
    lane.order = 0;
    lane.isVisible = true;
    lane.matchMode = MatchMode::Filtered;
    lane.timestampFormat = TimestampFormat::Time;
    lane.retentionHistoryLimit = LaneModel::nearestHistoryLimit(1000);
    lane.isPaused = false;
    lane.syncLocalSearchWithMessageFilter();
    return lane;
}

LaneModel LaneColumnEditFlow::draftLane() const
{
    // The order matters: the draft holds edits the document does not have yet, so it must win over
    // the stored lane.
    if (editDraft)
        return *editDraft;
    if (const LaneModel *current = lane())
        return *current;
    return defaultLane();
}

void LaneColumnEditFlow::setDraftLane(const LaneModel &value)
{
    editDraft = value;
}

std::optional<QString> LaneColumnEditFlow::commitEditing(bool matchAll)
{
    // Without a draft this commits the document's lane, or a default one if that is gone too. The
    // error is stored on success as well, which clears the message of an earlier failed attempt.
    // After a failure the draft stays, so the user's edits survive for another try.
    std::optional<QString> error = session.commitEdit(draftLane(), matchAll);
    editError = error;
    if (!error)
        editDraft.reset();
    return error;
}

void LaneColumnEditFlow::cancelEditing()
{
    // The editing flag is still set after this call; it drops when syncWithSession() next finds
    // the lane outside the session's set. Until then, with the draft gone, draftLane() reads the
    // document.
    session.cancelEditing(laneID);
    editDraft.reset();
    editError.reset();
}

QString LaneColumnEditFlow::currentColorHex() const
{
    if (editDraft)
        return editDraft->colorHex;
    if (const LaneModel *current = lane())
        return current->colorHex;
    return {};
}

// --- the search bar ---

LaneSearchBarState laneSearchBarState(const LaneModel &lane, const WindowState &document)
{
    LaneSearchBarState state;
    state.text = lane.fieldConfig.messageContains;
    state.clearVisible = !state.text.isEmpty();
    // The role carries the window's base filter settings, so the lane's fields are checked in that
    // context and not alone. Diagnostics for fields other than the message are left out, because
    // the search bar edits just the message text.
    const FilterAuthoringRole role
        = FilterAuthoringRole::lane(document.baseFieldConfig, document.baseUsesGlobalLogStream);
    for (const FilterDiagnostic &d : filterDiagnostics(lane.fieldConfig, false, role))
        if (d.field == FilterFieldKind::Message)
            state.diagnostics.append(d);
    return state;
}

namespace {

// The timers of the whole application, for the views that have no clock of their own.
Scheduler &applicationScheduler()
{
    // The timer object is a child of the application and is deleted with it. The QPointer then
    // turns null, so a later application object gets a new scheduler instead of a dangling one.
    static QPointer<TimerScheduler> shared;
    if (!shared)
        shared = new TimerScheduler(QCoreApplication::instance());
    return *shared;
}

// A flat button that draws one template icon centred in its frame.
class TemplateIconButton final : public QAbstractButton {
public:
    TemplateIconButton(const char *icon, QSize frame, double iconSize, QWidget *parent)
        : QAbstractButton(parent)
        , icon(icon)
        , iconSize(iconSize)
    {
        setFixedSize(frame);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    void setColor(const QColor &value)
    {
        if (color == value)
            return;
        color = value;
        update();
    }
    // Invisible in its place: nothing drawn, no clicks.
    void setShown(bool value)
    {
        if (shown == value)
            return;
        shown = value;
        setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
        setEnabled(shown);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!shown)
            return;
        QPainter painter(this);
        QRectF square(0, 0, iconSize, iconSize);
        square.moveCenter(QRectF(rect()).center());
        IconCache::shared().paint(painter, square, icon, color);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the button; the callers pass
    // string literals.
    const char *icon;
    double iconSize;
    QColor color;
    bool shown = true;
};

void setBackground(QWidget *widget, const QColor &color)
{
    // Changing a copy of the widget's own palette keeps its other colours. The Window colour is
    // painted because auto fill is switched on.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// --- the column ---

LaneColumnView::LaneColumnView(WindowViewModel &session, AppCoordinator &coordinator,
    AppSettings &settings, QUuid laneID, QWidget *parent)
    : QWidget(parent)
    , session(session)
    , coordinator(coordinator)
    , settings(settings)
    , lane(laneID)
    , clock(session.scheduler() ? session.scheduler() : &applicationScheduler())
    , flow(session, laneID)
    , refresher(new CoalescedRefresh(this, [this] { refresh(); }))
    , headerView(new LaneColumnHeader(*clock, this))
    , content(new QStackedWidget(this))
    , editorPage(new QWidget)
    , editorLayout(new QVBoxLayout(editorPage))
    , errorLabel(PlainText::makeLabel(QString(), editorPage))
    , listPage(new QWidget)
    , listPageLayout(new QVBoxLayout(listPage))
    , searchFocus(new TemplateIconButton(
          "magnifying-glass", QSize(searchIconSize, searchRowHeight), searchIconSize, listPage))
    , search(new FilterTokenField(FilterFieldKind::Message, true, listPage))
    , clear(new TemplateIconButton("xmark", QSize(clearButtonSize, clearButtonSize), 10, listPage))
    , list(new LaneLogListView(
          session, laneID, LogRowStyleSource::of(coordinator, settings), listPage))
    , paddingAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(headerView);
    stack->addWidget(content, 1);
    content->addWidget(listPage);
    content->addWidget(editorPage);

    // The editor page: the editor, then the last commit's error.
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    errorLabel->setFont(TextStyles::font(TextStyle::caption));
    errorLabel->setWordWrap(true);
    errorLabel->setContentsMargins(8, 8, 8, 8);
    QPalette errorPalette = errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, ViewColors::color(NamedColor::red));
    errorLabel->setPalette(errorPalette);
    errorLabel->hide();
    // The label is the first item in this layout. openEditor() later inserts the panel at index 0,
    // which puts the error below it.
    editorLayout->addWidget(errorLabel);
    setBackground(editorPage, ViewColors::color(NamedColor::textBackground));

    // The list page: the search row, its line, then the list.
    listPageLayout->setContentsMargins(0, 0, 0, 0);
    listPageLayout->setSpacing(0);
    auto *searchRow = new QWidget(listPage);
    setBackground(searchRow, ViewColors::color(NamedColor::textBackground));
    auto *row = new QHBoxLayout(searchRow);
    // The 11-wide glass is centred where an 8-wide frame would sit.
    const int glassOverhang = (searchIconSize - searchButtonWidth) / 2;
    row->setContentsMargins(searchRowLeading - glassOverhang, searchRowVerticalPadding,
        searchRowTrailing, searchRowVerticalPadding);
    row->setSpacing(0);
    row->addWidget(searchFocus);
    row->addSpacing(searchRowSpacing - (searchIconSize - searchButtonWidth - glassOverhang));
    row->addWidget(search, 1);
    row->addSpacing(searchRowSpacing);
    row->addWidget(clear);
    search->setMinimumHeight(searchRowHeight);
    search->setPlaceholder(QStringLiteral("Search..."));
    searchFocus->setToolTip(QStringLiteral("Focus lane search"));
    searchFocus->setAccessibleName(QStringLiteral("Focus lane search"));
    clear->setToolTip(QStringLiteral("Clear search"));
    clear->setAccessibleName(QStringLiteral("Clear search"));
    // The icon buttons are stored as QAbstractButton because their class is local to this file.
    // The casts hold as long as the constructor creates both as TemplateIconButton.
    static_cast<TemplateIconButton *>(clear)->setColor(ViewColors::color(NamedColor::tertiary));
    listPageLayout->addWidget(searchRow);
    auto *line = new QWidget(listPage);
    line->setFixedHeight(1);
    setBackground(line, LaneChrome::searchFieldFillColor(appearance));
    listPageLayout->addWidget(line);
    listPageLayout->addWidget(list, 1);
    // The "Set base filter" prompt takes the keyboard away from the search.
    connect(list, &LaneLogListView::baseFilterPromptActivated, this,
        [this] { search->chipField()->clearFocus(); });

    connect(searchFocus, &QAbstractButton::clicked, this,
        [this] { search->chipField()->setFocus(Qt::OtherFocusReason); });
    // Typed text goes to the session and comes back through a refresh; the field is not a second
    // store of the filter.
    connect(search, &FilterTokenField::textEdited, this, &LaneColumnView::setSearchText);
    connect(clear, &QAbstractButton::clicked, this, &LaneColumnView::clearSearch);

    connectHeader();
    // The flow outlives individual editor panels, so the callback looks up the current one each
    // time and does nothing when none is open.
    flow.setOnDoneRequested([this] {
        // The editor takes the request once: it clears it, then commits.
        if (editor)
            editor->requestDoneChanged();
    });

    paddingAnimation->setDuration(drawerAnimationMs);
    paddingAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // The animation runs on doubles while margins are whole pixels, so each step is rounded: 12.6
    // becomes 13. Steps that round to the current padding end early in applyBottomPadding().
    connect(paddingAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { applyBottomPadding(int(std::lround(value.toDouble()))); });

    refresher->watch(&session, &WindowViewModel::documentChanged);
    refresher->watch(&session, &WindowViewModel::editingLaneIDsChanged);
    refresher->watch(&session, &WindowViewModel::lanePauseBroadcastPulseChanged);
    connect(&session, &WindowViewModel::laneChanged, this,
        [this](const QUuid &id, WindowViewModel::LaneChanges what) {
            // Entries and scrolling belong to the list; the header reads fields and following.
            if (id == lane
                && (what
                    & (WindowViewModel::LaneChange::Fields | WindowViewModel::LaneChange::Follow)))
                refresher->schedule();
        });
    // Flushing runs a refresh that is pending, so one is scheduled first. The column then has its
    // title, colours and search text before the constructor returns.
    refresher->schedule();
    refresher->flush();
}

LaneColumnView::~LaneColumnView() = default;

void LaneColumnView::connectHeader()
{
    // These connections belong to one header object. setScheduler() replaces the header and has to
    // call this again, or the new one would ignore clicks.
    connect(headerView, &LaneColumnHeader::titleClicked, this, [this] {
        flow.toggleEditing();
        // The session announces the editing set; the draft follows at once, not a turn later.
        refresher->flush();
    });
    connect(
        headerView, &LaneColumnHeader::pauseClicked, this, [this] { session.togglePause(lane); });
    connect(
        headerView, &LaneColumnHeader::followClicked, this, [this] { session.toggleFollow(lane); });
    connect(
        headerView, &LaneColumnHeader::duplicateRequested, this, &LaneColumnView::duplicateLane);
    connect(headerView, &LaneColumnHeader::deleteRequested, this, &LaneColumnView::removeLane);
}

void LaneColumnView::setScheduler(Scheduler &scheduler)
{
    if (clock == &scheduler)
        return;
    clock = &scheduler;
    // The header's glow runs on the clock it was built with; build it again on the new one.
    auto *replacement = new LaneColumnHeader(*clock, this);
    // The new header takes the old one's place in the layout before the old one is deleted, which
    // keeps it above the content.
    static_cast<QVBoxLayout *>(layout())->replaceWidget(headerView, replacement);
    delete headerView;
    headerView = replacement;
    connectHeader();
    // Forgetting the last search state makes the following refresh set the search field again even
    // if its values are equal.
    searchState.reset();
    refresher->schedule();
    refresher->flush();
}

void LaneColumnView::setColumnWidth(double value)
{
    if (width == value)
        return;
    width = value;
    // The width reaches the screen through sizeHint(), so the parent layout must be told that the
    // hint changed.
    updateGeometry();
}

QSize LaneColumnView::sizeHint() const
{
    return {int(std::lround(width)), QWidget::sizeHint().height()};
}

void LaneColumnView::setLogBottomInset(double inset)
{
    bottomInset = inset;
    // A running animation is redirected to the new inset. With none running the padding jumps
    // there at once. So opening the drawer first and then passing an inset of 200 slides from 0 to
    // 200, while the reverse order jumps to 200 and leaves the animation nothing to move.
    if (paddingAnimation->state() == QAbstractAnimation::Running)
        paddingAnimation->setEndValue(inset);
    else
        applyBottomPadding(int(std::lround(inset)));
}

void LaneColumnView::setDetailDrawerOpen(bool open)
{
    if (drawerOpen == open)
        return;
    drawerOpen = open;
    // start() does nothing on a running animation, so it is stopped first. Starting from the
    // current padding lets a drawer that is reversed halfway move back from where it is, without a
    // jump.
    paddingAnimation->stop();
    paddingAnimation->setStartValue(double(bottomPadding));
    paddingAnimation->setEndValue(bottomInset);
    paddingAnimation->start();
}

void LaneColumnView::applyBottomPadding(int padding)
{
    if (bottomPadding == padding)
        return;
    bottomPadding = padding;
    // The list moves up inside its own bounds, so its scroll geometry stays as it is.
    list->setBottomInset(padding);
    // Both pages get the padding whichever is showing, so switching between list and editor needs
    // no extra step.
    editorLayout->setContentsMargins(0, 0, 0, padding);
}

int LaneColumnView::contentBottomPadding() const
{
    return bottomPadding;
}

void LaneColumnView::setOnDuplicateLane(std::function<void(const QUuid &)> callback)
{
    onDuplicateLane = std::move(callback);
}

void LaneColumnView::setAppearance(Appearance value)
{
    if (appearance == value)
        return;
    appearance = value;
    refreshTokens();
}

void LaneColumnView::flushRefresh()
{
    refresher->flush();
}

void LaneColumnView::duplicateLane()
{
    if (onDuplicateLane)
        onDuplicateLane(lane);
    else
        coordinator.duplicateLane(session.document().id, lane);
}

void LaneColumnView::removeLane()
{
    session.removeLane(lane);
}

std::optional<QString> LaneColumnView::commitEditing(bool matchAll)
{
    std::optional<QString> error = flow.commitEditing(matchAll);
    // The error is shown before the flush, and the flush lets a change in the editing set close
    // the editor before this returns. The result goes back to the panel that asked for the commit.
    showError();
    refresher->flush();
    return error;
}

void LaneColumnView::cancelEditing()
{
    flow.cancelEditing();
    showError();
    refresher->flush();
}

void LaneColumnView::setSearchText(const QString &text)
{
    // The field is not touched here. The next refresh compares the lane's text with the last shown
    // state and updates the field, its diagnostics and the clear button together.
    session.setLocalSearchText(lane, text);
}

void LaneColumnView::clearSearch()
{
    session.setLocalSearchText(lane, QString());
}

void LaneColumnView::showError()
{
    const std::optional<QString> &error = flow.error();
    // Without an error the text is emptied and the label hidden, so it takes no space under the
    // editor.
    ViewText::setIfChanged(errorLabel, error.value_or(QString()));
    errorLabel->setVisible(error.has_value());
}

void LaneColumnView::openEditor()
{
    const WindowState &document = session.document();
    LaneEditPanel::Host host;
    // The panel keeps no link to the flow itself: it reads the draft through the first function
    // and hands back a whole changed lane through the second.
    host.controller.lane = {[this] { return flow.draftLane(); },
        [this](const LaneModel &draft) {
            // This comparison must come before setDraftLane(), because currentColorHex() reads the
            // draft and would already return the new colour afterwards.
            const bool recolour = draft.colorHex != flow.currentColorHex();
            flow.setDraftLane(draft);
            // The header takes the draft's colour as the user picks it.
            if (recolour)
                refreshTokens();
        }};
    host.controller.baseFieldConfig = document.baseFieldConfig;
    host.controller.parentIsGlobal = document.baseUsesGlobalLogStream;
    host.controller.onCancel = [this] { cancelEditing(); };
    host.controller.onDone = [this](bool matchAll) { return commitEditing(matchAll); };
    host.onOpenBaseFilter = [this] { session.onOpenBaseFilterSheet(); };
    host.doneRequested = [this] { return flow.isDoneRequested(); };
    host.setDoneRequested = [this](bool requested) { flow.setDoneRequested(requested); };
    editor = new LaneEditPanel(std::move(host), editorPage);
    editorLayout->insertWidget(0, editor, 1);
    content->setCurrentWidget(editorPage);
}

void LaneColumnView::closeEditor()
{
    // The list page is shown before the panel is taken down, so the emptied editor page is not
    // left on screen.
    content->setCurrentWidget(listPage);
    if (editor) {
        // A commit from the editor's own Done button ends here: the editor goes once its
        // click is over.
        QWidget *panel = std::exchange(editor, nullptr);
        panel->hide();
        panel->deleteLater();
    }
    showError();
}

void LaneColumnView::refreshTokens()
{
    const QString hex = flow.currentColorHex();
    // Filling the cache first makes the tokens() call below a plain read. Refreshes with an
    // unchanged colour and appearance therefore skip the colour derivation.
    if (!cache.holds(hex, appearance))
        cache.refresh(hex, appearance);
    tokens = cache.tokens(hex, appearance);
    headerView->setTokens(tokens);
    static_cast<TemplateIconButton *>(searchFocus)->setColor(tokens.foreground);
}

void LaneColumnView::refresh()
{
    const WindowState &document = session.document();
    // This points into the document's lane list and is used to the end of the method, so no step
    // in between may add, remove or reorder lanes.
    const LaneModel *shownLane = nullptr;
    for (const LaneModel &candidate : document.lanes)
        if (candidate.id == lane) {
            shownLane = &candidate;
            break;
        }
    const bool nowPresent = shownLane != nullptr;
    // The flag starts as true, so a column built for a missing lane hides its header and content
    // on the first refresh. If the lane returns, the same branch shows them again.
    if (nowPresent != present) {
        present = nowPresent;
        headerView->setVisible(present);
        content->setVisible(present);
        update();
    }
    // With the lane gone the editing state is not followed either; the first refresh after it
    // returns catches up.
    if (!present)
        return;

    // This runs before the colours and the header state because it creates or drops the draft.
    // Done later, the header would be drawn with the previous colour and editing flag.
    if (flow.syncWithSession()) {
        if (flow.isEditing())
            openEditor();
        else
            closeEditor();
    }
    refreshTokens();

    LaneHeaderInputs inputs;
    inputs.title = shownLane->title;
    inputs.editing = flow.isEditing();
    inputs.archive = document.logSource == SessionLogSource::logArchive;
    inputs.followed = session.followLiveLaneIDs().contains(lane);
    inputs.paused = shownLane->isPaused;
    headerView->setState(laneHeaderState(inputs));
    headerView->setPauseBroadcastPulse(session.lanePauseBroadcastPulse());

    LaneSearchBarState next = laneSearchBarState(*shownLane, document);
    // A refresh caused by something else, such as a pause, leaves the search field alone while its
    // text and diagnostics are the same. The empty optional differs from any state, so the first
    // pass fills the field.
    if (searchState != next) {
        search->setValue(next.text);
        search->setDiagnostics(next.diagnostics);
        static_cast<TemplateIconButton *>(clear)->setShown(next.clearVisible);
        searchState = std::move(next);
    }
}

void LaneColumnView::enterEvent(QEnterEvent *event)
{
    // Qt sends the column no leave event when the pointer moves onto one of its children, so the
    // hover holds across the header, search row and list.
    list->setLaneHovered(true);
    QWidget::enterEvent(event);
}

void LaneColumnView::leaveEvent(QEvent *event)
{
    list->setLaneHovered(false);
    QWidget::leaveEvent(event);
}

void LaneColumnView::paintEvent(QPaintEvent *)
{
    if (!present)
        return;
    QPainter painter(this);
    // This backs the parts of the column that its child widgets do not cover.
    painter.fillRect(rect(), ViewColors::color(NamedColor::textBackground));
}
