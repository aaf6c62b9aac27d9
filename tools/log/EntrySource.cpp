#include "EntrySource.h"

#include <algorithm>

namespace quillmere::logtool {

namespace {

class MergedSource final : public EntrySource {
public:
    explicit MergedSource(std::vector<std::unique_ptr<EntrySource>> sources)
        : sources(std::move(sources))
        , heads(this->sources.size())
        , ids(this->sources.size())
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
        if (live.empty())
            return false;
        // The oldest head; of equal ones the first source's, as a scan in source order picks.
        std::pop_heap(live.begin(), live.end(), later());
        const std::size_t best = live.back();
        live.pop_back();
        std::swap(record, heads[best]);
        if (auto r = advance(best); !r)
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

    std::expected<void, Failure> narrowTo(const ReadWindow &window) override
    {
        // Each source is read up to the entry that the merge needs next, so one that passed
        // over entries would meet its bad lines at another point of the output than the
        // others: only the jump to the start is passed on.
        const ReadWindow start{window.start, window.end, nullptr};
        for (auto &s : sources) {
            if (auto r = s->narrowTo(start); !r)
                return r;
        }
        return {};
    }

private:
    // Orders the heap of live sources: the oldest head on top, of equal ones the first source.
    struct Later {
        const MergedSource *merged;
        bool operator()(std::size_t a, std::size_t b) const
        {
            const auto &heads = merged->heads;
            const auto &ids = merged->ids;
            if (heads[a].timeMicros != heads[b].timeMicros || ids[a] != ids[b])
                return recordBefore(heads[b].timeMicros, ids[b], heads[a].timeMicros, ids[a]);
            return b < a;
        }
    };
    Later later() const { return Later{this}; }

    std::expected<void, Failure> advance(std::size_t i)
    {
        auto r = sources[i]->next(heads[i]);
        if (!r)
            return std::unexpected(r.error());
        if (*r) {
            ids[i] = heads[i].id();
            live.push_back(i);
            std::push_heap(live.begin(), live.end(), later());
        }
        return {};
    }

    std::vector<std::unique_ptr<EntrySource>> sources;
    std::vector<LogRecord> heads;
    std::vector<std::string> ids;
    std::vector<std::size_t> live; // a heap of the sources that hold a head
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
