#pragma once

#include "model/FieldConfig.h"

// Whether two filters select the same entries as the user wrote them: the levels compare as a
// set, and the compact display of the level chooser does not count.
bool sameFilterValues(const FieldConfig &a, const FieldConfig &b);
