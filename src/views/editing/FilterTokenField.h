#pragma once

#include "filter/FilterDiagnostic.h"
#include "filter/FilterParse.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

class FilterChipInsetField;
class FilterDiagnosticRow;
class QVBoxLayout;

// How every filter value is edited: a chip text field in the regular form (a filter row: body
// text, wraps and grows, the first diagnostic in a row below) or the compact form (the lane's
// search bar: small text on one 22-high line that scrolls sideways, the first diagnostic as
// the tooltip). It computes no diagnostics: its owner passes them. While disabled it is drawn at
// half strength and takes neither clicks nor the focus.
class FilterTokenField final : public QWidget {
    Q_OBJECT
public:
    static constexpr int regularSpacing = 4;

    FilterTokenField(FilterFieldKind kind, bool compact, QWidget *parent = nullptr);

    FilterFieldKind kind() const { return fieldKind; }
    // A new kind gets a new inner field: undo history and selection are not carried over.
    void setKind(FilterFieldKind kind);
    bool isCompact() const { return compact; }

    void setValue(const QString &value);
    QString value() const;
    void setFieldDisabled(bool disabled);
    bool isFieldDisabled() const { return disabled; }
    void setPlaceholder(const QString &hint);
    void setFocusGroupID(std::optional<QUuid> id);
    void setDiagnostics(const QList<FilterDiagnostic> &diagnostics);

    FilterChipInsetField *chipField() const { return field; }
    // The row of the first diagnostic; none in the compact form or without diagnostics.
    FilterDiagnosticRow *diagnosticRow() const;

signals:
    void textEdited(const QString &text);
    void focusChanged(bool focused);
    void submitted();
    void commandEntered();

private:
    void makeField();

    FilterFieldKind fieldKind;
    bool compact = false;
    bool disabled = false;
    QString hint;
    std::optional<QUuid> groupID;
    QList<FilterDiagnostic> shownDiagnostics;
    QVBoxLayout *layout = nullptr;
    FilterChipInsetField *field = nullptr;
    FilterDiagnosticRow *row = nullptr;
};
