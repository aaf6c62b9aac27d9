#pragma once

#include "filter/FilterDiagnostic.h"
#include "filter/FilterParse.h"
#include "model/FieldConfig.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class FilterDiagnosticRow;
class FilterTokenField;
class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace LaneEditChrome {
class CollapsibleFieldSectionHeader;
class InsetField;
class LogLevelsToggleGrid;
} // namespace LaneEditChrome

// The decisions of the field filter rows, apart from their widgets.
namespace LaneFilterFields {

// One text row: its field, caption, help and placeholder.
struct TextRow {
    FilterFieldKind kind;
    QString label;
    QString help;
    QString placeholder;
};
// The eight text rows in the order they are laid out: message, subsystem, process, category,
// library, PID, thread ID, activity ID.
const QList<TextRow> &textRows();
const TextRow &textRow(FilterFieldKind kind);

// Whether the base filter restricts this field too: never for a base filter in raw mode,
// otherwise when its value for the field is not blank.
bool baseAppliesToField(const FieldConfig &base, FilterFieldKind kind);
// A row's base-filter badge shows only when the owner can open the base filter.
bool showsBadge(const FieldConfig &base, FilterFieldKind kind, bool canOpenBaseFilter);

QString categoryLabel(bool wholeWord);
QString wholeWordToolTip(bool wholeWord);
// The switch shows (and takes clicks) for a category that is not blank in enabled fields.
bool wholeWordSwitchVisible(const QString &category, bool fieldsDisabled);

// The diagnostics of one field, in their order.
QList<FilterDiagnostic> diagnosticsFor(const QList<FilterDiagnostic> &all, FilterFieldKind kind);
// The note shown when the lane filter cannot be compared with the base.
std::optional<FilterDiagnostic> baseComparisonNote(const QList<FilterDiagnostic> &all);

} // namespace LaneFilterFields

// The column of field filters of the two filter editors: the lane editor (under the window's
// base filter, with badges that open it) and the base filter sheet's simple mode. It edits the
// filter its owner binds and reports each change of a field value; it decides nothing about
// saving.
class LaneFilterFieldsSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowSpacing = 10;
    static constexpr int verticalPadding = 12;
    static constexpr int badgeSpacing = 6;
    static constexpr int wholeWordSize = 16;

    struct Binding {
        std::function<FieldConfig()> get;
        std::function<void(const FieldConfig &)> set;
    };
    struct Options {
        // Only for the badges; the base filter sheet passes the empty filter.
        FieldConfig baseFieldConfig;
        FilterAuthoringRole authoringRole = FilterAuthoringRole::base();
        // Without it no badge shows.
        std::function<void()> onOpenBaseFilter;
        int horizontalInset = 10;
        bool showsSectionHeading = false;
        // After any change of a field value (the levels' compact form and the raw predicate
        // header are not such changes).
        std::function<void()> onFieldChange;
        std::function<void()> onSubmitField;
        std::function<void()> onCommandEnter;
        // A filter in raw mode offers to be edited with its fields instead; without it no such
        // offer shows.
        std::function<void()> onSwitchToFields;
    };

    LaneFilterFieldsSection(Binding binding, Options options, QWidget *parent = nullptr);

    // Reads the bound filter again and shows it (values are written only where they differ).
    void refresh();
    void setPredicateFieldsDisabled(bool disabled);
    bool predicateFieldsDisabled() const { return fieldsDisabled; }
    void setPreviewPredicate(const QString &predicate);
    // Expands the raw predicate when the bound filter is in raw mode; run when the section
    // is shown to the user.
    void revealRawPredicateIfRaw();
    void toggleRawPredicate();
    void toggleLogLevelsCompact();
    void toggleWholeWord();

    bool isAdvancedExpanded() const { return advancedExpanded; }
    QUuid focusGroupID() const { return groupID; }
    QList<FilterDiagnostic> diagnostics() const;

    FilterTokenField *field(FilterFieldKind kind) const { return fields.value(kind); }
    LaneEditChrome::InsetField *row(FilterFieldKind kind) const { return rows.value(kind); }
    QAbstractButton *badge(FilterFieldKind kind) const { return badges.value(kind); }
    QAbstractButton *wholeWordSwitch() const { return wholeWord; }
    LaneEditChrome::LogLevelsToggleGrid *logLevels() const { return levels; }
    LaneEditChrome::CollapsibleFieldSectionHeader *logLevelsHeader() const { return levelsHeader; }
    LaneEditChrome::CollapsibleFieldSectionHeader *rawPredicateHeader() const { return rawHeader; }
    QLabel *previewLabel() const { return preview; }
    FilterDiagnosticRow *baseComparisonRow() const { return noteRow; }
    FilterDiagnosticRow *logLevelsDiagnosticRow() const { return levelsRow; }
    QAbstractButton *switchToFieldsButton() const { return switchToFields; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeTextRow(FilterFieldKind kind, QWidget *parent);
    // Edits the bound filter; a change of a field value is reported to the owner.
    template <typename Change> void edit(Change change, bool fieldChange);
    void editText(FilterFieldKind kind, const QString &text);
    void setDiagnosticRow(FilterDiagnosticRow *&row, QVBoxLayout *layout, int index,
        const std::optional<FilterDiagnostic> &diagnostic);

    Binding binding;
    Options options;
    QUuid groupID = QUuid::createUuid();
    bool advancedExpanded = false;
    bool fieldsDisabled = false;
    bool revealed = false;

    QVBoxLayout *layout;
    QHash<FilterFieldKind, FilterTokenField *> fields;
    QHash<FilterFieldKind, LaneEditChrome::InsetField *> rows;
    QHash<FilterFieldKind, QAbstractButton *> badges;
    QAbstractButton *wholeWord = nullptr;
    LaneEditChrome::CollapsibleFieldSectionHeader *levelsHeader = nullptr;
    LaneEditChrome::LogLevelsToggleGrid *levels = nullptr;
    QVBoxLayout *levelsLayout = nullptr;
    FilterDiagnosticRow *levelsRow = nullptr;
    QVBoxLayout *noteLayout = nullptr;
    FilterDiagnosticRow *noteRow = nullptr;
    LaneEditChrome::CollapsibleFieldSectionHeader *rawHeader = nullptr;
    QLabel *preview = nullptr;
    QAbstractButton *switchToFields = nullptr;
};
