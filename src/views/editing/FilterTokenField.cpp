/*
 * Wraps one chip text field with the settings and diagnostics of a filter value. The wrapper keeps
 * its own copy of the hint, group and disabled state, because the inner field is thrown away and
 * rebuilt when the kind changes, and makeField applies them again to the new one. Signals of the
 * inner field are passed on unchanged, and diagnostics go either to a row below it or to the
 * tooltip.
 */
#include "views/editing/FilterTokenField.h"

#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterDiagnosticRow.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"

#include <QVBoxLayout>

namespace {

// The small system font size, as the lane's search bar sets its text.
constexpr double compactFontSize = 11;

} // namespace

FilterTokenField::FilterTokenField(FilterFieldKind kind, bool compactForm, QWidget *parent)
    : QWidget(parent)
    , fieldKind(kind)
    , compact(compactForm)
    , layout(new QVBoxLayout(this))
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(compact ? 0 : regularSpacing);
    layout->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs the layout and the compact flag, so it runs last; from here on the inner field exists
    // and the setters use it without a check.
    makeField();
}

void FilterTokenField::makeField()
{
    QString shown;
    if (field) {
        // The text is read before the old field is deleted, so a change of kind keeps it.
        shown = field->value();
        delete field;
    }
    field = new FilterChipInsetField(this);
    field->setSingleLine(compact);
    field->setBodyFont(
        compact ? TextStyles::systemFont(compactFontSize) : TextStyles::font(TextStyle::body));
    field->setFieldDisabled(disabled);
    field->setDimmed(disabled);
    field->setEnabled(!disabled);
    field->setPlaceholder(hint);
    field->setFocusGroupID(groupID);
    // Set before the signals are connected, so restoring the text cannot reach the owner as an
    // edit.
    field->setValue(shown);
    // Index 0 keeps the field above a diagnostic row that is already there.
    layout->insertWidget(0, field);
    connect(field, &FilterChipInsetField::textEdited, this, &FilterTokenField::textEdited);
    connect(field, &FilterChipInsetField::focusChanged, this, &FilterTokenField::focusChanged);
    connect(field, &FilterChipInsetField::submitted, this, &FilterTokenField::submitted);
    connect(field, &FilterChipInsetField::commandEntered, this, &FilterTokenField::commandEntered);
}

void FilterTokenField::setKind(FilterFieldKind kind)
{
    if (kind == fieldKind)
        return;
    fieldKind = kind;
    makeField();
}

void FilterTokenField::setValue(const QString &value)
{
    field->setValue(value);
}

QString FilterTokenField::value() const
{
    return field->value();
}

void FilterTokenField::setFieldDisabled(bool value)
{
    disabled = value;
    field->setFieldDisabled(value);
    field->setDimmed(value);
    // No hit testing: clicks and the focus pass it by.
    field->setEnabled(!value);
}

void FilterTokenField::setPlaceholder(const QString &text)
{
    hint = text;
    field->setPlaceholder(text);
}

void FilterTokenField::setFocusGroupID(std::optional<QUuid> id)
{
    groupID = id;
    field->setFocusGroupID(id);
}

void FilterTokenField::setDiagnostics(const QList<FilterDiagnostic> &diagnostics)
{
    shownDiagnostics = diagnostics;
    const bool showRow = !compact && !diagnostics.isEmpty();
    if (showRow && !row) {
        row = new FilterDiagnosticRow(diagnostics.first(), this);
        layout->addWidget(row);
    } else if (showRow) {
        // An existing row is reused, so a new message does not rebuild the layout.
        row->setDiagnostic(diagnostics.first());
    } else if (row) {
        delete row;
        row = nullptr;
    }
    // Also runs in the regular form and with no diagnostics, where the empty text clears the
    // tooltip.
    ViewText::setToolTipIfChanged(this,
        compact && !diagnostics.isEmpty() ? PlainText::toolTipEscaped(diagnostics.first().message)
                                          : QString());
}

FilterDiagnosticRow *FilterTokenField::diagnosticRow() const
{
    return row;
}
