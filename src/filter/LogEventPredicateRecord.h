#pragma once

#include "filter/predicate/Predicate.h"
#include "filter/predicate/PredicateRecord.h"
#include "model/LogEvent.h"

// An entry as lane predicates see it: the keys of LogEvent::predicateDictionary() and the log
// tool's own keys ("process", "composedMessage", "processIdentifier" and the rest), answered
// straight from the entry's fields with the meaning the tool gives them. A record is reused for
// entry after entry; the folded texts of the current entry are computed once and shared by every
// lane evaluated against it.
class LogEventPredicateRecord final : public PredicateRecord {
public:
    LogEventPredicateRecord();

    // The resolver lane predicates are parsed with.
    static const PredicateKeyResolver &keys();
    static std::expected<Predicate, QString> parse(QStringView text);

    // The record now answers for `entry`, which must outlive its use. Constant time.
    void reset(const LogEvent &entry);
    // No entry: every key is absent.
    void clear();

    PredicateValue value(int slot) const override;
    QStringView foldedText(int slot, PredicateFold fold) const override;

private:
    const LogEvent *entry = nullptr;
    PredicateFoldCache cache;
};
