#pragma once

#include "LogRecord.h"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::logtool {

// The entries a command writes: its level set and its predicates (ANDed), evaluated over the
// application's entry keys and the tool's own keys.
class RecordFilter {
public:
    // Fails with the engine's message when a predicate does not parse.
    static std::expected<RecordFilter, std::string> make(
        LevelSet levels, const std::vector<std::string> &predicates);
    RecordFilter(RecordFilter &&) noexcept;
    RecordFilter &operator=(RecordFilter &&) noexcept;
    ~RecordFilter();

    // Whether the record is written; an error when a predicate's result cannot be decided for
    // it (a regular expression that exceeds its step limit).
    std::expected<bool, std::string> matches(const LogRecord &record) const;

    // False only when an archive line that is known to hold a valid entry cannot give an entry
    // this filter accepts: it lacks a text that the predicates need, and has no escape or
    // non-ASCII byte that could spell that text otherwise. A comparison that fails that way is
    // false whatever else the predicate leaves undecided, so matches() would be false too, never
    // an error. Levels are left to matches().
    bool mayMatchLine(std::string_view line) const;
    // Where in `lines` (whole archive lines of valid entries) the first line that mayMatchLine()
    // could accept may start at the earliest: every line that ends before the position given
    // cannot match. The text's size when none can.
    std::size_t firstPossibleMatch(std::string_view lines) const;

    // Journal field matches that every entry this filter accepts satisfies: groups that must
    // all hold, each a list of "FIELD=value" alternatives. The journal's indexes then skip most
    // other entries; matches() still decides. Empty when the predicates give no such match.
    std::vector<std::vector<std::string>> journalMatches() const;

private:
    struct Compiled;
    RecordFilter(LevelSet levels, std::unique_ptr<Compiled> compiled);
    LevelSet levels;
    std::unique_ptr<Compiled> compiled;
};

} // namespace quillmere::logtool
