#pragma once

#include "filter/predicate/Predicate.h"

#include <QString>
#include <optional>

// The one way the rest of the system parses and evaluates predicate text: failures become plain
// results, never exceptions.
class NSPredicateFormatCatcher {
public:
    // The parsed predicate, or nothing and (when `message` is given) a non-empty reason stored
    // in `message`. Key paths are resolved through `resolver` (see Predicate::parse).
    static std::optional<Predicate> predicateWithFormat(const QString &format,
        QString *message = nullptr, const PredicateKeyResolver *resolver = nullptr);

    // Whether the record satisfies the predicate; any failure during evaluation gives false.
    static bool evaluatePredicate(const Predicate &predicate, const PredicateRecord &record);
    // The same, except that a match the regular expression engine could not decide is an error
    // with a message naming the pattern (see Predicate::decide), never a silent false.
    static std::expected<bool, QString> decidePredicate(
        const Predicate &predicate, const PredicateRecord &record);
};
