#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

// What a predicate compares: the value of one key of one record, or a literal.
//
// Text values are views: a record's texts stay owned by the record, and stay valid for as long
// as the record is not changed. Evaluation never copies them.

// The comparison modifiers [c] and [d], as bits: [cd] is both.
enum class PredicateFold : std::uint8_t {
    None = 0,
    Case = 1,
    Diacritics = 2,
    CaseAndDiacritics = 3,
};

constexpr PredicateFold operator&(PredicateFold a, PredicateFold b)
{
    return PredicateFold(std::uint8_t(a) & std::uint8_t(b));
}
constexpr PredicateFold operator|(PredicateFold a, PredicateFold b)
{
    return PredicateFold(std::uint8_t(a) | std::uint8_t(b));
}

struct PredicateValue {
    // Absent: the record has no value for the key; any comparison on it is false.
    enum class Kind : std::uint8_t { Absent, Null, Bool, Int, UInt, Double, Text };

    Kind kind = Kind::Absent;
    union {
        bool boolean;
        std::int64_t int64;
        std::uint64_t uint64; // only for values above the int64 range
        double real;
    };
    QStringView text;

    PredicateValue()
        : int64(0)
    {
    }
    static PredicateValue absent() { return {}; }
    static PredicateValue null() { return PredicateValue(Kind::Null); }
    static PredicateValue fromBool(bool b)
    {
        PredicateValue v(Kind::Bool);
        v.boolean = b;
        return v;
    }
    static PredicateValue fromInt(std::int64_t i)
    {
        PredicateValue v(Kind::Int);
        v.int64 = i;
        return v;
    }
    // Values that fit int64 are stored as Int, so equal numbers always have one form.
    static PredicateValue fromUInt(std::uint64_t u)
    {
        if (u <= std::uint64_t(INT64_MAX))
            return fromInt(std::int64_t(u));
        PredicateValue v(Kind::UInt);
        v.uint64 = u;
        return v;
    }
    static PredicateValue fromDouble(double d)
    {
        PredicateValue v(Kind::Double);
        v.real = d;
        return v;
    }
    static PredicateValue fromText(QStringView t)
    {
        PredicateValue v(Kind::Text);
        v.text = t;
        return v;
    }

    bool isAbsent() const { return kind == Kind::Absent; }
    bool isNumeric() const
    {
        return kind == Kind::Int || kind == Kind::UInt || kind == Kind::Double
            || kind == Kind::Bool;
    }

private:
    explicit PredicateValue(Kind k)
        : kind(k)
        , int64(0)
    {
    }
};

// Maps the key names a predicate uses to slot indices of the records it will be evaluated
// against. Resolution happens once, when the predicate is parsed.
class PredicateKeyResolver {
public:
    virtual ~PredicateKeyResolver() = default;
    // The slot that records answer for `key` (names compare exactly), or -1 when records never
    // carry that key: comparisons on it are then always false.
    virtual int slotForKey(QStringView key) const = 0;
};

// A resolver over a fixed list of key names: slot i is keys[i].
class PredicateKeyTable final : public PredicateKeyResolver {
public:
    explicit PredicateKeyTable(QStringList keys);
    int slotForKey(QStringView key) const override;
    const QStringList &keys() const { return keyNames; }
    int size() const { return int(keyNames.size()); }

private:
    QStringList keyNames;
};

// One record (for example one log entry) seen through slots.
class PredicateRecord {
public:
    virtual ~PredicateRecord() = default;
    virtual PredicateValue value(int slot) const = 0;
    // The text of `slot` folded for `fold` (never None). Only asked for slots whose value is
    // text. Records compute it at most once per record and hand out the same view to every
    // predicate evaluated against them, so lanes share the folding work (see PredicateFoldCache).
    virtual QStringView foldedText(int slot, PredicateFold fold) const = 0;
};

// Lazily folded texts of one record, computed at most once per slot and fold until reset().
// Buffers keep their capacity across reset(), so a record reused for entry after entry folds
// ASCII text without allocating.
class PredicateFoldCache {
public:
    explicit PredicateFoldCache(int slotCount = 0);
    // Forgets every folded text (the record now holds another entry). Constant time.
    void reset();
    // Also changes the number of slots.
    void reset(int slotCount);
    // Forgets the folded texts of one slot (its value changed).
    void forget(int slot);
    QStringView folded(int slot, PredicateFold fold, QStringView text) const;

private:
    struct Entry {
        QString buffer;
        QStringView view;
        std::uint64_t generation = 0;
    };
    mutable std::vector<Entry> entries; // slot * 3 + (fold - 1)
    std::uint64_t generation = 1;
};

// A record that owns its values: for tests, tools and any caller without its own storage.
class PredicateValueRecord final : public PredicateRecord {
public:
    explicit PredicateValueRecord(int slotCount);

    // Every slot absent again.
    void clear();
    void setAbsent(int slot);
    void setText(int slot, const QString &text);
    void setInt(int slot, std::int64_t value);
    void setUInt(int slot, std::uint64_t value);
    void setDouble(int slot, double value);
    void setBool(int slot, bool value);

    PredicateValue value(int slot) const override;
    QStringView foldedText(int slot, PredicateFold fold) const override;

private:
    std::vector<QString> texts;
    std::vector<PredicateValue> values;
    PredicateFoldCache cache;
};
