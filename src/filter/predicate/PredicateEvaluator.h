#pragma once

// What the predicate parser uses of the evaluator, inside the predicate engine only.

#include "filter/predicate/Predicate.h"

#include <optional>

// The result of a comparison node whose operands are constants, decided without a record;
// nothing when it cannot be decided now (an undecided match is reported at evaluation).
std::optional<bool> constantComparisonResult(const PredicateNode &comparison);
