/*
 * Builds the filter rows of a lane and keeps them in step with a `FieldConfig` reached through a
 * binding. A user's change goes through `edit`, which writes the config, tells the owner if a
 * field value changed, and calls `refresh`. `refresh` is the one place that carries the config and
 * its diagnostics to the widgets, so state set from outside, such as the disabled flag, is stored
 * and then shown by it too. The raw predicate's text is the exception: the owner supplies it
 * through `setPreviewPredicate`.
 */
#include "views/editing/LaneFilterFieldsSection.h"

#include "views/editing/FilterDiagnosticRow.h"
#include "views/editing/FilterTokenField.h"
#include "views/editing/LaneEditChrome.h"
#include "views/editing/LaneEditHelp.h"
#include "views/editing/LaneEditPopover.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Icons.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace LaneFilterFields {

// Every kind listed here needs a row built in the section's constructor, because `refresh` walks
// this list and uses each field and inset without a null check. The list is static, so the
// references `textRow` hands out stay valid.
const QList<TextRow> &textRows()
{
    static const QList<TextRow> rows{
        {FilterFieldKind::Message, QStringLiteral("Message contains"),
            QStringLiteral("Filters log events whose message text contains the given string. Use "
                           "or for alternatives, and to require both."),
            QStringLiteral("e.g. connection failed")},
        {FilterFieldKind::Subsystem, QStringLiteral("Subsystem"),
            QStringLiteral("Filters log events belonging to a specific software domain or bundle "
                           "(such as com.apple.bluetooth). Use or for multiple values."),
            QStringLiteral("e.g. com.apple.bluetooth")},
        {FilterFieldKind::Process, QStringLiteral("Process"),
            QStringLiteral("Filters log events originating from a specific running executable or "
                           "application (such as Finder or Safari)."),
            QStringLiteral("e.g. Finder")},
        {FilterFieldKind::Category, QStringLiteral("Category"),
            QStringLiteral("Filters log events assigned to a specific functional category (such "
                           "as Connection or UI) to refine log messages within a subsystem."),
            QStringLiteral("e.g. Connection")},
        {FilterFieldKind::Library, QStringLiteral("Library"),
            QStringLiteral("A predicate dimension that targets log events originating from a "
                           "specific dynamic library (.dylib), application extension, or system "
                           "framework."),
            QStringLiteral("e.g. CoreFoundation")},
        {FilterFieldKind::Pid, QStringLiteral("PID"),
            QStringLiteral("Filters log events originating from a specific numeric process ID, "
                           "useful for targeting a single running instance of an app."),
            QStringLiteral("e.g. 1234")},
        {FilterFieldKind::ThreadID, QStringLiteral("Thread ID"),
            QStringLiteral("Filters log events originating from a specific execution thread ID "
                           "to isolate a single concurrent path of execution within a process."),
            QStringLiteral("e.g. 5123")},
        {FilterFieldKind::ActivityID, QStringLiteral("Activity ID"),
            QStringLiteral("Filters log events belonging to a specific execution activity "
                           "identifier, tracking a user-initiated action as it cascades across "
                           "multiple threads and processes."),
            QStringLiteral("0x800000000001a2c3")},
    };
    return rows;
}

const TextRow &textRow(FilterFieldKind kind)
{
    for (const TextRow &row : textRows())
        if (row.kind == kind)
            return row;
    // A kind without a text row, such as LogLevels, gets the Message row.
    return textRows().front();
}

// A base filter written as a raw predicate has no field to point at, and log levels have no text,
// so neither counts. Text of spaces only counts as empty.
bool baseAppliesToField(const FieldConfig &base, FilterFieldKind kind)
{
    if (base.usesRawPredicate || kind == FilterFieldKind::LogLevels)
        return false;
    return !FilterDiagnostics::fieldText(base, kind).trimmed().isEmpty();
}

bool showsBadge(const FieldConfig &base, FilterFieldKind kind, bool canOpenBaseFilter)
{
    return canOpenBaseFilter && baseAppliesToField(base, kind);
}

QString categoryLabel(bool wholeWord)
{
    return wholeWord ? QStringLiteral("Category (Whole word)") : QStringLiteral("Category");
}

QString wholeWordToolTip(bool wholeWord)
{
    return wholeWord ? QStringLiteral("Whole word e.g. \"App\" will not match \"AppEvents\"")
                     : QStringLiteral("Contains word e.g. \"App\" will match \"AppEvents\"");
}

// Whole-word matching means nothing without a category, so a blank one hides the switch, as do
// disabled fields.
bool wholeWordSwitchVisible(const QString &category, bool fieldsDisabled)
{
    return !fieldsDisabled && !category.trimmed().isEmpty();
}

// Keeps the order of `all`, which matters to `refresh`: it shows just the first diagnostic for the
// log levels.
QList<FilterDiagnostic> diagnosticsFor(const QList<FilterDiagnostic> &all, FilterFieldKind kind)
{
    QList<FilterDiagnostic> found;
    for (const FilterDiagnostic &d : all)
        if (d.field == kind)
            found.append(d);
    return found;
}

// Picked by code and not by field, since the note gets a row of its own below all the fields. Only
// the first one is returned.
std::optional<FilterDiagnostic> baseComparisonNote(const QList<FilterDiagnostic> &all)
{
    for (const FilterDiagnostic &d : all)
        if (d.code == FilterDiagnosticCode::UnprovableAgainstBase)
            return d;
    return std::nullopt;
}

} // namespace LaneFilterFields

namespace {

// The text member that holds each text field's value.
QString FieldConfig::*textMember(FilterFieldKind kind)
{
    // One table of member pointers serves both reading in `refresh` and writing in `editText`, so
    // a field cannot read one member and write another. A new text kind needs an entry here as
    // well as in `textRows`.
    static const std::pair<FilterFieldKind, QString FieldConfig::*> members[] = {
        {FilterFieldKind::Message, &FieldConfig::messageContains},
        {FilterFieldKind::Subsystem, &FieldConfig::subsystem},
        {FilterFieldKind::Process, &FieldConfig::process},
        {FilterFieldKind::Category, &FieldConfig::category},
        {FilterFieldKind::Library, &FieldConfig::library},
        {FilterFieldKind::Pid, &FieldConfig::pid},
        {FilterFieldKind::ThreadID, &FieldConfig::threadID},
        {FilterFieldKind::ActivityID, &FieldConfig::activityID},
    };
    for (const auto &[field, member] : members)
        if (field == kind)
            return member;
    // Any kind missing from the table ends up at `activityID`, so callers pass text kinds only.
    return &FieldConfig::activityID;
}

// A flat button drawing its content over a rounded fill; the content paints itself.
class PaintedButton final : public QAbstractButton {
public:
    using Paint = std::function<void(QPainter &, const QRectF &)>;
    PaintedButton(QSize size, Paint paint, QWidget *parent)
        : QAbstractButton(parent)
        , fixed(size)
        , draw(std::move(paint))
    {
        setFixedSize(size);
        // A click leaves the keyboard focus where it is, so pressing the badge or the whole-word
        // switch doesn't take it from a text field.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    QSize sizeHint() const override { return fixed; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The callback runs at each repaint and may read live state; a change of that state needs
        // an `update()` to be seen.
        draw(painter, QRectF(rect()));
    }

private:
    QSize fixed;
    Paint draw;
};

// The badge before a field that the base filter restricts too: a funnel and "+", padded 4 by 2,
// on the primary colour at 0.08.
QAbstractButton *makeBadge(QWidget *parent)
{
    const QFont plusFont = TextStyles::font(TextStyle::caption2, FontWeight::semibold);
    const double plusWidth = QFontMetricsF(plusFont).horizontalAdvance(QStringLiteral("+"));
    // The taller of the 11 px funnel and the "+" sets the height, with 2 px added above and below.
    const double height = std::max(11.0, QFontMetricsF(plusFont).height()) + 4;
    // Width is padding 4, funnel 11, gap 2, the "+" and padding 4, rounded up so nothing is cut: a
    // "+" of 7.3 gives 28.3, so 29.
    const QSize size(int(std::ceil(4 + 11 + 2 + plusWidth + 4)), int(std::ceil(height)));
    auto *badge = new PaintedButton(
        size,
        [plusFont](QPainter &painter, const QRectF &rect) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ViewColors::color(NamedColor::primary, 0.08));
            painter.drawRoundedRect(rect, 4, 4);
            const QColor secondary = ViewColors::color(NamedColor::secondary);
            QRectF funnel(4, 0, 11, 11);
            // Half of the funnel's 11 px above the centre: in a badge 18 high the centre is 9 and
            // the funnel starts at 3.5.
            funnel.moveTop(rect.center().y() - 5.5);
            IconCache::shared().paint(painter, funnel, "funnel-fill", secondary);
            painter.setFont(plusFont);
            painter.setPen(secondary);
            painter.drawText(rect.adjusted(4 + 11 + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("+"));
        },
        parent);
    badge->setAccessibleName(QStringLiteral("Base filter applies to this field"));
    badge->setToolTip(QStringLiteral("Base filter applies to this field"));
    return badge;
}

} // namespace

// Adds the rows in the order they appear on screen and connects their signals; no values are
// filled in until the `refresh` at the end.
LaneFilterFieldsSection::LaneFilterFieldsSection(Binding binding, Options options, QWidget *parent)
    : QWidget(parent)
    , binding(std::move(binding))
    , options(std::move(options))
    , layout(new QVBoxLayout(this))
{
    using namespace LaneEditChrome;
    // `this->options` is meant throughout: the parameter of the same name hides the member and has
    // already been moved from.
    layout->setContentsMargins(this->options.horizontalInset, verticalPadding,
        this->options.horizontalInset, verticalPadding);
    layout->setSpacing(rowSpacing);
    if (this->options.showsSectionHeading)
        layout->addWidget(
            new IconSectionTitle(QStringLiteral("funnel-plus"), QStringLiteral("Lane filter"),
                QStringLiteral("Lane filters are applied on top of the base filter and help you "
                               "narrow in on specific logs."),
                this));

    const auto addRow
        = [this](FilterFieldKind kind) { layout->addWidget(makeTextRow(kind, this)); };
    addRow(FilterFieldKind::Message);
    addRow(FilterFieldKind::Subsystem);
    addRow(FilterFieldKind::Process);
    addRow(FilterFieldKind::Category);

    auto *levelsBlock = new QWidget(this);
    levelsLayout = new QVBoxLayout(levelsBlock);
    levelsLayout->setContentsMargins(0, 0, 0, 0);
    levelsLayout->setSpacing(6);
    levelsHeader = new CollapsibleFieldSectionHeader(QStringLiteral("Log levels"),
        QStringLiteral("Expand log levels"), QStringLiteral("Compact log levels"), levelsBlock);
    levels = new LogLevelsToggleGrid(true, levelsBlock);
    levelsLayout->addWidget(levelsHeader);
    levelsLayout->addWidget(levels);
    layout->addWidget(levelsBlock);
    connect(levelsHeader, &CollapsibleFieldSectionHeader::toggleRequested, this,
        &LaneFilterFieldsSection::toggleLogLevelsCompact);
    // The selection is part of the filter, so it is passed as a field change, unlike the compact
    // toggle connected above.
    connect(levels, &LogLevelsToggleGrid::selectedTypesEdited, this,
        [this](const QList<LogLevel> &selected) {
            edit([&](FieldConfig &config) { config.messageTypes = selected; }, true);
        });

    addRow(FilterFieldKind::Library);
    auto *ids = new QWidget(this);
    auto *idsLayout = new QHBoxLayout(ids);
    idsLayout->setContentsMargins(0, 0, 0, 0);
    idsLayout->setSpacing(rowSpacing);
    // Equal stretch splits the width between the two IDs, and top alignment keeps them level when
    // one grows taller than the other.
    idsLayout->addWidget(makeTextRow(FilterFieldKind::Pid, ids), 1, Qt::AlignTop);
    idsLayout->addWidget(makeTextRow(FilterFieldKind::ThreadID, ids), 1, Qt::AlignTop);
    layout->addWidget(ids);
    addRow(FilterFieldKind::ActivityID);

    // Stays empty until `refresh` puts a base comparison note in it.
    auto *noteBlock = new QWidget(this);
    noteLayout = new QVBoxLayout(noteBlock);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(noteBlock);

    auto *rawBlock = new QWidget(this);
    auto *rawLayout = new QVBoxLayout(rawBlock);
    rawLayout->setContentsMargins(0, 0, 0, 0);
    rawLayout->setSpacing(6);
    rawHeader = new CollapsibleFieldSectionHeader(QStringLiteral("Raw predicate"),
        QStringLiteral("Show raw predicate"), QStringLiteral("Hide raw predicate"), rawBlock);
    preview = PlainText::makeLabel(QString(), rawBlock);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(int(std::lround(TextStyles::spec(TextStyle::caption).size)));
    preview->setFont(mono);
    preview->setWordWrap(true);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette previewPalette = preview->palette();
    previewPalette.setColor(QPalette::WindowText, ViewColors::color(NamedColor::secondary));
    preview->setPalette(previewPalette);
    preview->hide();
    rawLayout->addWidget(rawHeader);
    rawLayout->addWidget(preview);
    // Without the callback the button is never made, which is why `refresh` tests the pointer
    // before using it.
    if (this->options.onSwitchToFields) {
        switchToFields = new FilterDocsLinkButton(QStringLiteral("Edit with the fields"), rawBlock);
        switchToFields->setToolTip(
            QStringLiteral("Stop using this raw predicate and filter with the fields above"));
        rawLayout->addWidget(switchToFields, 0, Qt::AlignLeft);
        // The handler only passes the request on. The button stays visible until a `refresh` finds
        // the config no longer raw.
        connect(switchToFields, &QAbstractButton::clicked, this,
            [this] { this->options.onSwitchToFields(); });
    }
    layout->addWidget(rawBlock);
    // Takes up the spare height, so the rows stay packed at the top.
    layout->addStretch(1);
    connect(rawHeader, &CollapsibleFieldSectionHeader::toggleRequested, this,
        &LaneFilterFieldsSection::toggleRawPredicate);
    // Has to come last, as it uses the widgets created above without checking most of them for
    // null.
    refresh();
}

// Wraps a token field, with an optional badge before it, in a labelled inset and registers all
// three under `kind`, which is how `refresh` finds them later. The Category row also creates the
// whole-word switch, so that row must exist before the first `refresh`.
QWidget *LaneFilterFieldsSection::makeTextRow(FilterFieldKind kind, QWidget *parent)
{
    const LaneFilterFields::TextRow &spec = LaneFilterFields::textRow(kind);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(badgeSpacing);
    // No badge is made when the base filter can't be opened; looking it up in `badges` then gives
    // null, which `refresh` expects.
    if (options.onOpenBaseFilter) {
        QAbstractButton *badge = makeBadge(content);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        badges.insert(kind, badge);
        connect(badge, &QAbstractButton::clicked, this, [this] { options.onOpenBaseFilter(); });
    }
    auto *field = new FilterTokenField(kind, false, content);
    field->setPlaceholder(spec.placeholder);
    field->setFocusGroupID(groupID);
    fields.insert(kind, field);
    connect(field, &FilterTokenField::textEdited, this,
        [this, kind](const QString &text) { editText(kind, text); });
    // The owner's callbacks are optional, and an empty `std::function` throws when called, hence
    // the tests here and below.
    connect(field, &FilterTokenField::submitted, this, [this] {
        if (options.onSubmitField)
            options.onSubmitField();
    });
    connect(field, &FilterTokenField::commandEntered, this, [this] {
        if (options.onCommandEnter)
            options.onCommandEnter();
    });
    if (kind == FilterFieldKind::Category) {
        auto *fieldAndSwitch = new QHBoxLayout;
        fieldAndSwitch->setSpacing(4);
        fieldAndSwitch->addWidget(field, 1, Qt::AlignTop);
        wholeWord = new PaintedButton(
            QSize(wholeWordSize, wholeWordSize),
            [this](QPainter &painter, const QRectF &rect) {
                // Read at paint time and not captured, so the icon follows the stored setting.
                const bool on = binding.get().categoryWholeWordMatch;
                IconCache::shared().paint(painter, rect, "match-whole-word-16",
                    ViewColors::color(on ? NamedColor::secondary : NamedColor::tertiary));
            },
            content);
        QSizePolicy keep = wholeWord->sizePolicy();
        // The hidden switch keeps its place, so the category field doesn't change width when its
        // first character is typed or its last one removed.
        keep.setRetainSizeWhenHidden(true);
        wholeWord->setSizePolicy(keep);
        fieldAndSwitch->addWidget(wholeWord, 0, Qt::AlignTop);
        row->addLayout(fieldAndSwitch, 1);
        connect(
            wholeWord, &QAbstractButton::clicked, this, &LaneFilterFieldsSection::toggleWholeWord);
    } else {
        row->addWidget(field, 1);
    }
    auto *inset = new LaneEditChrome::InsetField(spec.label, spec.help, content, parent);
    rows.insert(kind, inset);
    return inset;
}

// The order matters: the config is stored before `onFieldChange` runs, so the owner reads the new
// values, and `refresh` comes last, so it also shows whatever the owner changed in response. With
// `fieldChange` false the owner isn't told.
template <typename Change> void LaneFilterFieldsSection::edit(Change change, bool fieldChange)
{
    FieldConfig config = binding.get();
    change(config);
    binding.set(config);
    if (fieldChange && options.onFieldChange)
        options.onFieldChange();
    refresh();
}

void LaneFilterFieldsSection::editText(FilterFieldKind kind, const QString &text)
{
    // Text equal to the stored value ends here, without a write, a call to the owner or a refresh.
    if (binding.get().*textMember(kind) == text)
        return;
    edit([&](FieldConfig &config) { config.*textMember(kind) = text; }, true);
}

void LaneFilterFieldsSection::toggleWholeWord()
{
    // Passed as a field change because it alters which categories match, even though the category
    // text stays the same.
    edit(
        [](FieldConfig &config) { config.categoryWholeWordMatch = !config.categoryWholeWordMatch; },
        true);
}

void LaneFilterFieldsSection::toggleLogLevelsCompact()
{
    // Presentation only: stored with the filter, but no change of a field value.
    edit([](FieldConfig &config) { config.logLevelsCompact = !config.logLevelsCompact; }, false);
}

void LaneFilterFieldsSection::toggleRawPredicate()
{
    // Held by the widget and not in the config, so opening or closing the raw predicate writes
    // nothing to the lane.
    advancedExpanded = !advancedExpanded;
    refresh();
}

void LaneFilterFieldsSection::revealRawPredicateIfRaw()
{
    // Only ever opens the section; one that is already open, or a filter made of fields, is left
    // as it is.
    if (binding.get().usesRawPredicate && !advancedExpanded) {
        advancedExpanded = true;
        refresh();
    }
}

void LaneFilterFieldsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // `exchange` sets the flag and returns its old value, so the reveal runs on the first show at
    // most. If the user then closes the raw predicate, showing the widget again doesn't reopen it.
    if (!std::exchange(revealed, true))
        revealRawPredicateIfRaw();
}

void LaneFilterFieldsSection::setPredicateFieldsDisabled(bool disabled)
{
    if (fieldsDisabled == disabled)
        return;
    fieldsDisabled = disabled;
    // The flag alone changes nothing on screen; `refresh` hands it to the text fields, the
    // whole-word switch and the level grid.
    refresh();
}

void LaneFilterFieldsSection::setPreviewPredicate(const QString &predicate)
{
    // `refresh` changes only the visibility of this label, so the owner has to send new text
    // whenever the predicate changes, even while the label is hidden.
    ViewText::setIfChanged(preview, predicate);
}

QList<FilterDiagnostic> LaneFilterFieldsSection::diagnostics() const
{
    // Worked out anew from the current config at each call, with the same inputs as in `refresh`,
    // so the answer agrees with the rows once they are refreshed.
    const FieldConfig config = binding.get();
    return filterDiagnostics(config, config.usesRawPredicate, options.authoringRole);
}

// Brings one optional row in line with `diagnostic`: none deletes the row, an existing row is
// updated in place, and otherwise a new one is inserted. `row` is a reference to the caller's
// member, so that member is null exactly when no row is shown.
void LaneFilterFieldsSection::setDiagnosticRow(FilterDiagnosticRow *&row, QVBoxLayout *into,
    int index, const std::optional<FilterDiagnostic> &diagnostic)
{
    if (!diagnostic) {
        // Clears the member as the row is deleted, so no dangling pointer is left; deleting null
        // when there was no row does nothing. A destroyed widget leaves its layout by itself.
        delete std::exchange(row, nullptr);
        return;
    }
    if (row) {
        // An unchanged diagnostic leaves the row untouched, which spares needless work as
        // `refresh` runs after every edit.
        if (!(row->diagnostic() == *diagnostic))
            row->setDiagnostic(*diagnostic);
        return;
    }
    row = new FilterDiagnosticRow(*diagnostic);
    // `index` counts only here, at creation; an updated row keeps its place.
    into->insertWidget(index, row);
}

// Reads the config and computes the diagnostics once, so all rows show the same state. It can be
// called at any time after construction and writes nothing back through the binding; several
// setters are skipped when the value is already shown.
void LaneFilterFieldsSection::refresh()
{
    using namespace LaneFilterFields;
    const FieldConfig config = binding.get();
    const QList<FilterDiagnostic> all
        = filterDiagnostics(config, config.usesRawPredicate, options.authoringRole);
    for (const TextRow &spec : textRows()) {
        FilterTokenField *field = fields.value(spec.kind);
        const QString &text = config.*textMember(spec.kind);
        field->setValue(text);
        if (field->isFieldDisabled() != fieldsDisabled)
            field->setFieldDisabled(fieldsDisabled);
        field->setDiagnostics(diagnosticsFor(all, spec.kind));
        // Text of spaces only leaves the row inactive, though the field still shows it as typed.
        rows.value(spec.kind)->setActive(!text.trimmed().isEmpty());
        if (QAbstractButton *badge = badges.value(spec.kind))
            badge->setVisible(
                showsBadge(options.baseFieldConfig, spec.kind, bool(options.onOpenBaseFilter)));
    }
    // The label names the match in use, "Category (Whole word)" or plain "Category", so it has to
    // follow the switch.
    if (auto *label = rows.value(FilterFieldKind::Category)->helpLabel())
        label->setTitle(categoryLabel(config.categoryWholeWordMatch));
    const bool switchShown = wholeWordSwitchVisible(config.category, fieldsDisabled);
    wholeWord->setVisible(switchShown);
    ViewText::setToolTipIfChanged(wholeWord, wholeWordToolTip(config.categoryWholeWordMatch));
    // The icon's colour comes from the config at paint time, and no property of the button changes
    // with it, so the repaint must be asked for.
    wholeWord->update();

    // The header's state is the inverse of the stored flag. Compact doesn't hide the grid, it only
    // changes how the grid is laid out.
    levelsHeader->setExpanded(!config.logLevelsCompact);
    if (levels->isCompact() != config.logLevelsCompact)
        levels->setCompact(config.logLevelsCompact);
    if (levels->selectedTypes() != config.messageTypes)
        levels->setSelectedTypes(config.messageTypes);
    levels->setDisabledGrid(fieldsDisabled);
    const QList<FilterDiagnostic> levelDiagnostics
        = diagnosticsFor(all, FilterFieldKind::LogLevels);
    // Index 2 places the row after the header (0) and the grid (1). Only the first level
    // diagnostic gets a row.
    setDiagnosticRow(levelsRow, levelsLayout, 2,
        levelDiagnostics.isEmpty() ? std::nullopt : std::optional(levelDiagnostics.front()));
    setDiagnosticRow(noteRow, noteLayout, 0, baseComparisonNote(all));
    // Hides the whole block when there is no note, since an empty but visible one would still take
    // up the spacing between rows.
    noteLayout->parentWidget()->setVisible(noteRow != nullptr);

    rawHeader->setExpanded(advancedExpanded);
    preview->setVisible(advancedExpanded);
    // Offered only while the filter is raw; after the switch to fields there is nothing left to
    // leave.
    if (switchToFields)
        switchToFields->setVisible(config.usesRawPredicate);
}
