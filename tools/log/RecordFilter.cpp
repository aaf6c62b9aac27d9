#include "RecordFilter.h"

namespace quillmere::logtool {

struct RecordFilter::Compiled
{
};

RecordFilter::RecordFilter(LevelSet levels, std::unique_ptr<Compiled> compiled)
    : levels(levels), compiled(std::move(compiled))
{
}
RecordFilter::RecordFilter(RecordFilter &&) noexcept = default;
RecordFilter &RecordFilter::operator=(RecordFilter &&) noexcept = default;
RecordFilter::~RecordFilter() = default;

std::expected<RecordFilter, std::string> RecordFilter::make(
    LevelSet levels, const std::vector<std::string> &predicates)
{
    if (!predicates.empty())
        return std::unexpected(std::string("predicates are not available in this build"));
    return RecordFilter(levels, nullptr);
}

bool RecordFilter::matches(const LogRecord &record) const
{
    return levels.contains(record.level);
}

} // namespace quillmere::logtool
