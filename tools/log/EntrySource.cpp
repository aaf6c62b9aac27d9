#include "EntrySource.h"

namespace quillmere::logtool {

namespace {

class MergedSource final : public EntrySource
{
public:
    explicit MergedSource(std::vector<std::unique_ptr<EntrySource>> sources)
        : sources(std::move(sources)), heads(this->sources.size()), ids(this->sources.size()),
          live(this->sources.size(), false)
    {
    }

    std::expected<bool, Failure> next(LogRecord &record) override
    {
        if (!primed) {
            for (std::size_t i = 0; i < sources.size(); ++i) {
                if (auto r = advance(i); !r)
                    return std::unexpected(r.error());
            }
            primed = true;
        }
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (!live[i])
                continue;
            if (!best
                || recordBefore(heads[i].timeMicros, ids[i], heads[*best].timeMicros, ids[*best]))
                best = i;
        }
        if (!best)
            return false;
        std::swap(record, heads[*best]);
        if (auto r = advance(*best); !r)
            return std::unexpected(r.error());
        return true;
    }

    std::expected<std::optional<std::int64_t>, Failure> newestMicros() override
    {
        std::optional<std::int64_t> newest;
        for (auto &s : sources) {
            auto n = s->newestMicros();
            if (!n)
                return n;
            if (*n && (!newest || **n > *newest))
                newest = *n;
        }
        return newest;
    }

    void skipBefore(std::int64_t micros) override
    {
        for (auto &s : sources)
            s->skipBefore(micros);
    }

private:
    std::expected<void, Failure> advance(std::size_t i)
    {
        auto r = sources[i]->next(heads[i]);
        if (!r)
            return std::unexpected(r.error());
        live[i] = *r;
        if (*r)
            ids[i] = heads[i].id();
        return {};
    }

    std::vector<std::unique_ptr<EntrySource>> sources;
    std::vector<LogRecord> heads;
    std::vector<std::string> ids;
    std::vector<bool> live;
    bool primed = false;
};

} // namespace

std::unique_ptr<EntrySource> mergeSources(std::vector<std::unique_ptr<EntrySource>> sources)
{
    if (sources.size() == 1)
        return std::move(sources.front());
    return std::make_unique<MergedSource>(std::move(sources));
}

} // namespace quillmere::logtool
