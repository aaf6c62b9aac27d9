/*
 * Checks filterDiagnostics by building small filter configurations, asking for their diagnostics
 * under an authoring role and comparing the outcome with tables. A row holds edits that turn a
 * default configuration into the lane's filter and, where there is one, into the parent's, from
 * which the role is made. The syntax, narrowing and raw tables compare codes and fields in order,
 * as text; a separate test compares whole diagnostics, with severity, message and docs anchor. The
 * last tests cover the pick of the first error, the code names, role equality and the clearing of
 * filters that narrow nothing.
 */
#include "filter/FilterDiagnostic.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Code = FilterDiagnosticCode;
using Kind = FilterFieldKind;
using Edit = std::function<void(FieldConfig &)>;

// Starts from a default configuration each time, so a row states only the fields it cares about
// and nothing leaks from one row to the next.
FieldConfig configWith(const Edit &setUp)
{
    FieldConfig config;
    setUp(config);
    return config;
}

// Renders a list such as "redundant@subsystem invalidNumber@pid ", with "-" for a diagnostic that
// belongs to no field. List order is kept, so comparing two of these texts also checks the order.
std::string describe(const QList<FilterDiagnostic> &list)
{
    std::string out;
    for (const auto &d : list) {
        out += rawValue(d.code).toStdString() + "@"
            + (d.field ? rawValue(*d.field).toStdString() : std::string("-")) + " ";
    }
    return out;
}

// Holds just the part of a diagnostic that the tables check; severity, message and anchor are left
// to MessagesSeveritiesAndAnchors.
struct Expected {
    Code code;
    std::optional<Kind> field;
};

// Must produce the same format as the overload for real diagnostics, because runTable compares the
// two texts; change both together.
std::string describe(const std::vector<Expected> &list)
{
    std::string out;
    for (const auto &e : list) {
        out += rawValue(e.code).toStdString() + "@"
            + (e.field ? rawValue(*e.field).toStdString() : std::string("-")) + " ";
    }
    return out;
}

// The expected list is complete and ordered: an empty one demands that no diagnostic is reported
// at all.
struct DiagnosticCase {
    const char *name;
    Edit lane;
    std::optional<Edit> parent; // none: the base role
    // Read only when a parent is set; rows for the base role pass false as a filler.
    bool parentIsGlobal;
    std::vector<Expected> expected;
};

// A mismatch is reported with the row's name and the loop goes on, so one run shows all failing
// rows of a table.
void runTable(const std::vector<DiagnosticCase> &cases)
{
    for (const auto &c : cases) {
        const FilterAuthoringRole role = c.parent
            ? FilterAuthoringRole::lane(configWith(*c.parent), c.parentIsGlobal)
            : FilterAuthoringRole::base();
        // The false means the configuration's own usesRawPredicate decides between field mode and
        // raw mode; RawTable passes true once to override it.
        const auto diagnostics = filterDiagnostics(configWith(c.lane), false, role);
        EXPECT_EQ(describe(diagnostics), describe(c.expected)) << c.name;
    }
}

// These rows have no parent, so what they report comes from the lane text alone. Only the message
// field accepts and: "a and b" is fine there but reported for subsystem. "12 or x or y" has two
// bad numbers yet yields one InvalidNumber, since a field reports that code once.
TEST(FilterDiagnostics, SyntaxTable)
{
    runTable({
        {"empty base", [](FieldConfig &) {}, std::nullopt, false, {}},
        {"and in subsystem", [](FieldConfig &c) { c.subsystem = "a and b"; }, std::nullopt, false,
            {{Code::AndNotAllowed, Kind::Subsystem}}},
        {"and in message", [](FieldConfig &c) { c.messageContains = "a and b"; }, std::nullopt,
            false, {}},
        {"mixed in message", [](FieldConfig &c) { c.messageContains = "a or b and c"; },
            std::nullopt, false, {{Code::MixedOperators, Kind::Message}}},
        {"dangling and", [](FieldConfig &c) { c.subsystem = "a and "; }, std::nullopt, false,
            {{Code::AndNotAllowed, Kind::Subsystem}}},
        {"pid and", [](FieldConfig &c) { c.pid = "1 and 2"; }, std::nullopt, false,
            {{Code::AndNotAllowed, Kind::Pid}}},
        {"one invalid number per field", [](FieldConfig &c) { c.pid = "12 or x or y"; },
            std::nullopt, false, {{Code::InvalidNumber, Kind::Pid}}},
        {"hex activity", [](FieldConfig &c) { c.activityID = "0x1F"; }, std::nullopt, false, {}},
        {"hex thread", [](FieldConfig &c) { c.threadID = "0x1F"; }, std::nullopt, false,
            {{Code::InvalidNumber, Kind::ThreadID}}},
        {"all three in one field, fields in kind order",
            [](FieldConfig &c) {
                // Earns three diagnostics at once: it mixes or with and, uses and where it is not
                // allowed, and contains x, which is no number. The expected list fixes their order
                // within the field.
                c.activityID = "x or 1 and 2 and ";
                c.category = "a and b";
                // Yields MixedOperators alone, because and by itself is allowed in a message. It
                // is assigned last but expected first, which shows that the order follows the
                // field kinds and not the edits.
                c.messageContains = "a or b and c";
            },
            std::nullopt, false,
            {{Code::MixedOperators, Kind::Message}, {Code::AndNotAllowed, Kind::Category},
                {Code::MixedOperators, Kind::ActivityID}, {Code::AndNotAllowed, Kind::ActivityID},
                {Code::InvalidNumber, Kind::ActivityID}}},
    });
}

// For numbers, whole-word categories and levels the lane's values are compared with the parent's
// as sets. Under a base of 42, a lane of 42 is redundant, 43 is a contradiction, and "42 or 43"
// has a dead branch because 43 can never pass. A lane of 42 under "42 or 43" truly narrows and
// reports nothing.
TEST(FilterDiagnostics, NarrowingTable)
{
    // The inner lambda copies the pointer, because it runs long after the outer one has returned.
    // That works for string literals, which live as long as the program; a pointer into a
    // temporary string would dangle.
    const auto subsystem
        = [](const char *text) { return [text](FieldConfig &c) { c.subsystem = text; }; };
    const auto pid = [](const char *text) { return [text](FieldConfig &c) { c.pid = text; }; };
    const auto category = [](const char *text, bool whole) {
        // The flag is a parameter because the two sides may differ. A whole-word Cache under a
        // contains Network stays unreported, while Network under a contains network still counts
        // as a restatement.
        return [text, whole](FieldConfig &c) {
            c.category = text;
            c.categoryWholeWordMatch = whole;
        };
    };
    // Takes the list by value and copies it into the edit, so the braced lists in the rows need
    // not outlive the call.
    const auto levels
        = [](QList<LogLevel> l) { return [l](FieldConfig &c) { c.messageTypes = l; }; };
    using L = LogLevel;
    // A contains lane of c under a base of "a or b" cannot be called a contradiction, since a text
    // such as "ac" satisfies both. That is why the disjoint and partly outside rows expect nothing
    // here, while the same shapes are errors for numbers.
    runTable({
        // CONTAINS fields: only restatements are reported.
        {"contains redundant", subsystem("a or b"), subsystem("b or a"), false,
            {{Code::Redundant, Kind::Subsystem}}},
        {"contains redundant ignoring case and diacritics", subsystem("Réseau or B"),
            subsystem("b or reseau"), false, {{Code::Redundant, Kind::Subsystem}}},
        {"contains subset", subsystem("a"), subsystem("a or b"), false, {}},
        {"contains narrower lane under broad base", subsystem("com.apple.network"),
            subsystem("com.apple"), false, {}},
        {"contains disjoint is not provable", subsystem("c"), subsystem("a or b"), false, {}},
        {"contains partly outside is not provable", subsystem("a or c"), subsystem("a or b"), false,
            {}},
        {"and lane is not compared", subsystem("a and b"), subsystem("a or b"), false,
            {{Code::AndNotAllowed, Kind::Subsystem}}},
        {"empty lane field is not compared", [](FieldConfig &) {}, subsystem("a"), false, {}},
        // Numbers compare as numbers.
        {"pid redundant", pid("42 or 7"), pid("7 || 042"), false, {{Code::Redundant, Kind::Pid}}},
        {"pid contradiction", pid("43"), pid("42"), false, {{Code::Contradiction, Kind::Pid}}},
        {"pid dead branch", pid("42 or 43"), pid("42"), false, {{Code::DeadBranch, Kind::Pid}}},
        {"pid subset", pid("42"), pid("42 or 43"), false, {}},
        {"activity hex equals decimal", [](FieldConfig &c) { c.activityID = "0x1F"; },
            [](FieldConfig &c) { c.activityID = "31"; }, false,
            {{Code::Redundant, Kind::ActivityID}}},
        {"invalid numbers are left out", pid("x"), pid("42"), false,
            {{Code::InvalidNumber, Kind::Pid}}},
        // Whole-word categories on both sides compare ignoring case and diacritics.
        {"whole word redundant", category("Network", true), category("network", true), false,
            {{Code::Redundant, Kind::Category}}},
        {"whole word contradiction", category("Cache", true), category("Network", true), false,
            {{Code::Contradiction, Kind::Category}}},
        {"whole word dead branch", category("network or cache", true), category("Network", true),
            false, {{Code::DeadBranch, Kind::Category}}},
        {"whole word lane under contains base", category("Cache", true), category("Network", false),
            false, {}},
        {"whole word lane equal to contains base", category("Network", true),
            category("network", false), false, {{Code::Redundant, Kind::Category}}},
        // Levels keep the set rule.
        {"levels subset", levels({L::Error}), levels({L::Error, L::Fault}), false, {}},
        {"levels contradiction", levels({L::Debug}), levels({L::Error}), false,
            {{Code::Contradiction, Kind::LogLevels}}},
        {"levels dead branch", levels({L::Error, L::Debug}), levels({L::Error}), false,
            {{Code::DeadBranch, Kind::LogLevels}}},
        {"levels redundant", levels({L::Fault, L::Error}), levels({L::Error, L::Fault}), false,
            {{Code::Redundant, Kind::LogLevels}}},
        // Whose filter it is.
        {"global parent: syntax only", pid("43 and 44"), pid("42"), true,
            {{Code::AndNotAllowed, Kind::Pid}}},
        {"raw parent", pid("x"),
            [](FieldConfig &c) {
                // With a raw parent its field texts are not compared, so the equal pid on both
                // sides yields no Redundant. The lane's own syntax is still checked, and a single
                // diagnostic without a field follows for the whole filter.
                c.usesRawPredicate = true;
                c.pid = "x";
            },
            false, {{Code::InvalidNumber, Kind::Pid}, {Code::UnprovableAgainstBase, std::nullopt}}},
        {"fields in kind order, levels last",
            [](FieldConfig &c) {
                // The edits assign levels, pid and subsystem in the reverse of the expected order,
                // so a result that followed the assignments would fail.
                c.messageTypes = {L::Debug};
                c.pid = "2";
                c.subsystem = "s";
            },
            [](FieldConfig &c) {
                c.messageTypes = {L::Error};
                c.pid = "1";
                // Differs from the lane's "s" only in case, which still makes the lane a
                // restatement.
                c.subsystem = "S";
            },
            false,
            {{Code::Redundant, Kind::Subsystem}, {Code::Contradiction, Kind::Pid},
                {Code::Contradiction, Kind::LogLevels}}},
    });
}

// In raw mode the predicate text is judged as a whole, so the expected diagnostics carry no field.
// Blank text counts as nothing entered yet and not as an error, and curly quotes are accepted in
// place of straight ones.
TEST(FilterDiagnostics, RawTable)
{
    const auto raw = [](const char *text) {
        return [text](FieldConfig &c) {
            c.usesRawPredicate = true;
            c.rawPredicate = QString::fromUtf8(text);
            // Would yield InvalidNumber if the fields were looked at; as no row expects that code,
            // every row also proves that raw mode ignores them.
            c.pid = "not checked in raw mode";
        };
    };
    // Serves as parent in two rows that differ only in the global flag: under a plain parent the
    // lane is reported as unprovable, under a global one nothing is said.
    const auto rawParent = [](FieldConfig &c) {
        c.usesRawPredicate = true;
        c.rawPredicate = "subsystem == \"x\"";
    };
    runTable({
        {"valid", raw("subsystem == “x”"), std::nullopt, false, {}},
        {"empty raw text says nothing", raw("  "), std::nullopt, false, {}},
        {"invalid", raw("foo == 1"), std::nullopt, false,
            {{Code::InvalidRawPredicate, std::nullopt}}},
        {"numeric key with text operator", raw("processID CONTAINS \"1\""), std::nullopt, false,
            {{Code::NumericFieldTextOperator, std::nullopt}}},
        {"raw lane under raw base", raw("subsystem == \"y\""), rawParent, false,
            {{Code::UnprovableAgainstBase, std::nullopt}}},
        {"raw lane under raw base, global", raw("subsystem == \"y\""), rawParent, true, {}},
        {"raw lane under field base", raw("subsystem == \"y\""),
            [](FieldConfig &c) { c.subsystem = "y"; }, false, {}},
    });
    // forceRaw diagnoses a field-mode record as raw text.
    FieldConfig fieldMode;
    // Bad on purpose: with forceRaw set, this pid must go unreported and only the raw text below
    // may produce a diagnostic.
    fieldMode.pid = "x";
    fieldMode.rawPredicate = "bogus == 1";
    EXPECT_EQ(describe(filterDiagnostics(fieldMode, true, FilterAuthoringRole::base())),
        describe(std::vector<Expected>{{Code::InvalidRawPredicate, std::nullopt}}));
}

// Each case is built to yield exactly one diagnostic, so that it can be compared in full.
// Redundant, UnprovableAgainstBase and NumericFieldTextOperator are expected as Info, the other
// codes as Error. The invalid number cases for thread and activity IDs share the "pid" anchor.
TEST(FilterDiagnostics, MessagesSeveritiesAndAnchors)
{
    // Leaves out the global flag that DiagnosticCase has, because all parents here are plain ones;
    // a global parent would silence the narrowing cases.
    const struct {
        Edit lane;
        std::optional<Edit> parent;
        FilterDiagnostic expected;
    } cases[] = {
        {[](FieldConfig &c) { c.messageContains = "a or b and c"; }, std::nullopt,
            {Code::MixedOperators, Kind::Message, FilterDiagnosticSeverity::Error,
                "Use either or or and in a field, not both.", "or"}},
        {[](FieldConfig &c) { c.library = "a and b"; }, std::nullopt,
            {Code::AndNotAllowed, Kind::Library, FilterDiagnosticSeverity::Error,
                "and is not allowed in this field. Use or for alternatives.", "and-not-allowed"}},
        {[](FieldConfig &c) { c.pid = "1 and 2"; }, std::nullopt,
            {Code::AndNotAllowed, Kind::Pid, FilterDiagnosticSeverity::Error,
                "A process can only have one PID; and would match nothing.", "and-not-allowed"}},
        {[](FieldConfig &c) { c.threadID = "1 and 2"; }, std::nullopt,
            {Code::AndNotAllowed, Kind::ThreadID, FilterDiagnosticSeverity::Error,
                "A log line has one thread ID; and would match nothing.", "and-not-allowed"}},
        {[](FieldConfig &c) { c.activityID = "1 and 2"; }, std::nullopt,
            {Code::AndNotAllowed, Kind::ActivityID, FilterDiagnosticSeverity::Error,
                "A log line has one activity ID; and would match nothing.", "and-not-allowed"}},
        {[](FieldConfig &c) { c.pid = "x"; }, std::nullopt,
            {Code::InvalidNumber, Kind::Pid, FilterDiagnosticSeverity::Error,
                "PID must be a number.", "pid"}},
        {[](FieldConfig &c) { c.threadID = "x"; }, std::nullopt,
            {Code::InvalidNumber, Kind::ThreadID, FilterDiagnosticSeverity::Error,
                "Thread ID must be a number.", "pid"}},
        {[](FieldConfig &c) { c.activityID = "x"; }, std::nullopt,
            {Code::InvalidNumber, Kind::ActivityID, FilterDiagnosticSeverity::Error,
                "Activity ID must be a number or 0x hex value.", "pid"}},
        {[](FieldConfig &c) { c.pid = "2"; }, [](FieldConfig &c) { c.pid = "1"; },
            {Code::Contradiction, Kind::Pid, FilterDiagnosticSeverity::Error,
                "This cannot match anything that passes the base filter.", "lane-narrowing"}},
        {[](FieldConfig &c) { c.messageTypes = {LogLevel::Info}; },
            [](FieldConfig &c) { c.messageTypes = {LogLevel::Error}; },
            {Code::Contradiction, Kind::LogLevels, FilterDiagnosticSeverity::Error,
                "These log levels cannot match anything that passes the base filter.",
                "lane-narrowing"}},
        {[](FieldConfig &c) { c.pid = "1 or 2"; }, [](FieldConfig &c) { c.pid = "1"; },
            {Code::DeadBranch, Kind::Pid, FilterDiagnosticSeverity::Error,
                "An or value is outside the base filter and will never match.", "lane-narrowing"}},
        {[](FieldConfig &c) { c.messageTypes = {LogLevel::Info, LogLevel::Error}; },
            [](FieldConfig &c) { c.messageTypes = {LogLevel::Error}; },
            {Code::DeadBranch, Kind::LogLevels, FilterDiagnosticSeverity::Error,
                "A log level is outside the base filter and will never match.", "lane-narrowing"}},
        {[](FieldConfig &c) { c.process = "Finder"; }, [](FieldConfig &c) { c.process = "finder"; },
            {Code::Redundant, Kind::Process, FilterDiagnosticSeverity::Info,
                "This restates the base filter; you can leave the field empty.", "lane-narrowing"}},
        {[](FieldConfig &c) { c.messageTypes = {LogLevel::Error}; },
            [](FieldConfig &c) { c.messageTypes = {LogLevel::Error}; },
            {Code::Redundant, Kind::LogLevels, FilterDiagnosticSeverity::Info,
                "These log levels restate the base filter; you can leave them empty.",
                "lane-narrowing"}},
        {[](FieldConfig &) {}, [](FieldConfig &c) { c.usesRawPredicate = true; },
            {Code::UnprovableAgainstBase, std::nullopt, FilterDiagnosticSeverity::Info,
                "Can't check this against the base filter.", "lane-narrowing"}},
        {[](FieldConfig &c) {
             // Both assignments are needed: without the flag the configuration stays in field mode
             // and the predicate text is not checked.
             c.usesRawPredicate = true;
             c.rawPredicate = "$x == 1";
         },
            std::nullopt,
            {Code::InvalidRawPredicate, std::nullopt, FilterDiagnosticSeverity::Error,
                "invalid expression: $x", "advanced"}},
        {[](FieldConfig &c) {
             c.usesRawPredicate = true;
             // The predicate is well formed, so this is only a hint: the text operator never
             // matches a numeric key, and the message names the key concerned.
             c.rawPredicate = "threadID BEGINSWITH \"1\"";
         },
            std::nullopt,
            {Code::NumericFieldTextOperator, std::nullopt, FilterDiagnosticSeverity::Info,
                "threadID is a number, so text operators like CONTAINS never match it. Use == or "
                "IN.",
                "advanced"}},
    };
    for (const auto &c : cases) {
        const FilterAuthoringRole role = c.parent
            ? FilterAuthoringRole::lane(configWith(*c.parent), false)
            : FilterAuthoringRole::base();
        const auto diagnostics = filterDiagnostics(configWith(c.lane), false, role);
        // Must stop the test on a mismatch, because calling front() on an empty list below is
        // undefined.
        ASSERT_EQ(diagnostics.size(), 1) << describe(diagnostics);
        // Uses the operator== of FilterDiagnostic. Only message and anchor are printed, so when
        // both look right, compare the code, field and severity.
        EXPECT_TRUE(diagnostics.front() == c.expected)
            << diagnostics.front().message.toStdString() << " / "
            << diagnostics.front().docsAnchor.toStdString();
    }
}

TEST(FilterDiagnostics, FirstErrorMessageAndCodes)
{
    // The informational entry is placed first in the list below, so returning simply the first
    // message would fail; a list without errors gives nullopt.
    const FilterDiagnostic redundant{Code::Redundant, Kind::Subsystem,
        FilterDiagnosticSeverity::Info, "restates", "lane-narrowing"};
    const FilterDiagnostic contradiction{Code::Contradiction, Kind::Pid,
        FilterDiagnosticSeverity::Error, "cannot match", "lane-narrowing"};
    EXPECT_EQ(FilterDiagnostic::firstErrorMessage({redundant, contradiction}),
        QStringLiteral("cannot match"));
    EXPECT_FALSE(FilterDiagnostic::firstErrorMessage({redundant}).has_value());
    // Spells the codes out as text, so renaming a raw value fails here even if both conversion
    // directions were changed together.
    for (const char *name : {"mixedOperators", "andNotAllowed", "invalidNumber", "contradiction",
             "deadBranch", "redundant", "unprovableAgainstBase", "invalidRawPredicate",
             "numericFieldTextOperator"}) {
        const auto code = filterDiagnosticCodeFromRawValue(QString::fromLatin1(name));
        ASSERT_TRUE(code.has_value()) << name;
        EXPECT_EQ(rawValue(*code).toStdString(), std::string(name));
    }
    // Names are matched by exact case: redundant is known, Redundant is not.
    EXPECT_FALSE(filterDiagnosticCodeFromRawValue(u"Redundant").has_value());
    EXPECT_TRUE(FilterAuthoringRole::base() == FilterAuthoringRole::base());
    // Two lanes with equal parent configurations still differ when only one parent is global, and
    // a lane with an empty parent is not the base role.
    EXPECT_FALSE(FilterAuthoringRole::lane({}, false) == FilterAuthoringRole::lane({}, true));
    EXPECT_FALSE(FilterAuthoringRole::lane({}, false) == FilterAuthoringRole::base());
}

// A filter that narrows nothing is reduced to an empty one, while a filter that narrows must come
// back untouched. The three configurations cover a raw no-op, a field-mode no-op and a filter that
// has to be kept.
TEST(FilterDiagnostics, ClearIfNoOp)
{
    FieldConfig raw;
    raw.usesRawPredicate = true;
    // Clearing trims this text but keeps it, along with the raw mode flag and the compact setting;
    // the unused subsystem is dropped.
    raw.rawPredicate = " truepredicate ";
    raw.subsystem = "kept only when the filter narrows";
    raw.logLevelsCompact = false;
    clearIfNoOp(raw);
    EXPECT_EQ(raw.rawPredicate, QStringLiteral("truepredicate"));
    EXPECT_TRUE(raw.subsystem.isEmpty());
    EXPECT_TRUE(raw.usesRawPredicate);
    EXPECT_FALSE(raw.logLevelsCompact);

    FieldConfig invalidPid;
    // With no valid number the pid sets no condition, so the filter counts as a no-op and even the
    // text that was typed is removed.
    invalidPid.pid = "abc";
    invalidPid.categoryWholeWordMatch = true;
    invalidPid.rawPredicate = "TRUEPREDICATE"; // field mode: the raw text does not survive
    clearIfNoOp(invalidPid);
    EXPECT_TRUE(invalidPid.pid.isEmpty());
    EXPECT_FALSE(invalidPid.categoryWholeWordMatch);
    EXPECT_TRUE(invalidPid.rawPredicate.isEmpty());

    FieldConfig narrowing;
    // One valid number is enough to narrow, so nothing may change, not even the abc part that
    // matches nothing.
    narrowing.pid = "42 or abc";
    const FieldConfig before = narrowing;
    clearIfNoOp(narrowing);
    EXPECT_TRUE(narrowing == before);
}

} // namespace
