/*
 * Checks a filter in one of two ways, chosen in filterDiagnostics. Raw mode validates the
 * predicate text; field mode first checks the syntax of each text field and then compares the
 * lane's fields and levels with the base filter. The comparison turns both sides into sets and
 * lets setRule name their relation, which narrowingDiagnostic words as a message. The checks keep
 * no state and append in a fixed order, which matters because firstErrorMessage picks the first
 * error in the list.
 */
#include "filter/FilterDiagnostic.h"

#include "filter/PredicateCompiler.h"
#include "filter/RawPredicateValidator.h"
#include "filter/predicate/TextFolding.h"

#include <QSet>
#include <array>

namespace {

struct CodeName {
    FilterDiagnosticCode code;
    const char *name;
};

// Both lookups below read this table, so a name and its code cannot drift apart. A code without a
// row would give an empty string from rawValue.
constexpr std::array<CodeName, 9> codeNames{{
    {FilterDiagnosticCode::MixedOperators, "mixedOperators"},
    {FilterDiagnosticCode::AndNotAllowed, "andNotAllowed"},
    {FilterDiagnosticCode::InvalidNumber, "invalidNumber"},
    {FilterDiagnosticCode::Contradiction, "contradiction"},
    {FilterDiagnosticCode::DeadBranch, "deadBranch"},
    {FilterDiagnosticCode::Redundant, "redundant"},
    {FilterDiagnosticCode::UnprovableAgainstBase, "unprovableAgainstBase"},
    {FilterDiagnosticCode::InvalidRawPredicate, "invalidRawPredicate"},
    {FilterDiagnosticCode::NumericFieldTextOperator, "numericFieldTextOperator"},
}};

FilterDiagnostic make(FilterDiagnosticCode code, std::optional<FilterFieldKind> field,
    FilterDiagnosticSeverity severity, QString message, QString anchor)
{
    return FilterDiagnostic{code, field, severity, std::move(message), std::move(anchor)};
}

// The documentation anchor shared by the diagnostics that compare a lane with its base filter.
const QString laneNarrowing = QStringLiteral("lane-narrowing");

// Equal sets: redundant; nothing shared: contradiction; lane inside parent: nothing; else a
// dead branch.
template <typename T>
std::optional<FilterDiagnosticCode> setRule(const QSet<T> &lane, const QSet<T> &parent)
{
    // Neither set may be empty: two empty sets would count as redundant and a single empty one as
    // a contradiction, so callers return before that. With parent {5, 6}, lane {6, 5} is
    // redundant, {7} a contradiction, {5} fine, and {5, 7} a dead branch because 7 can never
    // match.
    if (lane == parent)
        return FilterDiagnosticCode::Redundant;
    if (!lane.intersects(parent))
        return FilterDiagnosticCode::Contradiction;
    if (parent.contains(lane))
        return std::nullopt;
    return FilterDiagnosticCode::DeadBranch;
}

// Only the redundant case is Info and leaves the filter usable; the other two are errors.
FilterDiagnostic narrowingDiagnostic(FilterDiagnosticCode code, FilterFieldKind field)
{
    const bool levels = field == FilterFieldKind::LogLevels;
    switch (code) {
    case FilterDiagnosticCode::Redundant:
        return make(code, field, FilterDiagnosticSeverity::Info,
            levels
                ? QStringLiteral(
                      "These log levels restate the base filter; you can leave them empty.")
                : QStringLiteral("This restates the base filter; you can leave the field empty."),
            laneNarrowing);
    case FilterDiagnosticCode::Contradiction:
        return make(code, field, FilterDiagnosticSeverity::Error,
            levels ? QStringLiteral(
                         "These log levels cannot match anything that passes the base filter.")
                   : QStringLiteral("This cannot match anything that passes the base filter."),
            laneNarrowing);
    // Takes the dead branch, the one other result of setRule. Any further code passed in would
    // also be reported as a dead branch.
    default:
        return make(FilterDiagnosticCode::DeadBranch, field, FilterDiagnosticSeverity::Error,
            levels ? QStringLiteral("A log level is outside the base filter and will never match.")
                   : QStringLiteral("An or value is outside the base filter and will never match."),
            laneNarrowing);
    }
}

bool isNumericKind(FilterFieldKind kind)
{
    return kind == FilterFieldKind::Pid || kind == FilterFieldKind::ThreadID
        || kind == FilterFieldKind::ActivityID;
}

// The set rules treat values as alternatives, any of which may match. Values joined by "and" must
// all match, and mixed operators have no single meaning, so neither kind can be compared this way.
bool comparable(const FilterFieldParse &parse)
{
    return !parse.values.isEmpty() && parse.fieldOperator != FilterFieldOperator::And
        && !parse.hasMixedOperators;
}

// Values that differ only in case or accents fold to one member, so repeating a value in another
// spelling does not change the result.
QSet<QString> foldedSet(const QList<QString> &values)
{
    QSet<QString> set;
    for (const QString &v : values)
        set.insert(foldPredicateText(v, PredicateFold::CaseAndDiacritics));
    return set;
}

// Values that are not numbers are left out without notice here; syntaxDiagnostics reports them.
// The result can therefore be empty even if the field has values.
QSet<quint64> numberSet(const QList<QString> &values, bool allowHex)
{
    QSet<quint64> set;
    for (const QString &v : values) {
        if (const auto n = FilterParse::parseNumericFieldValue(v, allowHex))
            set.insert(*n);
    }
    return set;
}

// The order here is the order of the diagnostics, and so decides which field's error is shown
// first. Log levels are missing because they are a list without text and are compared separately.
constexpr std::array<FilterFieldKind, 8> textFieldKinds{FilterFieldKind::Message,
    FilterFieldKind::Subsystem, FilterFieldKind::Process, FilterFieldKind::Category,
    FilterFieldKind::Library, FilterFieldKind::Pid, FilterFieldKind::ThreadID,
    FilterFieldKind::ActivityID};

} // namespace

QString rawValue(FilterDiagnosticCode code)
{
    for (const auto &entry : codeNames) {
        if (entry.code == code)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// The match is exact, including letter case; any other text gives nothing.
std::optional<FilterDiagnosticCode> filterDiagnosticCodeFromRawValue(QStringView text)
{
    for (const auto &entry : codeNames) {
        if (text == QLatin1StringView(entry.name))
            return entry.code;
    }
    return std::nullopt;
}

// Info diagnostics are skipped, so a list holding only those counts as having no error.
std::optional<QString> FilterDiagnostic::firstErrorMessage(
    const QList<FilterDiagnostic> &diagnostics)
{
    for (const auto &d : diagnostics) {
        if (d.severity == FilterDiagnosticSeverity::Error)
            return d.message;
    }
    return std::nullopt;
}

FilterAuthoringRole FilterAuthoringRole::lane(FieldConfig parent, bool parentIsGlobal)
{
    FilterAuthoringRole role;
    role.kind = Kind::Lane;
    role.parent = std::move(parent);
    role.parentIsGlobal = parentIsGlobal;
    return role;
}

// The defaults of the struct already describe the base role.
FilterAuthoringRole FilterAuthoringRole::base()
{
    return {};
}

bool FilterAuthoringRole::operator==(const FilterAuthoringRole &other) const
{
    if (kind != other.kind)
        return false;
    // Two base roles are equal whatever their parent fields hold, since those mean something for a
    // lane only.
    return kind == Kind::Base || (parent == other.parent && parentIsGlobal == other.parentIsGlobal);
}

namespace FilterDiagnostics {

QString fieldText(const FieldConfig &config, FilterFieldKind kind)
{
    switch (kind) {
    case FilterFieldKind::Message:
        return config.messageContains;
    case FilterFieldKind::Subsystem:
        return config.subsystem;
    case FilterFieldKind::Process:
        return config.process;
    case FilterFieldKind::Category:
        return config.category;
    case FilterFieldKind::Library:
        return config.library;
    case FilterFieldKind::Pid:
        return config.pid;
    case FilterFieldKind::ThreadID:
        return config.threadID;
    case FilterFieldKind::ActivityID:
        return config.activityID;
    // Levels have no text, so this kind falls through to the empty string.
    case FilterFieldKind::LogLevels:
        break;
    }
    return {};
}

QList<FilterDiagnostic> syntaxDiagnostics(FilterFieldKind kind, QStringView text)
{
    QList<FilterDiagnostic> result;
    const FilterFieldParse parse = FilterParse::parseFieldValues(text);
    // An operator without any value still goes on to the checks, so a disallowed "and" is reported
    // even before a value is there.
    if (parse.values.isEmpty() && !parse.danglingOperator)
        return result;
    if (parse.hasMixedOperators)
        result.append(make(FilterDiagnosticCode::MixedOperators, kind,
            FilterDiagnosticSeverity::Error,
            QStringLiteral("Use either or or and in a field, not both."), QStringLiteral("or")));
    // Counts a dangling "and" as well as one that joins values. This check is independent of the
    // one above, so one field can get both diagnostics.
    const bool usesAnd = parse.danglingOperator == FilterFieldOperator::And
        || parse.fieldOperator == FilterFieldOperator::And;
    if (usesAnd && !allowsAnd(kind)) {
        QString message;
        switch (kind) {
        case FilterFieldKind::Pid:
            message = QStringLiteral("A process can only have one PID; and would match nothing.");
            break;
        case FilterFieldKind::ThreadID:
            message = QStringLiteral("A log line has one thread ID; and would match nothing.");
            break;
        case FilterFieldKind::ActivityID:
            message = QStringLiteral("A log line has one activity ID; and would match nothing.");
            break;
        default:
            message = QStringLiteral("and is not allowed in this field. Use or for alternatives.");
            break;
        }
        result.append(make(FilterDiagnosticCode::AndNotAllowed, kind,
            FilterDiagnosticSeverity::Error, message, QStringLiteral("and-not-allowed")));
    }
    if (isNumericKind(kind)) {
        // Hex is accepted for the activity ID alone; narrowingDiagnostics uses the same rule, so
        // both read a value alike.
        const bool allowHex = kind == FilterFieldKind::ActivityID;
        for (const QString &value : parse.values) {
            if (FilterParse::parseNumericFieldValue(value, allowHex))
                continue;
            const QString message = kind == FilterFieldKind::Pid
                ? QStringLiteral("PID must be a number.")
                : kind == FilterFieldKind::ThreadID
                ? QStringLiteral("Thread ID must be a number.")
                : QStringLiteral("Activity ID must be a number or 0x hex value.");
            result.append(make(FilterDiagnosticCode::InvalidNumber, kind,
                FilterDiagnosticSeverity::Error, message, QStringLiteral("pid")));
            // One report per field is enough: with the values 12, x and y, x is reported and y is
            // not reached.
            break;
        }
    }
    return result;
}

QList<FilterDiagnostic> narrowingDiagnostics(FilterFieldKind kind, QStringView laneText,
    QStringView parentText, bool laneWholeWord, bool parentWholeWord)
{
    const FilterFieldParse lane = FilterParse::parseFieldValues(laneText);
    const FilterFieldParse parent = FilterParse::parseFieldValues(parentText);
    if (!comparable(lane) || !comparable(parent))
        return {};
    std::optional<FilterDiagnosticCode> code;
    if (isNumericKind(kind)) {
        const bool allowHex = kind == FilterFieldKind::ActivityID;
        const QSet<quint64> laneNumbers = numberSet(lane.values, allowHex);
        const QSet<quint64> parentNumbers = numberSet(parent.values, allowHex);
        // Values that all fail to parse leave an empty set, which setRule would wrongly take for a
        // contradiction or a match.
        if (laneNumbers.isEmpty() || parentNumbers.isEmpty())
            return {};
        code = setRule(laneNumbers, parentNumbers);
    } else {
        const QSet<QString> laneSet = foldedSet(lane.values);
        const QSet<QString> parentSet = foldedSet(parent.values);
        // Only when both sides match whole words do different values exclude each other. If either
        // side matches by containment, one entry can satisfy two different values, so only
        // equality proves anything.
        const bool exact = kind == FilterFieldKind::Category && laneWholeWord && parentWholeWord;
        if (exact)
            code = setRule(laneSet, parentSet);
        else if (laneSet == parentSet)
            code = FilterDiagnosticCode::Redundant;
    }
    // Reached without a code when the lane properly narrows the base, or when a containment field
    // differs from it and nothing can be proved.
    if (!code)
        return {};
    return {narrowingDiagnostic(*code, kind)};
}

QList<FilterDiagnostic> levelNarrowingDiagnostics(
    const QList<LogLevel> &lane, const QList<LogLevel> &parent)
{
    // An empty side leaves nothing to compare and must not reach setRule. Beyond that, the sets
    // make the order and repetition of levels irrelevant.
    if (lane.isEmpty() || parent.isEmpty())
        return {};
    QSet<int> laneSet;
    QSet<int> parentSet;
    for (LogLevel level : lane)
        laneSet.insert(int(level));
    for (LogLevel level : parent)
        parentSet.insert(int(level));
    const auto code = setRule(laneSet, parentSet);
    if (!code)
        return {};
    return {narrowingDiagnostic(*code, FilterFieldKind::LogLevels)};
}

QList<FilterDiagnostic> baseComparisonDiagnostics(
    const FieldConfig &config, const FilterAuthoringRole &role)
{
    // A base filter has no parent to compare with, and a global parent does not restrict the lane.
    if (role.kind == FilterAuthoringRole::Kind::Base || role.parentIsGlobal)
        return {};
    // Must come before the field comparison: a parent in raw mode is defined by its predicate, so
    // its field texts would give misleading results.
    if (role.parent.usesRawPredicate)
        return {make(FilterDiagnosticCode::UnprovableAgainstBase, std::nullopt,
            FilterDiagnosticSeverity::Info,
            QStringLiteral("Can't check this against the base filter."), laneNarrowing)};
    QList<FilterDiagnostic> result;
    for (FilterFieldKind kind : textFieldKinds) {
        // The whole-word flags belong to the category; every other field is passed false and so
        // cannot take the exact path for text.
        const bool category = kind == FilterFieldKind::Category;
        result.append(narrowingDiagnostics(kind, fieldText(config, kind),
            fieldText(role.parent, kind), category && config.categoryWholeWordMatch,
            category && role.parent.categoryWholeWordMatch));
    }
    result.append(levelNarrowingDiagnostics(config.messageTypes, role.parent.messageTypes));
    return result;
}

QList<FilterDiagnostic> rawPredicateDiagnostics(
    const FieldConfig &config, const FilterAuthoringRole &role)
{
    QList<FilterDiagnostic> result;
    const QString trimmed = config.rawPredicate.trimmed();
    if (!trimmed.isEmpty()) {
        // The hint about text operators is tried only on text that passed validation, so the raw
        // text yields at most one diagnostic. Blank text yields none.
        if (const auto error = rawPredicateValidationError(trimmed)) {
            result.append(make(FilterDiagnosticCode::InvalidRawPredicate, std::nullopt,
                FilterDiagnosticSeverity::Error, *error, QStringLiteral("advanced")));
        } else if (const auto key = numericFieldTextOperatorKey(trimmed)) {
            result.append(make(FilterDiagnosticCode::NumericFieldTextOperator, std::nullopt,
                FilterDiagnosticSeverity::Info,
                *key
                    + QStringLiteral(" is a number, so text operators like CONTAINS never match "
                                     "it. Use == or IN."),
                QStringLiteral("advanced")));
        }
    }
    // Added whether or not the raw text is valid. It does not repeat the one from
    // baseComparisonDiagnostics, because filterDiagnostics runs only one of the two functions.
    if (role.kind == FilterAuthoringRole::Kind::Lane && !role.parentIsGlobal
        && role.parent.usesRawPredicate)
        result.append(make(FilterDiagnosticCode::UnprovableAgainstBase, std::nullopt,
            FilterDiagnosticSeverity::Info,
            QStringLiteral("Can't check this against the base filter."), laneNarrowing));
    return result;
}

} // namespace FilterDiagnostics

QList<FilterDiagnostic> filterDiagnostics(
    const FieldConfig &config, bool forceRaw, const FilterAuthoringRole &role)
{
    using namespace FilterDiagnostics;
    // forceRaw has the raw text checked even while the filter's own raw flag is off.
    if (forceRaw || config.usesRawPredicate)
        return rawPredicateDiagnostics(config, role);
    QList<FilterDiagnostic> result;
    for (FilterFieldKind kind : textFieldKinds)
        result.append(syntaxDiagnostics(kind, fieldText(config, kind)));
    // Comes last so that a syntax error in any field takes precedence over a conflict with the
    // base filter.
    result.append(baseComparisonDiagnostics(config, role));
    return result;
}

void clearIfNoOp(FieldConfig &config)
{
    // A filter that does narrow something is left exactly as written.
    if (!isNoOpFilter(config))
        return;
    config.messageTypes.clear();
    config.process.clear();
    config.library.clear();
    config.pid.clear();
    config.threadID.clear();
    config.subsystem.clear();
    config.category.clear();
    config.activityID.clear();
    config.messageContains.clear();
    config.categoryWholeWordMatch = false;
    const QString trimmed = config.rawPredicate.trimmed();
    // Only the comparison ignores case; the stored text keeps its own. In raw mode " truePredicate
    // " is stored as "truePredicate", while with the raw flag off the same text is cleared.
    if (config.usesRawPredicate && trimmed.toUpper() == u"TRUEPREDICATE")
        config.rawPredicate = trimmed;
    else
        config.rawPredicate.clear();
}
