/*
 * Gives key names slot numbers and stores a record's values by slot, together with a cache of
 * their folded texts. Each setter replaces the value and then drops that slot's cached folds,
 * because a cached view may point into the old text. Folding happens on first request and is
 * reused until the slot or the whole record changes.
 */
#include "filter/predicate/PredicateRecord.h"

#include "filter/predicate/TextFolding.h"

PredicateKeyTable::PredicateKeyTable(QStringList keys)
    : keyNames(std::move(keys))
{
}

// Searches in list order, so a duplicate name resolves to its first position.
int PredicateKeyTable::slotForKey(QStringView key) const
{
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        if (keyNames[i] == key)
            return int(i);
    }
    return -1;
}

PredicateFoldCache::PredicateFoldCache(int slotCount)
    : entries(std::size_t(slotCount) * 3)
{
}

void PredicateFoldCache::reset()
{
    // Entries carry the generation they were filled in, so raising the counter makes all of them
    // stale without touching them.
    ++generation;
}

void PredicateFoldCache::reset(int slotCount)
{
    entries.resize(std::size_t(slotCount) * 3);
    ++generation;
}

void PredicateFoldCache::forget(int slot)
{
    // The counter starts at 1 and only grows, so 0 marks an entry as stale.
    for (int f = 0; f < 3; ++f)
        entries[std::size_t(slot) * 3 + std::size_t(f)].generation = 0;
}

QStringView PredicateFoldCache::folded(int slot, PredicateFold fold, QStringView text) const
{
    if (fold == PredicateFold::None || slot < 0 || std::size_t(slot) * 3 >= entries.size())
        return text;
    // Each slot has three entries: slot 2 with Diacritics (2) uses 2 * 3 + 2 - 1 = 7.
    Entry &entry = entries[std::size_t(slot) * 3 + std::size_t(fold) - 1];
    if (entry.generation != generation) {
        entry.generation = generation;
        // When folding reports false, the view of the original text is kept instead of the buffer.
        entry.view
            = foldPredicateTextInto(text, fold, entry.buffer) ? QStringView(entry.buffer) : text;
    }
    return entry.view;
}

PredicateValueRecord::PredicateValueRecord(int slotCount)
    : texts(std::size_t(slotCount))
    , values(std::size_t(slotCount))
    , cache(slotCount)
{
}

void PredicateValueRecord::clear()
{
    for (auto &v : values)
        v = PredicateValue::absent();
    cache.reset();
}

void PredicateValueRecord::setAbsent(int slot)
{
    values[std::size_t(slot)] = PredicateValue::absent();
    cache.forget(slot);
}

void PredicateValueRecord::setText(int slot, const QString &text)
{
    QString &stored = texts[std::size_t(slot)];
    stored = text;
    // The value views the stored copy, not the argument, which may be gone after the call.
    values[std::size_t(slot)] = PredicateValue::fromText(stored);
    cache.forget(slot);
}

void PredicateValueRecord::setInt(int slot, std::int64_t value)
{
    values[std::size_t(slot)] = PredicateValue::fromInt(value);
    cache.forget(slot);
}

void PredicateValueRecord::setUInt(int slot, std::uint64_t value)
{
    values[std::size_t(slot)] = PredicateValue::fromUInt(value);
    cache.forget(slot);
}

void PredicateValueRecord::setDouble(int slot, double value)
{
    values[std::size_t(slot)] = PredicateValue::fromDouble(value);
    cache.forget(slot);
}

void PredicateValueRecord::setBool(int slot, bool value)
{
    values[std::size_t(slot)] = PredicateValue::fromBool(value);
    cache.forget(slot);
}

PredicateValue PredicateValueRecord::value(int slot) const
{
    if (slot < 0 || std::size_t(slot) >= values.size())
        return PredicateValue::absent();
    return values[std::size_t(slot)];
}

QStringView PredicateValueRecord::foldedText(int slot, PredicateFold fold) const
{
    return cache.folded(slot, fold, value(slot).text);
}
