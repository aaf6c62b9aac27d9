#pragma once

#include "filter/FilterParse.h"
#include "model/FieldConfig.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// Problems of a filter while it is written. The checks are pure functions of the filter text and
// never change it. The first diagnostic of severity error blocks saving a lane or applying a
// base filter.

enum class FilterDiagnosticCode {
    MixedOperators,
    AndNotAllowed,
    InvalidNumber,
    Contradiction,
    DeadBranch,
    Redundant,
    UnprovableAgainstBase,
    InvalidRawPredicate,
    NumericFieldTextOperator,
};

// "mixedOperators", "andNotAllowed", "invalidNumber", "contradiction", "deadBranch",
// "redundant", "unprovableAgainstBase", "invalidRawPredicate", "numericFieldTextOperator".
QString rawValue(FilterDiagnosticCode code);
std::optional<FilterDiagnosticCode> filterDiagnosticCodeFromRawValue(QStringView text);

enum class FilterDiagnosticSeverity { Error, Info };

struct FilterDiagnostic {
    FilterDiagnosticCode code = FilterDiagnosticCode::MixedOperators;
    // Absent for a diagnostic about the whole filter.
    std::optional<FilterFieldKind> field;
    FilterDiagnosticSeverity severity = FilterDiagnosticSeverity::Error;
    QString message;
    // The section of the filter documentation, appended after "#".
    QString docsAnchor;

    bool operator==(const FilterDiagnostic &) const = default;

    // The message of the first diagnostic of severity error, or nothing.
    static std::optional<QString> firstErrorMessage(const QList<FilterDiagnostic> &diagnostics);
};

// Whose filter is being written: a lane's, checked against the window's base filter `parent`
// unless the window reads the unfiltered log (`parentIsGlobal`), or the base filter itself.
struct FilterAuthoringRole {
    enum class Kind { Lane, Base };

    Kind kind = Kind::Base;
    FieldConfig parent; // lane only
    bool parentIsGlobal = false; // lane only

    static FilterAuthoringRole lane(FieldConfig parent, bool parentIsGlobal);
    static FilterAuthoringRole base();

    bool operator==(const FilterAuthoringRole &other) const;
};

// Every diagnostic of the filter, in order. With forceRaw, or in raw mode, only the raw-text
// diagnostics; otherwise the syntax diagnostics of the eight text fields (in FilterFieldKind
// order), then the comparison with the base filter.
QList<FilterDiagnostic> filterDiagnostics(
    const FieldConfig &config, bool forceRaw, const FilterAuthoringRole &role);

// Empties a filter that narrows nothing (see isNoOpFilter) before it is stored: levels, the
// eight texts and the whole-word flag are cleared; the raw text survives only as raw
// "TRUEPREDICATE" (trimmed). The compact and raw-mode flags stay.
void clearIfNoOp(FieldConfig &config);

namespace FilterDiagnostics {

// The text of one of the eight text fields (not logLevels).
QString fieldText(const FieldConfig &config, FilterFieldKind kind);

// Mixed separators, then "and" where it is not allowed, then the first value that is not a
// number (PID, thread and activity ID; hex for the activity ID only).
QList<FilterDiagnostic> syntaxDiagnostics(FilterFieldKind kind, QStringView text);

// The lane's field against the base filter's. Only what is provable from what the values
// match is reported:
// - PID, thread ID and activity ID compare as numbers, and a category that is whole-word on both
//   sides compares ignoring case and diacritics: equal sets are redundant, disjoint sets a
//   contradiction, a lane set outside the base set a dead branch;
// - every other case (CONTAINS fields, a whole-word category against a CONTAINS one) is only
//   reported as redundant, when both sets are equal ignoring case and diacritics, since a lane
//   value can match entries that a different base value also matches ("com.apple.network" under
//   "com.apple").
// Nothing when either side is empty, joined by "and" or mixes separators.
QList<FilterDiagnostic> narrowingDiagnostics(FilterFieldKind kind, QStringView laneText,
    QStringView parentText, bool laneWholeWord = false, bool parentWholeWord = false);

// The lane's levels against the base filter's, by the set rule (levels compare exactly).
QList<FilterDiagnostic> levelNarrowingDiagnostics(
    const QList<LogLevel> &lane, const QList<LogLevel> &parent);

QList<FilterDiagnostic> baseComparisonDiagnostics(
    const FieldConfig &config, const FilterAuthoringRole &role);
QList<FilterDiagnostic> rawPredicateDiagnostics(
    const FieldConfig &config, const FilterAuthoringRole &role);

} // namespace FilterDiagnostics
