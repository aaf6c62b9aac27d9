#pragma once

#include "model/FieldConfig.h"
#include "model/LaneModel.h"
#include "model/MatchMode.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// Turns field filters into predicate text. Every text field is read through the field value
// syntax (filter/FilterParse.h), numbers through its numeric parse. Compiling never fails:
// values that are not numbers are dropped (the diagnostics report them) and any text is escaped.

// The predicate of the record's field values (whether it is in raw mode is the caller's
// concern): the field clauses in the order levels, process, library, PID, thread ID, subsystem,
// category, activity ID, message, joined by " AND "; "FALSEPREDICATE" when no field gives one.
QString compiledPredicate(const FieldConfig &config);

// Whether the filter narrows nothing: raw text that normalises to exactly "FALSEPREDICATE" or to
// "TRUEPREDICATE" in any letter case, or field values that give no clause.
bool isNoOpFilter(const FieldConfig &config);

// Whether the filter lets every entry through: raw "TRUEPREDICATE" in any letter case, or field
// values that give no clause (such a lane is switched to show everything).
bool matchesEverything(const FieldConfig &config);

// The predicate a lane in field mode gets from its filters and match mode: "TRUEPREDICATE" for
// match mode All, otherwise the compiled predicate.
QString fieldModePredicate(const FieldConfig &config, MatchMode mode);

// Sets the predicate of every lane in field mode from its filters; raw lanes keep theirs.
void recompilePredicates(QList<LaneModel> &lanes);

namespace PredicateCompiler {

// A value inside double quotes: "\" becomes "\\", then '"' becomes '\"'.
QString escapeValue(QStringView value);

// The per-field steps; nothing when the field gives no clause.
std::optional<QString> levelsClause(const FieldConfig &config);
std::optional<QString> processClause(const FieldConfig &config);
std::optional<QString> libraryClause(const FieldConfig &config);
std::optional<QString> subsystemClause(const FieldConfig &config);
std::optional<QString> categoryClause(const FieldConfig &config);
std::optional<QString> categoryEqualsClause(const FieldConfig &config);
std::optional<QString> categoryContainsClause(const FieldConfig &config);
std::optional<QString> messageClause(const FieldConfig &config);
// "key == N" for each number of the field (decimal; "0x" hex too when allowHex), always joined
// by OR.
std::optional<QString> numericClause(QStringView fieldText, QStringView key, bool allowHex);

} // namespace PredicateCompiler
