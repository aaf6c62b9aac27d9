#include "filter/BaseFilterComparison.h"

#include <QSet>

bool sameFilterValues(const FieldConfig &a, const FieldConfig &b)
{
    FieldConfig left = a;
    FieldConfig right = b;
    left.logLevelsCompact = right.logLevelsCompact;
    // The levels are compared below; sharing one list here keeps them out of this comparison.
    left.messageTypes = right.messageTypes;
    if (left != right)
        return false;
    const QSet<LogLevel> leftLevels(a.messageTypes.cbegin(), a.messageTypes.cend());
    const QSet<LogLevel> rightLevels(b.messageTypes.cbegin(), b.messageTypes.cend());
    return leftLevels == rightLevels;
}
